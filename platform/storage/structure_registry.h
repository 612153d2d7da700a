#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/storage/storage_error.h"

struct sqlite3;

namespace ql {

// The structure version of each table's layout, registered once per run by the
// program (prefix, label, version). Every data file records the version of each
// table it holds; opening a table of an older version brings it up to date, a
// newer one is refused.
struct StructureVersion {
    std::string prefix;
    std::string label;
    int version = 0;
};

// Registers or replaces the version for a prefix. Registrations stay for the run.
void RegisterStructureVersion(std::string_view prefix, std::string_view label, int version);
std::optional<StructureVersion> RegisteredStructureVersion(std::string_view prefix);

// The table inside every data file that holds its tables' versions.
inline constexpr const char* kCreateStructureTable =
    "CREATE TABLE IF NOT EXISTS ql_structure("
    "prefix TEXT PRIMARY KEY, label TEXT NOT NULL, version INTEGER NOT NULL)";

// The version stored in the file for a prefix; nullopt when none is stored.
// error is set when the file cannot be read.
std::optional<int> StoredStructureVersion(sqlite3* db, std::string_view prefix,
                                          StorageError* error);
StorageError StoreStructureVersion(sqlite3* db, const StructureVersion& version);

}  // namespace ql
