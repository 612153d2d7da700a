#pragma once

#include <filesystem>
#include <functional>

#include <sqlite3.h>

#include "platform/storage/storage_error.h"

namespace ql {

class Database;

// How far a long piece of work on a file (a check, a rebuild) has come, from 0 to 1; called on
// the thread that does it.
using StorageProgress = std::function<void(double done)>;

// Rebuilds the whole data file from its records, so that damaged keys (an index whose pages
// cannot be read, or that misses or has extra entries) are made anew. SQLite cannot mend such
// a key in place: dropping or re-indexing it reads the very pages that are damaged. So every
// table's records are read in row order, without any key, into a new file beside the data
// file (same key, same salt, same row numbers), the keys are built there, and the new file's
// pages are then written over the data file while it is locked against every reader, and only
// when nobody changed the file since its records were read. Other connections, in this process
// or another, see the new file at their next read as after any change; records read before
// keep their rows and values.
//
// The connection must be idle (no transaction, no statement running). Damaged records make
// the rebuild fail (their data cannot be read), as does another program that keeps the file
// locked. The data file is never read half written: a copy that a crash interrupts is
// finished by the first connection that reads the file next (GuardDataFiles).
StorageError RebuildFromRecords(Database& database, const StorageProgress& progress = {});

// Called by every open: removes what a build that a crash interrupted left beside the file
// (a copy not yet begun over the file is dropped: the file is still the one it was).
StorageError RemoveInterruptedBuild(Database& database);

// Writes the rebuilt copy beside `file` (RebuiltPath) over the file through `handle`, SQLite's
// own handle on it, which must hold the file's exclusive lock; then the copy goes. Nothing to
// do when there is no whole copy.
StorageError CopyRebuiltOver(sqlite3_file* handle, const std::filesystem::path& file,
                             const StorageProgress& progress = {});

// The names of the files a rebuild of `file` makes beside it: the new file while it is built
// and once it is whole, and the lock a rebuild holds while it runs.
std::filesystem::path RebuildingPath(const std::filesystem::path& file);
std::filesystem::path RebuiltPath(const std::filesystem::path& file);
std::filesystem::path RebuildLockPath(const std::filesystem::path& file);

}  // namespace ql
