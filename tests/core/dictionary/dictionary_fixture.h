/*
 * Gives each test a Dictionary over its own temporary data folder, with a fake clock and a
 * scripted message service whose shown messages tests can inspect. SetUp builds DataFileSettings
 * from the temporary path and initializes the error manager before the dictionary that takes it.
 * TearDown shuts the dictionary down.
 */
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "core/dictionary/dictionary.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/scripted_message_service.h"
#include "support/raw_database.h"
#include "support/test_application.h"

namespace ql::testing {

// 64 characters, as the program's cipher key.
inline const std::string kTestCipherKey(64, '7');

// A dictionary over a fresh temporary data folder, with scripted messages.
class DictionaryFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        TestApplication();
        // A fatal failure here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(dir_.isValid());
        settings_.folder = dir_.path().toStdString();
        settings_.cipherKey = kTestCipherKey;
        settings_.syncFile = settings_.folder / "quillock.syn";
        settings_.seefFile = settings_.folder / "SEEF";
        settings_.lockWaitMs = 300;
        // The error manager is initialized first because Initialize hands it to the dictionary.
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
    // Declared after messages_, so it is constructed after the service it is given and destroyed
    // before it.
    ScopedMessageService useMessages_{messages_};
    ErrorManager errors_;
    FakeClock clock_{80000, 100};
    DataFileSettings settings_;
    // Declared last, so it is destroyed before every other member it was initialized with.
    Dictionary dictionary_;
};

}  // namespace ql::testing
