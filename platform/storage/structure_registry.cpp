/*
 * Keeps a process-wide map from table prefix to the structure version the program registered,
 * guarded by one mutex. It also reads and writes the matching row of the ql_structure table inside
 * a data file. Registration and lookup touch only memory, while StoredStructureVersion and
 * StoreStructureVersion go through SQLite on the handle they are given. No function here compares
 * the two versions; that is for their callers.
 */
#include "platform/storage/structure_registry.h"

#include <map>
#include <mutex>

#include "platform/storage/sql_statement.h"

namespace ql {
namespace {

// Function-local statics are built on first use, so a registration made from another static
// initializer still finds them ready.
std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}

// std::less<> lets find take the string_view prefix without building a std::string.
std::map<std::string, StructureVersion, std::less<>>& Versions() {
    static std::map<std::string, StructureVersion, std::less<>> versions;
    return versions;
}

}  // namespace

void RegisterStructureVersion(std::string_view prefix, std::string_view label, int version) {
    std::lock_guard lock(RegistryMutex());
    // operator[] inserts or overwrites, so registering a prefix again replaces its label and
    // version.
    Versions()[std::string(prefix)] = {std::string(prefix), std::string(label), version};
}

std::optional<StructureVersion> RegisteredStructureVersion(std::string_view prefix) {
    std::lock_guard lock(RegistryMutex());
    auto it = Versions().find(prefix);
    if (it == Versions().end()) {
        return std::nullopt;
    }
    // Returns a copy made under the lock, so the caller keeps a stable value while other threads
    // change the map.
    return it->second;
}

std::optional<int> StoredStructureVersion(sqlite3* db, std::string_view prefix,
                                          StorageError* error) {
    SqlStatement statement;
    int rc = statement.Prepare(db, "SELECT version FROM ql_structure WHERE prefix = ?");
    if (rc != SQLITE_OK) {
        // Files made before the table existed (or plain files of others) have none.
        if (rc == SQLITE_ERROR) {
            return std::nullopt;
        }
        *error = ErrorFromSqlite(db, rc);
        return std::nullopt;
    }
    // SQLITE_TRANSIENT makes SQLite copy the prefix, so the string_view does not have to outlive
    // the bound statement.
    sqlite3_bind_text(statement.get(), 1, prefix.data(), static_cast<int>(prefix.size()),
                      SQLITE_TRANSIENT);
    rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) {
        return sqlite3_column_int(statement.get(), 0);
    }
    // SQLITE_DONE means no row is stored for this prefix: the result is nullopt and error is left
    // as it was.
    if (rc != SQLITE_DONE) {
        *error = ErrorFromSqlite(db, rc);
    }
    return std::nullopt;
}

StorageError StoreStructureVersion(sqlite3* db, const StructureVersion& version) {
    // Creating the table first means a file that lacks it still receives its first version here.
    int rc = ExecuteSql(db, kCreateStructureTable);
    if (rc != SQLITE_OK) {
        return ErrorFromSqlite(db, rc);
    }
    SqlStatement statement;
    // prefix is the primary key, so INSERT OR REPLACE overwrites a stored version instead of
    // failing on a duplicate.
    rc = statement.Prepare(db,
                           "INSERT OR REPLACE INTO ql_structure(prefix, label, version) "
                           "VALUES(?, ?, ?)");
    if (rc != SQLITE_OK) {
        return ErrorFromSqlite(db, rc);
    }
    sqlite3_bind_text(statement.get(), 1, version.prefix.data(),
                      static_cast<int>(version.prefix.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement.get(), 2, version.label.data(),
                      static_cast<int>(version.label.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(statement.get(), 3, version.version);
    rc = sqlite3_step(statement.get());
    return rc == SQLITE_DONE ? StorageError{} : ErrorFromSqlite(db, rc);
}

}  // namespace ql
