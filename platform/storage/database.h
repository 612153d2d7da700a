#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/storage/sql_statement.h"
#include "platform/storage/storage_error.h"

namespace ql {

// Pages of 4096 bytes instead of SQLCipher's 1024: a quarter of the HMACs per record read.
// Every open uses the same value, so it need not be stored.
inline constexpr int kCipherPageSize = 4096;

// Moves whenever anything of the file changes, by this connection or any other (in this
// process or another): a reader that keeps what it showed may compare two stamps instead of
// reading everything again.
struct ChangeStamp {
    int64_t otherWrites = 0;  // PRAGMA data_version: commits of other connections
    int64_t ownWrites = 0;    // rows this connection has changed
    friend bool operator==(const ChangeStamp&, const ChangeStamp&) = default;
};

struct DatabaseOptions {
    bool create = false;  // a missing file may be created
    // How long a call waits for a lock another process holds (quillock and qlmon
    // share the files) before it reports error 32.
    int busyTimeoutMs = 5000;
    // A connection of its own, not shared with (nor found by) the other opens of the file:
    // for work on another thread that must not hold up the connection the windows use.
    bool privateConnection = false;
};

// One data file on disk: a SQLCipher database keyed with the file's owner
// password, or a plain database when the password is empty. A file is opened once
// per process and shared by every DataFile that opens it, so the costly key
// derivation runs once; the connection closes when the last user lets go.
//
// Files keep SQLite's rollback journal rather than WAL: the synchronisation and
// sealed files are single files that users copy and mail, and a WAL file beside
// them would carry changes the main file does not yet hold.
class Database {
  public:
    // Opens (or shares) the file. A wrong password, a plain file given a password,
    // a damaged or truncated file are refused with an error and left untouched.
    static std::shared_ptr<Database> Open(const std::filesystem::path& path,
                                          std::string_view password, const DatabaseOptions& options,
                                          StorageError* error);
    // Whether this process has the file at `path` open as a data file.
    static bool InUse(const std::filesystem::path& path);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const { return db_; }
    const std::filesystem::path& path() const { return path_; }
    bool encrypted() const { return !password_.empty(); }
    // False for a connection of its own (DatabaseOptions::privateConnection).
    bool shared() const { return shared_; }

    // Transactions. Begin inside a transaction opens a savepoint, so nested use
    // is safe: an inner Rollback undoes only the inner work, the outermost Commit
    // makes everything durable.
    StorageError Begin();
    StorageError Commit();
    StorageError Rollback();
    int TransactionDepth() const { return depth_; }

    // Every record read carries the file's read generation (Record::ReadState). A change
    // that makes the values of every earlier read wrong to write back (records
    // re-enciphered under a new cipher) advances it inside its transaction, so that such
    // a write is refused however it was timed.
    StorageError ReadGeneration(int64_t& generation);
    StorageError InvalidateEarlierReads();

    StorageError ReadChangeStamp(ChangeStamp& stamp);

  private:
    Database(std::filesystem::path path, std::string password, sqlite3* db, bool shared)
        : path_(std::move(path)), password_(std::move(password)), db_(db), shared_(shared) {}

    // Runs a savepoint's SAVEPOINT or RELEASE through a statement prepared once per name:
    // every record written inside a batch opens and releases one.
    int RunSavepointStatement(const std::string& sql);

    std::filesystem::path path_;
    std::string password_;  // to check later opens of the shared file; wiped on close
    sqlite3* db_;
    bool shared_;
    int depth_ = 0;
    std::map<std::string, SqlStatement> savepoints_;  // by SQL text
};

// Begins a transaction and rolls it back on destruction unless committed.
class Transaction {
  public:
    explicit Transaction(Database& db) : db_(db), error_(db.Begin()) {}
    ~Transaction() {
        if (!done_ && !error_) {
            db_.Rollback();
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // The error of Begin, if any.
    const StorageError& error() const { return error_; }
    // A commit that fails (another process still reading) leaves SQLite's transaction
    // open; it is rolled back here, or the failed work would be stored by whatever
    // commits next on this connection.
    StorageError Commit() {
        done_ = true;
        if (error_) {
            return error_;
        }
        StorageError error = db_.Commit();
        if (error) {
            db_.Rollback();
        }
        return error;
    }
    StorageError Rollback() {
        done_ = true;
        return error_ ? error_ : db_.Rollback();
    }

  private:
    Database& db_;
    StorageError error_;
    bool done_ = false;
};

}  // namespace ql
