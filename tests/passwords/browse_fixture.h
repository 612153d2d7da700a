/*
 * Provides the shared base for the password browse tests. On top of DictionaryFixture it points
 * the global INI manager at a POSITION.INI in the test folder. StartApplication then builds the
 * Application over the fixture's desktop, clipboard and launcher. Other helpers store users and
 * Blowfish-enciphered password records directly through the data files, read them back and
 * decipher them, open browses with a chosen user button, and drive Select User and buttons by
 * object name. StartApplication must run before AddPassword, PlainPassword and Open, because they
 * go through app_.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cipher/password_cipher.h"
#include "core/dictionary/dictionary_fixture.h"
#include "core/login/confirm_password.h"
#include "core/login/select_users.h"
#include "core/login/user_password.h"
#include "passwords/application.h"
#include "passwords/browse/password_list.h"
#include "passwords/browse_passwords.h"
#include "passwords/fake_clipboard.h"
#include "passwords/record_launcher.h"
#include "platform/cipherlib/cipher_lib.h"
#include "platform/desktop/fake/fake_desktop.h"
#include "platform/runtime/ini_file_manager.h"
#include "platform/storage/view.h"
#include "support/fake_launcher.h"
#include "support/showing.h"
#include "support/stored_user.h"
#include "support/wait_until.h"

namespace ql::testing {

// One password record as a test writes it. The first four fields have no default, so a brace list
// must give user, service, name and password. The rest fall back to empty text, the paste script
// shown below and zero dates.
struct SamplePassword {
    const char* user;
    const char* service;
    const char* name;
    const char* password;
    const char* fileName = "";
    const char* url = "";
    // Bracket notation for the paste script. The send test sees this default expanded with the
    // record's values, as in "me[Tab]pw;$(x)[Enter]".
    const char* paste = "[Name][Tab][Password][Enter]";
    const char* windowTitle = "";
    int32_t expiryDate = 0;  // day numbers; 0 none
    // Same day-number scale as expiryDate; EveryColumnShowsAtTheDefaultSize fills both from
    // DayNumberFromDate.
    int32_t lastChangeDate = 0;
};

// Users and password records in a fresh data folder, the application object over a fake
// desktop (or the given one) and clipboard with its send queues started, and the field cipher
// Blowfish, so stored passwords are really enciphered.
class BrowseFixture : public DictionaryFixture {
  protected:
    // Runs after the base SetUp because the INI path comes from Folder(). Browses keep their
    // layouts in this file, and the sort test reads it back through GlobalIniManager().FileName().
    void SetUp() override {
        DictionaryFixture::SetUp();
        GlobalIniManager().Initialize(QString::fromStdString((Folder() / "POSITION.INI").string()));
    }
    // The order matters. Browses are closed while app_ still exists, and the always-false
    // WaitUntil runs events until its limit of 30 passes so their closing is handled. Only then is
    // the application destroyed, after which the INI manager shuts down and the base fixture tears
    // down.
    void TearDown() override {
        for (BrowsePasswords* browse : Browses()) {
            browse->close();
        }
        WaitUntil([] { return false; }, 30);
        app_.reset();
        GlobalIniManager().Shutdown();
        DictionaryFixture::TearDown();
    }

    // A given desktop must outlive app_; without one the fixture's FakeDesktop is used.
    // ASSERT_TRUE in this void helper only returns from the helper, so the calling test carries on
    // after a failed LoadSettings.
    void StartApplication(Desktop* desktop = nullptr) {
        app_ = std::make_unique<Application>(dictionary_, clock_,
                                             desktop != nullptr ? *desktop : desktop_, clipboard_);
        ASSERT_TRUE(LoadSettings(app_->settingsStore(), app_->settings()));
        // The records' cipher is the one the data file names, as the program reads it.
        app_->settingsStore().PutConfigNumber(cph::kBlowfish, "EncType");
        app_->settings().encType = cph::kBlowfish;
        // Starts the send queues that the send tests inspect through app_->queues().
        app_->StartSending(nullptr);
    }

    // A null password is stored as empty text; the log-in tests open such a user without any
    // password being asked.
    void AddUser(const char* name, const char* password = nullptr) {
        StoreUser(Access(DataFileId::Users), name, password != nullptr ? password : "");
    }

    // Pads to kCipherFieldSize with blanks (resize cuts a longer text) because the cipher works on
    // the whole fixed field. For example "pw" becomes "pw" followed by kCipherFieldSize-2 blanks,
    // which PlainPassword strips again.
    static std::string Padded(const char* text) {
        std::string padded(text);
        padded.resize(kCipherFieldSize, ' ');
        return padded;
    }

    // Alice's records Bank, Mail and Shop, then the first page of `object` (a table or key of
    // the data file) spoilt on disk while no connection holds the file's pages.
    void ThreeRecordsWithASpoiltPage(const char* object) {
        AddUser("alice");
        for (const char* service : {"Bank", "Mail", "Shop"}) {
            AddPassword({"alice", service, "me", "pw"});
        }
        // Closes all three data files, so the page spoilt next is what the next read meets.
        for (DataFileId id :
             {DataFileId::Passwords, DataFileId::Users, DataFileId::Configuration}) {
            Access(id).Close();
        }
        const std::filesystem::path file = Folder() / "QL_DATA.TPS";
        // RootPage finds the named object's first page, reading the file with kTestCipherKey, and
        // DamagePage spoils that page on disk.
        DamagePage(file, RootPage(file, kTestCipherKey, object));
    }

    // Writes the record through the Passwords file manager rather than the UI. ClearAndPrime sets
    // defaults, the text and date fields come from p, and the padded password is enciphered with
    // Blowfish under the application's key. Needs StartApplication first for app_->CipherKey().
    void AddPassword(const SamplePassword& p) {
        FileManager& passwords = Access(DataFileId::Passwords);
        ASSERT_EQ(passwords.EnsureFileOpen(), CompletionLevel::Benign);
        Record record = passwords.NewRecord();
        passwords.ClearAndPrime(record);
        record.SetText("P_:User", p.user);
        record.SetText("P_:Service", p.service);
        record.SetText("P_:Name", p.name);
        record.SetText("P_:FileName", p.fileName);
        record.SetText("P_:URL", p.url);
        record.SetText("P_:Paste", p.paste);
        record.SetText("P_:WindowTitleToLocate", p.windowTitle);
        record.SetNumber("P_:ExpiryDate", p.expiryDate);
        record.SetNumber("P_:LastChangeDate", p.lastChangeDate);
        PasswordFields fields;
        const std::string plain = Padded(p.password);
        std::copy(plain.begin(), plain.end(), fields.password.begin());
        // The confirmation starts from the same plain text, so both stored fields decipher to
        // p.password.
        fields.confirmPassword = fields.password;
        ASSERT_TRUE(EncryptPassword(app_->CipherKey(), cph::kBlowfish, fields.password,
                                    fields.confirmPassword)
                        .Succeeded());
        // The fixed-size enciphered arrays are stored whole, which gives PlainPassword the full
        // kCipherFieldSize bytes it copies back.
        record.SetText("P_:Password", std::string(fields.password.begin(), fields.password.end()));
        record.SetText("P_:ConfirmPassword",
                       std::string(fields.confirmPassword.begin(), fields.confirmPassword.end()));
        ASSERT_EQ(passwords.StorePrimedRecordSilently(record), CompletionLevel::Benign);
    }

    // The stored record of the user's service, or nothing.
    std::optional<Record> Stored(const char* user, const std::string& service) {
        FileManager& passwords = Access(DataFileId::Passwords);
        std::vector<Record> rows;
        View view(passwords.file());
        // Reads at most the first 1000 rows and returns the first match on user and service. The
        // tests keep far fewer records, so a miss means the record is absent.
        EXPECT_TRUE(view.First(1000, rows));
        for (const Record& row : rows) {
            if (row.Clipped("P_:User") == user && row.Clipped("P_:Service") == service) {
                return row;
            }
        }
        return std::nullopt;
    }
    // The password of a stored record in clear, deciphered with `encType`.
    std::string PlainPassword(const Record& record, int32_t encType = cph::kBlowfish) {
        PasswordFields fields;
        const std::string password = record.Text("P_:Password");
        const std::string confirm = record.Text("P_:ConfirmPassword");
        // copy_n takes exactly kCipherFieldSize bytes, so each stored text must be at least that
        // long, as AddPassword's whole-field store makes it.
        std::copy_n(password.begin(), kCipherFieldSize, fields.password.begin());
        std::copy_n(confirm.begin(), kCipherFieldSize, fields.confirmPassword.begin());
        EXPECT_TRUE(
            DecryptPassword(app_->CipherKey(), encType, fields.password, fields.confirmPassword)
                .Succeeded());
        std::string plain(fields.password.begin(), fields.password.end());
        // Strips only the blanks Padded added at the end, so "s3cret pass" keeps its inner blank.
        while (!plain.empty() && plain.back() == ' ') {
            plain.pop_back();
        }
        return plain;
    }

    // Opens a browse; `autoLogin` as a toolbar user button sets it (0: Select User).
    BrowsePasswords* Open(int autoLogin = 0) {
        // Set on the application before opening. The log-in test shows it back at 0 after a button
        // that names no user.
        app_->autoLoginUser = autoLogin;
        BrowseOptions options;
        options.launcher = &launcher_;
        // KEYCODES.TXT is looked for in the test folder, where it exists only if a test writes it.
        options.keyCodesFile = QString::fromStdString((Folder() / "KEYCODES.TXT").string());
        BrowsePasswords* browse = OpenBrowsePasswords(*app_, options);
        // EXPECT rather than ASSERT, because ASSERT cannot return a value from this helper;
        // callers check the pointer themselves.
        EXPECT_NE(browse, nullptr);
        return browse;
    }
    // Opens a browse and waits for its log-in to complete (a user without a password).
    BrowsePasswords* OpenLoggedIn(int autoLogin) {
        // Held in a QPointer so the wait notices the browse being deleted, for instance when the
        // log-in ends without a user, instead of reading a dangling pointer; null is then
        // returned.
        QPointer<BrowsePasswords> browse = Open(autoLogin);
        EXPECT_TRUE(WaitUntil([&] { return !browse || browse->Session().has_value(); }));
        return browse;
    }

    // Each open window of the application, cast to BrowsePasswords. Before StartApplication the
    // list is empty, which TearDown relies on in tests that never start the application.
    std::vector<BrowsePasswords*> Browses() {
        std::vector<BrowsePasswords*> browses;
        if (app_) {
            for (WindowManager* w : app_->OpenBrowses()) {
                browses.push_back(qobject_cast<BrowsePasswords*>(w));
            }
        }
        return browses;
    }

    // Selects the first row whose service matches. When none does, FAIL marks the test failed and
    // returns from this helper only.
    static void Highlight(BrowsePasswords* browse, const std::string& service) {
        PasswordList* list = browse->List();
        for (int row = 0; row < list->Model().rowCount(); ++row) {
            if (list->Model().RecordAt(row).Clipped("P_:Service") == service) {
                ASSERT_TRUE(list->SelectRow(row));
                return;
            }
        }
        FAIL() << "no row " << service;
    }
    // Waits for "Select User" and picks the user in it.
    static void ChooseUser(const char* name) {
        SelectUsers* select = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (select = Showing<SelectUsers>()) != nullptr; }));
        auto* list = select->findChild<QTableView*>(QStringLiteral("userList"));
        ASSERT_NE(list, nullptr);
        // Each row is compared by its blank-trimmed first column. The last matching row is the one
        // left current when Select is pressed.
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (list->model()->index(row, 0).data().toString().trimmed() == name) {
                list->setCurrentIndex(list->model()->index(row, 0));
            }
        }
        Press(select, "selectButton");
    }
    // Fails when the named button is missing or disabled instead of silently clicking nothing. The
    // short qWait lets events from the click be processed before the caller checks results.
    static void Press(QWidget* window, const char* button) {
        auto* b = window->findChild<QPushButton*>(QLatin1String(button));
        ASSERT_NE(b, nullptr) << button;
        ASSERT_TRUE(b->isEnabled()) << button;
        b->click();
        QTest::qWait(5);
    }

    // Passed by reference into the application and the browses. Declared before app_, they are
    // destroyed after it, and TearDown resets app_ even earlier.
    FakeDesktop desktop_;
    FakeClipboard clipboard_;
    FakeLauncher launcher_;
    std::unique_ptr<Application> app_;
};

}  // namespace ql::testing
