#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "core/dictionary/dictionary.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/scripted_message_service.h"
#include "support/test_application.h"

namespace ql::testing {

// 64 characters, as the program's cipher key.
inline const std::string kTestCipherKey(64, '7');

// A dictionary over a fresh temporary data folder, with scripted messages.
class DictionaryFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(dir_.isValid());
        settings_.folder = dir_.path().toStdString();
        settings_.cipherKey = kTestCipherKey;
        settings_.syncFile = settings_.folder / "quillock.syn";
        settings_.seefFile = settings_.folder / "SEEF";
        settings_.lockWaitMs = 300;
        errors_.Initialize();
        dictionary_.Initialize(errors_, settings_, clock_);
    }
    void TearDown() override { dictionary_.Shutdown(); }

    std::filesystem::path Folder() const { return settings_.folder; }
    FileManager& Access(DataFileId id) { return dictionary_.Access(id); }
    RelationManager& Relate(DataFileId id) { return dictionary_.Relate(id); }

    // The titles of the messages shown so far.
    std::vector<QString> Titles() const {
        std::vector<QString> titles;
        for (const auto& shown : messages_.Shown()) {
            titles.push_back(shown.request.title);
        }
        return titles;
    }

    QTemporaryDir dir_;
    ScriptedMessageService messages_;
    ScopedMessageService useMessages_{messages_};
    ErrorManager errors_;
    FakeClock clock_{80000, 100};
    DataFileSettings settings_;
    Dictionary dictionary_;
};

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

}  // namespace ql::testing
