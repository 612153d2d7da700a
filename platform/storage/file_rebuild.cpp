#include "platform/storage/file_rebuild.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/storage/database.h"
#include "platform/storage/schema.h"
#include "platform/storage/sql_statement.h"

namespace ql {
namespace {

// The name the new file is attached under while it is built.
constexpr const char* kRebuilt = "ql_rebuilt";
// Rows copied per statement, so that progress can be told on a table of any size.
constexpr int64_t kRowsPerStatement = 20000;
// Another program may write between the build and the copy; the build is then made again.
constexpr int kAttempts = 3;
// Shares of the work, for the progress told: copying the records, building the keys, and
// writing the new file over the old one.
constexpr double kCopyShare = 0.5;
constexpr double kKeyShare = 0.4;

// The header field of a plain file that tells other connections the file has changed (its
// change counter), and the one that says for which counter the size field holds.
constexpr std::streamoff kChangeCounterOffset = 24;
constexpr std::streamoff kVersionValidForOffset = 92;

struct SchemaObject {
    std::string type;
    std::string name;
    std::string sql;
};

StorageError Failed(sqlite3* db, int rc) {
    return ErrorFromSqlite(db, rc);
}

StorageError Run(sqlite3* db, const std::string& sql) {
    const int rc = ExecuteSql(db, sql);
    return rc == SQLITE_OK ? StorageError{} : Failed(db, rc);
}

StorageError QueryNumber(sqlite3* db, const std::string& sql, int64_t& value) {
    const int rc = QueryInt(db, sql, &value);
    return rc == SQLITE_OK ? StorageError{} : Failed(db, rc);
}

StorageError Objects(sqlite3* db, std::vector<SchemaObject>& objects) {
    SqlStatement statement;
    int rc = statement.Prepare(db,
                               "SELECT type, name, sql FROM main.sqlite_master WHERE sql IS NOT "
                               "NULL AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
    if (rc != SQLITE_OK) {
        return Failed(db, rc);
    }
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        SchemaObject object;
        for (int column = 0; column < 3; ++column) {
            const auto* text = sqlite3_column_text(statement.get(), column);
            (column == 0   ? object.type
             : column == 1 ? object.name
                           : object.sql) =
                text != nullptr ? reinterpret_cast<const char*>(text) : "";
        }
        objects.push_back(std::move(object));
    }
    return rc == SQLITE_DONE ? StorageError{} : Failed(db, rc);
}

// The object's stored statement made to create it in the new file: SQLite stores it with the
// leading keywords normalised ("CREATE TABLE ", "CREATE UNIQUE INDEX "...), so the schema name
// goes right after them. An object of another kind is no object of ours.
bool InRebuilt(const SchemaObject& object, std::string& sql) {
    for (const char* lead :
         {"CREATE TABLE ", "CREATE UNIQUE INDEX ", "CREATE INDEX ", "CREATE TRIGGER "}) {
        const std::string prefix = lead;
        if (object.sql.compare(0, prefix.size(), prefix) == 0) {
            sql = prefix + kRebuilt + "." + object.sql.substr(prefix.size());
            return true;
        }
    }
    return false;
}

StorageError Columns(sqlite3* db, const std::string& table, std::string& columns) {
    SqlStatement statement;
    int rc = statement.Prepare(db, "PRAGMA main.table_info(" + QuoteIdentifier(table) + ")");
    if (rc != SQLITE_OK) {
        return Failed(db, rc);
    }
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 1));
        columns += (columns.empty() ? "" : ", ") + QuoteIdentifier(name != nullptr ? name : "");
    }
    return rc == SQLITE_DONE ? StorageError{} : Failed(db, rc);
}

// Copies a table's records into the new file in row order, reading the table itself and no
// key. A table without row numbers is its own key, so it is copied whole.
StorageError CopyRecords(sqlite3* db, const SchemaObject& table, const StorageProgress& progress,
                         double from, double share) {
    const std::string quoted = QuoteIdentifier(table.name);
    if (table.sql.find("WITHOUT ROWID") != std::string::npos) {
        return Run(db, "INSERT INTO " + std::string(kRebuilt) + "." + quoted +
                           " SELECT * FROM main." + quoted);
    }
    std::string columns;
    if (StorageError error = Columns(db, table.name, columns)) {
        return error;
    }
    int64_t highest = 0;
    if (StorageError error =
            QueryNumber(db, "SELECT coalesce(max(rowid), 0) FROM main." + quoted, highest)) {
        return error;
    }
    SqlStatement copy;
    int rc = copy.Prepare(db, "INSERT INTO " + std::string(kRebuilt) + "." + quoted + "(rowid, " +
                                  columns + ") SELECT rowid, " + columns + " FROM main." + quoted +
                                  " NOT INDEXED WHERE rowid > ?1 ORDER BY rowid LIMIT ?2");
    if (rc != SQLITE_OK) {
        return Failed(db, rc);
    }
    SqlStatement last;
    rc = last.Prepare(
        db, "SELECT coalesce(max(rowid), 0) FROM " + std::string(kRebuilt) + "." + quoted);
    if (rc != SQLITE_OK) {
        return Failed(db, rc);
    }
    int64_t after = INT64_MIN;
    for (;;) {
        copy.Reset();
        sqlite3_bind_int64(copy.get(), 1, after);
        sqlite3_bind_int64(copy.get(), 2, kRowsPerStatement);
        rc = sqlite3_step(copy.get());
        copy.Reset();
        if (rc != SQLITE_DONE) {
            return Failed(db, rc);
        }
        if (sqlite3_changes(db) == 0) {
            return {};
        }
        last.Reset();
        rc = sqlite3_step(last.get());
        if (rc != SQLITE_ROW) {
            return Failed(db, rc);
        }
        after = sqlite3_column_int64(last.get(), 0);
        last.Reset();
        if (progress && highest > 0) {
            progress(from + share * std::min(1.0, double(after) / double(highest)));
        }
    }
}

void SyncFolderOf(const std::filesystem::path& file) {
    const int fd = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
}

void RemoveQuietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

void RemoveBuildLeftovers(const std::filesystem::path& file) {
    RemoveQuietly(RebuildingPath(file));
    RemoveQuietly(RebuildingPath(file).string() + "-journal");
}

uint32_t ReadBigEndian(std::istream& in, std::streamoff offset) {
    std::array<unsigned char, 4> bytes{};
    in.seekg(offset);
    in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

void WriteBigEndian(std::ostream& out, std::streamoff offset, uint32_t value) {
    const std::array<char, 4> bytes{char(value >> 24), char(value >> 16), char(value >> 8),
                                    char(value)};
    out.seekp(offset);
    out.write(bytes.data(), bytes.size());
}

// A plain file's readers keep what they cached while the file's change counter stays the same,
// so the new file must not start with the counter the old one has. (In an encrypted file the
// counter lies under the cipher, whose bytes differ on every write.)
bool CountOnFromOld(const std::filesystem::path& oldFile, const std::filesystem::path& newFile) {
    std::ifstream old(oldFile, std::ios::binary);
    const uint32_t counter = ReadBigEndian(old, kChangeCounterOffset) + 1;
    std::fstream fresh(newFile, std::ios::binary | std::ios::in | std::ios::out);
    WriteBigEndian(fresh, kChangeCounterOffset, counter);
    WriteBigEndian(fresh, kVersionValidForOffset, counter);
    fresh.flush();
    return old.good() && fresh.good();
}

// Builds the new file beside the data file and leaves it complete, on disk, under
// RebuildingPath.
// `version` is the data file's data version while the records were read.
StorageError BuildBeside(Database& database, const StorageProgress& progress, int64_t& version) {
    sqlite3* db = database.handle();
    const std::filesystem::path file = database.path();
    const std::filesystem::path building = RebuildingPath(file);
    RemoveBuildLeftovers(file);
    const int fd = ::open(building.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return MakeStorageError(StorageErrorCode::AccessDenied,
                                "the file " + building.string() + " cannot be created");
    }
    ::close(fd);

    // Attached without a key, the new file takes the data file's own key and salt, so that
    // its pages can later stand in the data file's place as they are.
    SqlStatement attach;
    int rc = attach.Prepare(db, "ATTACH ?1 AS " + std::string(kRebuilt));
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(attach.get(), 1, building.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(attach.get());
    }
    attach = SqlStatement();
    if (rc != SQLITE_DONE) {
        return Failed(db, rc);
    }
    struct Attachment {
        sqlite3* db;
        void Detach() {
            if (db != nullptr) {
                ExecuteSql(db, "DETACH " + std::string(kRebuilt));
                db = nullptr;
            }
        }
        ~Attachment() { Detach(); }
    } attachment{db};
    if (database.encrypted()) {
        if (StorageError error =
                Run(db, "PRAGMA " + std::string(kRebuilt) + "." +
                            "cipher_page_size = " + std::to_string(kCipherPageSize))) {
            return error;
        }
    }
    // No journal for the new file: a build that fails or is cut off is thrown away whole. So the
    // build's commit is one file's, and SQLite makes no super-journal beside the data file that
    // a kill during the commit would leave there.
    if (StorageError error =
            Run(db, "PRAGMA " + std::string(kRebuilt) + ".journal_mode = OFF; PRAGMA " + kRebuilt +
                        ".synchronous = OFF")) {
        return error;
    }

    Transaction transaction(database);
    if (transaction.error()) {
        return transaction.error();
    }
    std::vector<SchemaObject> objects;
    int64_t userVersion = 0, schemaVersion = 0;
    if (StorageError error = QueryNumber(db, "PRAGMA main.data_version", version)) {
        return error;
    }
    if (StorageError error = QueryNumber(db, "PRAGMA main.user_version", userVersion)) {
        return error;
    }
    if (StorageError error = QueryNumber(db, "PRAGMA main.schema_version", schemaVersion)) {
        return error;
    }
    if (StorageError error = Objects(db, objects)) {
        return error;
    }
    std::vector<std::string> statements(objects.size());
    size_t tables = 0, keys = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!InRebuilt(objects[i], statements[i])) {
            return MakeDriverError(SQLITE_ERROR, "the file " + file.string() + " holds \"" +
                                                     objects[i].name +
                                                     "\", which this program did not make");
        }
        (objects[i].type == "table" ? tables : keys) += 1;
    }
    size_t table = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i].type != "table") {
            continue;
        }
        if (StorageError error = Run(db, statements[i])) {
            return error;
        }
        const double share = kCopyShare / double(tables);
        if (StorageError error =
                CopyRecords(db, objects[i], progress, share * double(table++), share)) {
            return error;
        }
    }
    size_t key = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i].type == "table") {
            continue;
        }
        if (StorageError error = Run(db, statements[i])) {
            return error;
        }
        if (progress) {
            progress(kCopyShare + kKeyShare * double(++key) / double(keys));
        }
    }
    // Readers must read the new schema (its keys start on other pages); records read before
    // keep their generation, since they are the same records.
    const int64_t nextSchema = schemaVersion >= INT32_MAX ? 1 : schemaVersion + 1;
    if (StorageError error = Run(db, "PRAGMA " + std::string(kRebuilt) + ".user_version = " +
                                         std::to_string(userVersion) + "; PRAGMA " + kRebuilt +
                                         ".schema_version = " + std::to_string(nextSchema))) {
        return error;
    }
    if (StorageError error = transaction.Commit()) {
        return error;
    }
    attachment.Detach();
    if (!database.encrypted() && !CountOnFromOld(file, building)) {
        return MakeStorageError(StorageErrorCode::AccessDenied, building.string());
    }
    // Written without a journal or syncs of its own (a build cut off is thrown away), it is
    // made durable once, whole, before it may stand in for the data file.
    const int built = ::open(building.c_str(), O_RDONLY | O_CLOEXEC);
    if (built < 0 || fsync(built) != 0) {
        if (built >= 0) {
            ::close(built);
        }
        return MakeStorageError(StorageErrorCode::AccessDenied, building.string());
    }
    ::close(built);
    return {};
}

// The size of a file of whole pages, 0 for anything else: only such a file may stand in the data
// file's place; anything else is no file this program built.
uintmax_t WholePagesIn(const std::filesystem::path& file) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    return ec || size % kCipherPageSize != 0 ? 0 : size;
}

// Writes the rebuilt copy over the data file through the connection's own file handle (another
// handle on the file would drop the locks this process holds on it) while the connection holds
// the file's exclusive lock.
StorageError WriteOver(sqlite3* db, const std::filesystem::path& file,
                       const StorageProgress& progress) {
    sqlite3_file* handle = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &handle) != SQLITE_OK ||
        handle == nullptr || handle->pMethods == nullptr) {
        return MakeDriverError(SQLITE_ERROR, "the file " + file.string() + " cannot be written");
    }
    return CopyRebuiltOver(handle, file, [&](double done) {
        if (progress) {
            progress(kCopyShare + kKeyShare + (1.0 - kCopyShare - kKeyShare) * done);
        }
    });
}

// Held (flock, which leaves SQLite's own locks alone) for as long as a rebuild of the file runs,
// in whatever process: an open elsewhere then leaves the rebuild's files alone.
class RebuildLock {
  public:
    RebuildLock(const std::filesystem::path& file, bool wait)
        : fd_(::open(RebuildLockPath(file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0;
    }
    ~RebuildLock() {
        if (fd_ >= 0) {
            ::close(fd_);  // lets the lock go
        }
    }
    RebuildLock(const RebuildLock&) = delete;
    RebuildLock& operator=(const RebuildLock&) = delete;
    bool held() const { return held_; }

  private:
    int fd_;
    bool held_ = false;
};

bool AnyRebuildFileBeside(const std::filesystem::path& file) {
    std::error_code ec;
    for (const std::filesystem::path& path :
         {RebuildingPath(file),
          std::filesystem::path(RebuildingPath(file).string() + "-journal")}) {
        if (std::filesystem::exists(path, ec)) {
            return true;
        }
    }
    return false;
}

}  // namespace

StorageError CopyRebuiltOver(sqlite3_file* handle, const std::filesystem::path& file,
                             const StorageProgress& progress) {
    const std::filesystem::path rebuilt = RebuiltPath(file);
    const uintmax_t size = WholePagesIn(rebuilt);
    std::ifstream in(rebuilt, std::ios::binary);
    if (size == 0 || !in) {
        // Never one this program made whole: the data file stays as it is.
        RemoveQuietly(rebuilt);
        return {};
    }
    std::vector<char> buffer(size_t(16) * kCipherPageSize);
    sqlite3_int64 offset = 0;
    while (in) {
        if (progress) {
            progress(double(offset) / double(size));
        }
        in.read(buffer.data(), std::streamsize(buffer.size()));
        const auto got = int(in.gcount());
        if (got == 0) {
            break;
        }
        const int rc = handle->pMethods->xWrite(handle, buffer.data(), got, offset);
        if (rc != SQLITE_OK) {
            return MakeDriverError(rc, "the file " + file.string() + " cannot be written");
        }
        offset += got;
    }
    if (in.bad() || uintmax_t(offset) != size) {
        return MakeDriverError(SQLITE_IOERR, "the file " + rebuilt.string() + " cannot be read");
    }
    int rc = handle->pMethods->xTruncate(handle, offset);
    if (rc == SQLITE_OK) {
        rc = handle->pMethods->xSync(handle, SQLITE_SYNC_FULL);
    }
    if (rc != SQLITE_OK) {
        return MakeDriverError(rc, "the file " + file.string() + " cannot be written");
    }
    if (progress) {
        progress(1.0);
    }
    RemoveQuietly(rebuilt);
    SyncFolderOf(file);
    return {};
}

std::filesystem::path RebuildLockPath(const std::filesystem::path& file) {
    return file.parent_path() / ("." + file.filename().string() + ".rebuild-lock");
}

std::filesystem::path RebuildingPath(const std::filesystem::path& file) {
    return file.parent_path() / ("." + file.filename().string() + ".rebuilding");
}

std::filesystem::path RebuiltPath(const std::filesystem::path& file) {
    return file.parent_path() / ("." + file.filename().string() + ".rebuilt");
}

StorageError RebuildFromRecords(Database& database, const StorageProgress& progress) {
    if (database.TransactionDepth() != 0) {
        return MakeStorageError(StorageErrorCode::Locked,
                                "the file is in the middle of a change; try again once it ends");
    }
    // One rebuild of a file at a time, in this process or another.
    const RebuildLock lock(database.path(), true);
    if (!lock.held()) {
        return MakeStorageError(StorageErrorCode::AccessDenied,
                                RebuildLockPath(database.path()).string());
    }
    sqlite3* db = database.handle();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int64_t version = 0;
        if (StorageError error = BuildBeside(database, progress, version)) {
            RemoveBuildLeftovers(database.path());
            return error;
        }
        if (progress) {
            progress(kCopyShare + kKeyShare);
        }
        // No reader may see the file while it is written over; one that wrote since the
        // records were read makes the new file stale, and it is built again.
        if (StorageError error = Run(db, "BEGIN EXCLUSIVE")) {
            RemoveBuildLeftovers(database.path());
            return error;
        }
        int64_t now = 0;
        StorageError error = QueryNumber(db, "PRAGMA main.data_version", now);
        if (!error && now == version) {
            // From here on the copy is the data file's to be: it is named so only while this
            // connection holds the file it was made from, and from then on every connection
            // finishes it before it reads the file (GuardDataFiles), should this one die.
            std::error_code ec;
            std::filesystem::rename(RebuildingPath(database.path()), RebuiltPath(database.path()),
                                    ec);
            if (ec) {
                ExecuteSql(db, "ROLLBACK");
                RemoveBuildLeftovers(database.path());
                return MakeStorageError(StorageErrorCode::AccessDenied,
                                        RebuiltPath(database.path()).string());
            }
            SyncFolderOf(database.path());
            error = WriteOver(db, database.path(), progress);
            ExecuteSql(db, "ROLLBACK");
            return error;
        }
        ExecuteSql(db, "ROLLBACK");
        RemoveBuildLeftovers(database.path());
        if (error) {
            return error;
        }
    }
    return MakeStorageError(StorageErrorCode::Locked,
                            "another program kept changing the file while its keys were rebuilt");
}

StorageError RemoveInterruptedBuild(Database& database) {
    // Most opens find nothing beside the file and stop here, writing nothing.
    if (!AnyRebuildFileBeside(database.path())) {
        return {};
    }
    // A rebuild under way elsewhere owns the files beside; they are what a crash left only
    // when nobody rebuilds.
    const RebuildLock lock(database.path(), false);
    if (lock.held()) {
        RemoveBuildLeftovers(database.path());
    }
    return {};
}

}  // namespace ql
