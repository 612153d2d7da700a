/*
 * Helpers over the SQLite C API: a statement wrapper, identifier quoting, the mapping of SQLite
 * result codes onto StorageError, running SQL text, and reading a single integer.
 */
#include "platform/storage/sql_statement.h"

namespace ql {

int SqlStatement::Prepare(sqlite3* db, std::string_view sql) {
    // The previous statement is finalized first, so a wrapper can be prepared again; finalizing a
    // null statement does nothing, and on failure statement_ stays null. Passing the size means
    // sql need not end in a NUL; only its first statement is compiled.
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    return sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr);
}

// Doubles every quote inside the name: a"b becomes "a""b".
std::string QuoteIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

StorageError ErrorFromSqlite(sqlite3* db, int rc) {
    std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    StorageError error;
    // The low byte is the primary code of an extended one: SQLITE_CONSTRAINT_UNIQUE (2067) gives
    // SQLITE_CONSTRAINT (19).
    switch (rc & 0xff) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return {};
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            error = MakeStorageError(StorageErrorCode::Locked, text);
            break;
        case SQLITE_CONSTRAINT:
            // Only unique and primary-key violations count as duplicates; NOT NULL, CHECK and
            // other constraints stay driver errors.
            if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) {
                error = MakeStorageError(StorageErrorCode::DuplicateKey, text);
            } else {
                error = MakeDriverError(rc, text);
            }
            break;
        case SQLITE_CORRUPT:
            error = MakeStorageError(StorageErrorCode::KeyDamaged, text);
            break;
        case SQLITE_ERROR:
            // A page that fails SQLCipher's check puts the connection in an error state that
            // answers with SQLite's bare code and no message of its own; every error of a
            // statement carries its own message. So the bare code is damage too.
            if (rc == SQLITE_ERROR && db != nullptr && text == sqlite3_errstr(SQLITE_ERROR)) {
                error = MakeStorageError(StorageErrorCode::KeyDamaged,
                                         "a page of the file failed its check");
            } else {
                error = MakeDriverError(rc, text);
            }
            break;
        case SQLITE_NOTADB:
            error = MakeStorageError(StorageErrorCode::AccessDenied,
                                     "wrong password, or not a data file");
            break;
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_AUTH:
            error = MakeStorageError(StorageErrorCode::AccessDenied, text);
            break;
        default:
            error = MakeDriverError(rc, text);
            break;
    }
    // driverCode keeps the full extended code; driverText is filled only when the error made above
    // left it empty.
    error.driverCode = rc;
    if (error.driverText.empty()) {
        error.driverText = text;
    }
    return error;
}

// sqlite3_exec runs every statement in the text and returns no message of its own; ErrorFromSqlite
// reads it from the connection.
int ExecuteSql(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// Reads the first column of the first row only and sets *value only then; a query that gives no
// row answers SQLITE_ERROR.
int QueryInt(sqlite3* db, std::string_view sql, int64_t* value) {
    SqlStatement statement;
    int rc = statement.Prepare(db, sql);
    if (rc != SQLITE_OK) {
        return rc;
    }
    rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) {
        *value = sqlite3_column_int64(statement.get(), 0);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
}

}  // namespace ql
