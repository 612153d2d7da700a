#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ql::testing {

// A second connection to a data file, as another process (or a damaged disk) would
// touch it, keyed like the program's own.
class RawDatabase {
  public:
    RawDatabase(const std::filesystem::path& path, const std::string& key) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        if (!key.empty()) {
            sqlite3_key(db_, key.data(), static_cast<int>(key.size()));
            Run("PRAGMA cipher_page_size = 4096");
        }
    }
    ~RawDatabase() { sqlite3_close_v2(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    int Run(const std::string& sql) {
        return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    }
    std::string Text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::string result;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            result = text != nullptr ? reinterpret_cast<const char*>(text) : "";
        }
        sqlite3_finalize(statement);
        return result;
    }

  private:
    sqlite3* db_ = nullptr;
};

// Stores a row with `insertSql` while the index `index` is away, so that key misses a record,
// as keys do that were not written out when the program died.
inline void InsertBehindKey(const std::filesystem::path& file, const std::string& key,
                            const std::string& index, const std::string& insertSql) {
    std::string root;
    std::string sql;
    {
        RawDatabase raw(file, key);
        root = raw.Text("SELECT rootpage FROM sqlite_master WHERE name = '" + index + "'");
        sql = raw.Text("SELECT sql FROM sqlite_master WHERE name = '" + index + "'");
        ASSERT_FALSE(root.empty()) << index;
        ASSERT_EQ(raw.Run("PRAGMA writable_schema = ON; DELETE FROM sqlite_master WHERE name = '" +
                          index + "'"),
                  SQLITE_OK);
    }
    {
        RawDatabase raw(file, key);
        ASSERT_EQ(raw.Run(insertSql), SQLITE_OK) << insertSql;
    }
    RawDatabase raw(file, key);
    std::string quoted;
    for (char c : sql) {
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    }
    const std::string table = index.substr(0, index.find('_'));
    ASSERT_EQ(raw.Run("PRAGMA writable_schema = ON; INSERT INTO sqlite_master VALUES('index', '" +
                      index + "', '" + table + "', " + root + ", '" + quoted + "')"),
              SQLITE_OK);
}

// The first page (the root) of a table or key, as the file's schema names it ("Pwd_KEYNAME").
inline int RootPage(const std::filesystem::path& file, const std::string& key,
                    const std::string& name) {
    RawDatabase raw(file, key);
    const std::string root =
        raw.Text("SELECT rootpage FROM sqlite_master WHERE name = '" + name + "'");
    EXPECT_FALSE(root.empty()) << name;
    return root.empty() ? 0 : std::stoi(root);
}

// Spoils one page of a data file (pages of 4096 bytes, the first is 1) as a bad disk would:
// an encrypted page then fails its check, a page of a plain file reads as no page of the
// file's trees.
inline void DamagePage(const std::filesystem::path& file, int page, bool plain = false) {
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t at = (size_t(page) - 1) * 4096;
    ASSERT_LE(at + 4096, bytes.size()) << "page " << page;
    if (plain) {
        bytes[at] = 0x7f;  // no b-tree page has this type
    } else {
        for (size_t i = 200; i < 600; ++i) {
            bytes[at + i] = static_cast<char>(bytes[at + i] ^ 0x5a);
        }
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace ql::testing
