#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/storage/storage_error.h"

namespace ql {

// A prepared statement that finalizes itself. Used inside the storage layer only.
class SqlStatement {
  public:
    SqlStatement() = default;
    ~SqlStatement() { sqlite3_finalize(statement_); }
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;
    SqlStatement(SqlStatement&& other) noexcept : statement_(other.statement_) {
        other.statement_ = nullptr;
    }
    SqlStatement& operator=(SqlStatement&& other) noexcept {
        std::swap(statement_, other.statement_);
        return *this;
    }

    // SQLite result code of the preparation.
    int Prepare(sqlite3* db, std::string_view sql);
    sqlite3_stmt* get() const { return statement_; }
    explicit operator bool() const { return statement_ != nullptr; }
    // Ready for new bindings: resets and clears the old ones.
    void Reset() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

// "name" with any quote doubled; every identifier we put into SQL goes through here
// and comes from a schema, never from outside text.
std::string QuoteIdentifier(std::string_view name);

// The error number for a SQLite result code, with the connection's message.
StorageError ErrorFromSqlite(sqlite3* db, int rc);

// Runs statements that return no rows.
int ExecuteSql(sqlite3* db, const std::string& sql);

// Runs a statement whose first row's first column is a number, into `value`: SQLITE_OK, or
// the result code (SQLITE_ERROR when there is no row).
int QueryInt(sqlite3* db, std::string_view sql, int64_t* value);

}  // namespace ql
