#include "platform/storage/database.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/storage/file_guard.h"
#include "platform/storage/file_rebuild.h"
#include "platform/storage/sql_statement.h"
#include "platform/storage/structure_registry.h"

namespace ql {
namespace {

constexpr std::string_view kPlainHeader{"SQLite format 3\0", 16};

// Recursive: a connection that fails while being opened is closed under the lock.
std::recursive_mutex& RegistryMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::map<std::string, std::weak_ptr<Database>>& Registry() {
    static std::map<std::string, std::weak_ptr<Database>> registry;
    return registry;
}

// Constant time in the content; the length of a password is no secret worth the trouble.
bool SameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

void Wipe(std::string& secret) {
    volatile char* p = secret.data();
    for (size_t i = 0; i < secret.size(); ++i) {
        p[i] = 0;
    }
    secret.clear();
}

StorageError Fail(StorageError* out, StorageError error) {
    if (out != nullptr) {
        *out = error;
    }
    return error;
}

// A data file being created is held under an exclusive flock() from the moment its name
// exists until its first pages are written, so another program that finds it empty can tell a
// file still being made (it waits for the lock) from one left empty (nobody holds it). flock()
// locks do not meet SQLite's own fcntl() locks.
class CreationLock {
  public:
    CreationLock() = default;
    ~CreationLock() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    CreationLock(const CreationLock&) = delete;
    CreationLock& operator=(const CreationLock&) = delete;

    enum class Outcome { Created, MadeElsewhere, Failed };

    // Creates `path` (mode 0600) already locked: the file is made and locked under a temporary
    // name and then linked to its own, so nobody finds the name unlocked. A file system
    // without hard links gets the name directly and the lock a moment later.
    Outcome Create(const std::filesystem::path& path) {
        std::string temporary =
            (path.parent_path() / ("." + path.filename().string() + "-XXXXXX")).string();
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX);
            const bool linked = ::link(temporary.c_str(), path.c_str()) == 0;
            const int why = errno;
            ::unlink(temporary.c_str());
            if (linked) {
                fd_ = fd;
                return Outcome::Created;
            }
            ::close(fd);
            if (why == EEXIST) {
                return Outcome::MadeElsewhere;
            }
        }
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            return errno == EEXIST ? Outcome::MadeElsewhere : Outcome::Failed;
        }
        ::flock(fd_, LOCK_EX);
        return Outcome::Created;
    }

  private:
    int fd_ = -1;
};

// The first bytes of an existing file, up to the size of SQLite's plain header. An empty file
// may be one that another program is creating: its bytes are read again once that program's
// creation lock is let go, waiting at most `waitMs`.
StorageError ReadHeader(const std::filesystem::path& path, int waitMs, std::string& header) {
    const std::string name = path.string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return MakeStorageError(StorageErrorCode::AccessDenied, name);
    }
    header.assign(kPlainHeader.size(), '\0');
    ssize_t got = ::pread(fd, header.data(), header.size(), 0);
    if (got == 0) {
        // As SQLite waits for a lock another process holds.
        constexpr int kStepMs = 10;
        bool held = false;
        for (int waited = 0;; waited += kStepMs) {
            if (::flock(fd, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
                break;
            }
            if (waited >= waitMs) {
                held = true;
                break;
            }
            sqlite3_sleep(kStepMs);
        }
        if (held) {
            ::close(fd);
            return MakeStorageError(StorageErrorCode::Locked,
                                    "the file " + name + " is being created by another program");
        }
        got = ::pread(fd, header.data(), header.size(), 0);
    }
    ::close(fd);
    header.resize(got > 0 ? size_t(got) : 0);
    if (header.empty()) {
        return MakeDriverError(SQLITE_CORRUPT,
                               "the file " + name +
                                   " is empty: nothing was ever written into it (a start that "
                                   "ended while creating it leaves it so)");
    }
    return {};
}

}  // namespace

bool Database::InUse(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path full =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path), ec);
    if (ec) {
        full = std::filesystem::absolute(path);
    }
    std::lock_guard lock(RegistryMutex());
    const auto it = Registry().find(full.string());
    return it != Registry().end() && !it->second.expired();
}

std::shared_ptr<Database> Database::Open(const std::filesystem::path& path,
                                         std::string_view password, const DatabaseOptions& options,
                                         StorageError* error) {
    std::error_code ec;
    std::filesystem::path full =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path), ec);
    if (ec) {
        full = std::filesystem::absolute(path);
    }
    const std::string name = full.string();

    std::lock_guard lock(RegistryMutex());
    if (auto shared = options.privateConnection ? nullptr : Registry()[name].lock()) {
        if (!SameSecret(password, shared->password_)) {
            Fail(error, MakeStorageError(StorageErrorCode::AccessDenied,
                                         "wrong password, or not a data file"));
            return nullptr;
        }
        return shared;
    }

    bool exists = std::filesystem::exists(full, ec);
    // Held until the new file has its first pages, which is when this call ends.
    CreationLock creating;
    if (!exists) {
        if (!options.create) {
            Fail(error, MakeStorageError(StorageErrorCode::NotFound, name));
            return nullptr;
        }
        // Data files hold users' secrets: a new one is private to its owner. SQLite's
        // journals take the mode of the file they belong to.
        switch (creating.Create(full)) {
            case CreationLock::Outcome::Created:
                break;
            case CreationLock::Outcome::MadeElsewhere:
                // Another program (a second start at the same moment) made it first.
                exists = true;
                break;
            case CreationLock::Outcome::Failed:
                Fail(error, MakeStorageError(StorageErrorCode::AccessDenied,
                                             "the file " + name + " cannot be created"));
                return nullptr;
        }
    }
    if (exists) {
        std::string header;
        if (StorageError problem = ReadHeader(full, options.busyTimeoutMs, header)) {
            Fail(error, problem);
            return nullptr;
        }
        const bool plain = header == kPlainHeader;
        if (!password.empty() && plain) {
            Fail(error, MakeStorageError(StorageErrorCode::BadLayout,
                                         "the file " + name + " is not encrypted"));
            return nullptr;
        }
        if (password.empty() && !plain) {
            Fail(error, MakeStorageError(StorageErrorCode::AccessDenied,
                                         "the file " + name + " is encrypted or not a data file"));
            return nullptr;
        }
    }

    // A file this call created goes again when the open fails, so no empty file is left
    // behind to be refused as damaged next time.
    struct RemoveUnlessKept {
        std::filesystem::path path;
        bool keep;
        ~RemoveUnlessKept() {
            std::error_code ignored;
            if (!keep)
                std::filesystem::remove(path, ignored);
        }
    } created{full, exists};

    GuardDataFiles();
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (exists ? 0 : SQLITE_OPEN_CREATE);
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    std::shared_ptr<Database> database(
        new Database(full, std::string(password), db, !options.privateConnection));
    if (rc != SQLITE_OK) {
        Fail(error, rc == SQLITE_CANTOPEN
                        ? MakeStorageError(StorageErrorCode::AccessDenied, sqlite3_errmsg(db))
                        : ErrorFromSqlite(db, rc));
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, options.busyTimeoutMs);
    if (!password.empty()) {
        rc = sqlite3_key(db, password.data(), static_cast<int>(password.size()));
        if (rc == SQLITE_OK) {
            rc = ExecuteSql(db, "PRAGMA cipher_page_size = " + std::to_string(kCipherPageSize));
        }
        if (rc != SQLITE_OK) {
            Fail(error, ErrorFromSqlite(db, rc));
            return nullptr;
        }
    }

    // What a key rebuild that a crash cut off left beside the file goes before anything of the
    // file is read (a copy it was writing over the file is finished by that read).
    if (exists) {
        if (StorageError rebuild = RemoveInterruptedBuild(*database)) {
            Fail(error, rebuild);
            return nullptr;
        }
    }

    // Reading the schema is the first real page read: a wrong key, a foreign or a
    // damaged file shows here, before anything is written.
    int64_t count = 0;
    rc = QueryInt(db, "SELECT count(*) FROM sqlite_master", &count);
    if ((rc & 0xff) == SQLITE_CORRUPT) {
        // Damage found before any key is used is damage to the file, which
        // rebuilding keys cannot mend.
        Fail(error,
             MakeDriverError(rc, "the file " + name + " is damaged (" + sqlite3_errmsg(db) + ")"));
        return nullptr;
    }
    if (rc != SQLITE_OK) {
        Fail(error, ErrorFromSqlite(db, rc));
        return nullptr;
    }
    if (exists) {
        int64_t pages = 0;
        int64_t pageSize = 0;
        rc = QueryInt(db, "PRAGMA page_count", &pages);
        if (rc == SQLITE_OK) {
            rc = QueryInt(db, "PRAGMA page_size", &pageSize);
        }
        if (rc != SQLITE_OK) {
            Fail(error, ErrorFromSqlite(db, rc));
            return nullptr;
        }
        auto size = static_cast<int64_t>(std::filesystem::file_size(full, ec));
        if (ec || size < pages * pageSize || size % pageSize != 0) {
            Fail(error, MakeDriverError(SQLITE_CORRUPT, "the file " + name + " is truncated"));
            return nullptr;
        }
    }
    // Sorts and temporary indexes stay in memory, so no record text reaches an
    // unencrypted temporary file.
    // A cache of 32 MiB holds the keys of a large table, so a long transaction
    // does not keep decrypting and re-encrypting the same index pages.
    rc = ExecuteSql(db, "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -32768");
    if (rc != SQLITE_OK) {
        Fail(error, ErrorFromSqlite(db, rc));
        return nullptr;
    }
    if (!exists) {
        // A new file gets its structure table at once: an empty file on disk is
        // never one of ours, so a later open can refuse it as damaged.
        rc = ExecuteSql(db, kCreateStructureTable);
        if (rc != SQLITE_OK) {
            Fail(error, ErrorFromSqlite(db, rc));
            return nullptr;
        }
    }
    created.keep = true;
    if (!options.privateConnection) {
        Registry()[name] = database;
    }
    return database;
}

Database::~Database() {
    savepoints_.clear();
    sqlite3_close_v2(db_);
    Wipe(password_);
    std::lock_guard lock(RegistryMutex());
    auto it = Registry().find(path_.string());
    if (it != Registry().end() && it->second.expired()) {
        Registry().erase(it);
    }
}

StorageError Database::ReadGeneration(int64_t& generation) {
    SqlStatement statement;
    int rc = statement.Prepare(db_, "PRAGMA user_version");
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement.get());
    }
    if (rc != SQLITE_ROW) {
        return ErrorFromSqlite(db_, rc);
    }
    generation = sqlite3_column_int64(statement.get(), 0);
    return {};
}

StorageError Database::ReadChangeStamp(ChangeStamp& stamp) {
    const int rc = QueryInt(db_, "PRAGMA data_version", &stamp.otherWrites);
    if (rc != SQLITE_OK) {
        return ErrorFromSqlite(db_, rc);
    }
    stamp.ownWrites = sqlite3_total_changes(db_);
    return {};
}

StorageError Database::InvalidateEarlierReads() {
    Transaction transaction(*this);
    if (transaction.error()) {
        return transaction.error();
    }
    int64_t generation = 0;
    if (StorageError error = ReadGeneration(generation)) {
        return error;
    }
    // user_version is a signed 32-bit header field.
    const int64_t next = generation >= INT32_MAX ? 1 : generation + 1;
    int rc = ExecuteSql(db_, "PRAGMA user_version = " + std::to_string(next));
    if (rc != SQLITE_OK) {
        return ErrorFromSqlite(db_, rc);
    }
    return transaction.Commit();
}

int Database::RunSavepointStatement(const std::string& sql) {
    SqlStatement& statement = savepoints_[sql];
    if (!statement) {
        if (const int rc = statement.Prepare(db_, sql); rc != SQLITE_OK) {
            savepoints_.erase(sql);
            return rc;
        }
    }
    const int rc = sqlite3_step(statement.get());
    statement.Reset();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

StorageError Database::Begin() {
    int rc = depth_ == 0 ? ExecuteSql(db_, "BEGIN IMMEDIATE")
                         : RunSavepointStatement("SAVEPOINT ql_" + std::to_string(depth_));
    if (rc != SQLITE_OK) {
        return ErrorFromSqlite(db_, rc);
    }
    ++depth_;
    return {};
}

StorageError Database::Commit() {
    if (depth_ == 0) {
        return MakeStorageError(StorageErrorCode::DriverError, "no transaction to commit");
    }
    int rc = depth_ == 1 ? ExecuteSql(db_, "COMMIT")
                         : RunSavepointStatement("RELEASE ql_" + std::to_string(depth_ - 1));
    if (rc != SQLITE_OK) {
        return ErrorFromSqlite(db_, rc);
    }
    --depth_;
    return {};
}

StorageError Database::Rollback() {
    if (depth_ == 0) {
        return MakeStorageError(StorageErrorCode::DriverError, "no transaction to roll back");
    }
    int rc;
    if (depth_ == 1) {
        rc = ExecuteSql(db_, "ROLLBACK");
        // SQLite may already have rolled back on its own (a full disk, an I/O
        // error); the transaction is over either way.
        if (rc != SQLITE_OK && sqlite3_get_autocommit(db_)) {
            rc = SQLITE_OK;
        }
    } else {
        std::string name = "ql_" + std::to_string(depth_ - 1);
        rc = ExecuteSql(db_, "ROLLBACK TO " + name + "; RELEASE " + name);
    }
    --depth_;
    return rc == SQLITE_OK ? StorageError{} : ErrorFromSqlite(db_, rc);
}

}  // namespace ql
