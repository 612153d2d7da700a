/*
 * Sets up the form tests: a dictionary over fresh encrypted files, the loaded settings, a user
 * "alice" written to the Users file, and a shown caller window to parent forms. `StoredUser` reads
 * alice back by key so that tests can compare what a form saved. `LastTitle` and `LastText` report
 * the most recent message box. `Child` finds a named widget inside a window.
 */
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <memory>

#include "core/dictionary/dictionary_fixture.h"
#include "core/settings/settings_store.h"
#include "passwords/fake_clipboard.h"
#include "passwords/form/word_source.h"
#include "platform/desktop/fake/fake_desktop.h"

namespace ql::testing {

// A dictionary over fresh encrypted files with the settings loaded and one user, "alice",
// read back from the Users file; a caller window to run forms from.
class FormFixture : public DictionaryFixture {
  protected:
    void SetUp() override {
        DictionaryFixture::SetUp();
        // The settings store and the word source are built over the base fixture's files, which is
        // why `TearDown` releases them before the base tears those files down.
        store_ = std::make_unique<SettingsStore>(Access(DataFileId::Configuration));
        ASSERT_TRUE(LoadSettings(*store_, appSettings_));
        FileManager& users = Access(DataFileId::Users);
        ASSERT_EQ(users.EnsureFileOpen(), CompletionLevel::Benign);
        // "Not Required" is stored as the password text, so the user record needs no real
        // password.
        user_.SetText("U_:Name", "alice");
        user_.SetText("U_:Password", "Not Required");
        user_.SetText("U_:LastNameUsed", "alice@example.com");
        ASSERT_EQ(users.StorePrimedRecord(user_), CompletionLevel::Benign);
        caller_.resize(400, 300);
        caller_.show();
        words_ = std::make_unique<WordSource>(Access(DataFileId::Words));
    }
    void TearDown() override {
        words_.reset();
        store_.reset();
        DictionaryFixture::TearDown();
    }

    // The user as stored now.
    Record StoredUser() {
        // Only the name is filled in; the fetch by the "U_:KEYNAME" key fills in the rest of the
        // record.
        Record user = Access(DataFileId::Users).NewRecord();
        user.SetText("U_:Name", "alice");
        EXPECT_EQ(Access(DataFileId::Users).FetchSilently("U_:KEYNAME", user),
                  CompletionLevel::Benign);
        return user;
    }

    QString LastTitle() const {
        // Returns an empty string when no message has been shown.
        return messages_.Shown().empty() ? QString() : messages_.Shown().back().request.title;
    }
    QString LastText() const {
        return messages_.Shown().empty() ? QString() : messages_.Shown().back().request.text;
    }

    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<WordSource> words_;  // the system's word list
    Settings appSettings_;
    Record user_{UsersSchema()};
    FakeDesktop desktop_;
    FakeClipboard clipboard_;
    QWidget caller_;
};

template <class T>
T* Child(QWidget* window, const char* name) {
    // A missing widget records a failure naming it but still returns null, so the caller's next
    // use stops the test.
    T* child = window->findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

}  // namespace ql::testing
