/*
 * Tests the user maintenance windows. OpenUserSetup shows BrowseUsers, the list of users, whose
 * Add, Change and Delete buttons open the UpdateUsers form or delete a user. Change and Delete
 * first ask for the highlighted user's password when he has one. A rename carries his password
 * records to the new name, and a delete takes them away. The fixture's helpers find each window as
 * it appears under the caller and wait for it to be deleted. Other tests cover the name field's
 * capacity, the password tips and check box, that the encrypted data file never holds the plain
 * password, and how the list's column layout is kept in the settings file.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <optional>

#include "core/login/browse_users.h"
#include "core/login/update_users.h"
#include "login_fixture.h"
#include "platform/runtime/picture.h"
#include "platform/ui/window_resizer.h"
#include "support/help_page.h"
#include "support/typed_record.h"
#include "support/wide_characters.h"

namespace ql::testing {
namespace {

class UserMaintenance : public LoginFixture {
  protected:
    // Opens File -> User Setup.
    BrowseUsers* OpenBrowse() {
        // OpenUserSetup returns the list window directly. The clock fixes the date and time
        // stamped on changed records.
        BrowseUsers* browse = OpenUserSetup(&caller_, Users(), clock_);
        EXPECT_NE(browse, nullptr);
        return browse;
    }
    void Press(QWidget* window, const char* button) {
        window->findChild<QPushButton*>(button)->click();
    }
    UpdateUsers* Form() {
        // The form may appear only after events run, so this polls for it; it returns null, with a
        // failure, when none appears.
        UpdateUsers* form = nullptr;
        EXPECT_TRUE(WaitUntil([&] { return (form = Showing<UpdateUsers>(caller_)) != nullptr; }))
            << "no form";
        return form;
    }
    // Change on the user's row of the list, his password given when he has one.
    UpdateUsers* Change(BrowseUsers* browse, const char* user, const char* password = nullptr) {
        Highlight(browse->findChild<QTableView*>("userList"), user);
        Press(browse, "changeButton");
        if (password != nullptr) {
            ConfirmWith(password);
        }
        return Form();
    }
    static void Type(UpdateUsers* form, const char* entry, const QString& text) {
        form->findChild<QLineEdit*>(entry)->setText(text);
    }
    // Waits until the window has closed and its caller has had the answer.
    bool Gone(QWidget* window) {
        // A QPointer becomes null once the window is deleted, so this waits for deletion, not
        // merely hiding.
        QPointer<QWidget> watched(window);
        return WaitUntil([&] { return watched.isNull(); });
    }
    // Returns the stored record with that name. When there is none, it records a failure and
    // returns an empty Users record so the caller can go on.
    Record Stored(const std::string& name) {
        for (const Record& user : StoredUsers()) {
            if (user.Clipped("U_:Name") == name) {
                return user;
            }
        }
        ADD_FAILURE() << "no user " << name;
        return Record(UsersSchema());
    }
};

TEST_F(UserMaintenance, RenameCarriesTheUsersRecordsAndKeepsHisPassword) {
    AddUser("ann", "apple");
    AddUser("bob");
    AddPassword("ann", "Bank");
    AddPassword("ann", "Mail");
    AddPassword("bob", "Shop");
    BrowseUsers* browse = OpenBrowse();
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->windowTitle(), "Users");
    Highlight(browse->findChild<QTableView*>("userList"), "ann");

    // A wrong password never opens the form.
    Press(browse, "changeButton");
    // pear is wrong outright, so the form never opens; the fixed wait gives it time to appear if
    // it would.
    ConfirmWith("pear");
    ASSERT_TRUE(WaitUntil([&] { return Showing<ConfirmPassword>(caller_) == nullptr; }));
    WaitUntil([] { return false; }, 50);
    EXPECT_EQ(Showing<UpdateUsers>(caller_), nullptr);

    Press(browse, "changeButton");
    ConfirmWith("apple");
    UpdateUsers* form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Changing User");
    EXPECT_EQ(form->findChild<QLineEdit*>("nameEntry")->text(), "ann");
    // A stored password is never shown.
    EXPECT_EQ(form->findChild<QLineEdit*>("passwordEntry")->text(), "");
    EXPECT_EQ(form->findChild<QLineEdit*>("confirmPasswordEntry")->text(), "");
    const Record before = Stored("ann");
    Type(form, "nameEntry", "anne");
    Press(form, "okButton");
    ASSERT_TRUE(Gone(form));

    EXPECT_EQ(UserNames(), (std::vector<std::string>{"anne", "bob"}));
    // ann's two password records now belong to anne, none remain under ann, and bob's are
    // untouched.
    EXPECT_EQ(ServicesOf("anne"), (std::vector<std::string>{"Bank", "Mail"}));
    EXPECT_TRUE(ServicesOf("ann").empty());
    EXPECT_EQ(ServicesOf("bob"), (std::vector<std::string>{"Shop"}));
    const Record after = Stored("anne");
    // The hash is carried over unchanged, so the old password still matches under the new name.
    EXPECT_EQ(after.Clipped("U_:Password"), before.Clipped("U_:Password"));
    EXPECT_EQ(CheckUserPassword(after, "apple"), PasswordCheck::Match);
    // The change stamps the date and time from the fixed clock.
    EXPECT_EQ(after.Number("U_:LastDateChanged"), clock_.Today());
    EXPECT_EQ(after.Number("U_:LastTimeChanged"), clock_.Hundredths());
    // The list shows the new name, highlighted.
    auto* list = browse->findChild<QTableView*>("userList");
    EXPECT_EQ(list->currentIndex().data().toString().trimmed(), "anne");
    ASSERT_EQ(Shown().size(), 1u);
    // The one message is the refusal of pear.
    EXPECT_EQ(Shown()[0], std::make_pair(QString("Access Denied"), QString("Invalid password")));
}

TEST_F(UserMaintenance, DeleteAsksThePasswordAndTakesTheUsersRecords) {
    AddUser("ann", "apple");
    AddUser("bob");
    AddPassword("ann", "Bank");
    AddPassword("ann", "Mail");
    AddPassword("bob", "Shop");
    BrowseUsers* browse = OpenBrowse();
    ASSERT_NE(browse, nullptr);
    auto* list = browse->findChild<QTableView*>("userList");

    // Wrong password: nothing is deleted and nothing asked.
    Highlight(list, "ann");
    Press(browse, "deleteButton");
    // APPLE differs from apple only in case, so the refusal carries the case hint and no delete
    // question is asked.
    ConfirmWith("APPLE");
    ASSERT_TRUE(WaitUntil([&] { return Showing<ConfirmPassword>(caller_) == nullptr; }));
    WaitUntil([] { return false; }, 50);
    EXPECT_EQ(UserNames(), (std::vector<std::string>{"ann", "bob"}));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].second, "Invalid password.  Case does not match.");

    // Right password, then No to the question: still nothing deleted.
    messages_.Answer(MessageButton::No);
    Press(browse, "deleteButton");
    ConfirmWith("apple");
    // The second message is the delete question, answered No.
    ASSERT_TRUE(WaitUntil([&] { return Shown().size() == 2; }));
    EXPECT_EQ(UserNames(), (std::vector<std::string>{"ann", "bob"}));
    EXPECT_EQ(ServicesOf("ann").size(), 2u);

    // Yes deletes ann together with her password records, and bob's stay.
    messages_.Answer(MessageButton::Yes);
    Press(browse, "deleteButton");
    ConfirmWith("apple");
    ASSERT_TRUE(WaitUntil([&] { return UserNames().size() == 1; }));
    EXPECT_EQ(UserNames(), (std::vector<std::string>{"bob"}));
    EXPECT_TRUE(ServicesOf("ann").empty());
    EXPECT_EQ(ServicesOf("bob"), (std::vector<std::string>{"Shop"}));
    WaitUntil([] { return false; }, 50);
    // After a wait the list shows only bob.
    EXPECT_EQ(list->model()->rowCount(), 1);

    // The last user stays.
    Highlight(list, "bob");
    const size_t shown = Shown().size();
    // With one user left, Delete refuses at once with Cannot Delete, and bob and his records stay.
    Press(browse, "deleteButton");
    WaitUntil([] { return false; }, 50);
    ASSERT_EQ(Shown().size(), shown + 1);
    EXPECT_EQ(Shown().back(), std::make_pair(QString("Cannot Delete"),
                                             QString("You must have at least one user.")));
    EXPECT_EQ(UserNames(), (std::vector<std::string>{"bob"}));
    EXPECT_EQ(ServicesOf("bob"), (std::vector<std::string>{"Shop"}));
}

TEST_F(UserMaintenance, AddingChecksPasswordsNameAndDuplicates) {
    // The help page must state the rule for blank entries that the form then follows.
    EXPECT_TRUE(HelpPageSays("user_form.html",
                             "Adding a user: leave both entries blank (or enter \"Not Required\") "
                             "for a user who needs no password."));
    AddUser("ann");
    BrowseUsers* browse = OpenBrowse();
    ASSERT_NE(browse, nullptr);

    Press(browse, "addButton");
    UpdateUsers* form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Adding User");
    EXPECT_EQ(form->findChild<QLabel*>("lastChanged")->text(), "");

    // Entries that differ only in case are refused and the form stays.
    Type(form, "nameEntry", "carol");
    Type(form, "passwordEntry", "Kiwi");
    Type(form, "confirmPasswordEntry", "kiwi");
    Press(form, "okButton");
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], std::make_pair(QString("Warning"), QString("Passwords do not match.")));
    EXPECT_TRUE(form->isVisible());
    // The focus goes back to the password entry, unless no widget has focus at all in the test
    // session.
    EXPECT_TRUE(form->findChild<QLineEdit*>("passwordEntry")->hasFocus() ||
                QApplication::focusWidget() == nullptr);

    // A blank name is required.
    Type(form, "nameEntry", "");
    // The confirm entry now matches, so only the blank name is refused.
    Type(form, "confirmPasswordEntry", "Kiwi");
    Press(form, "okButton");
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[1], std::make_pair(QString("Missing Information"),
                                         QString("\"Login Name\" must be entered.")));
    EXPECT_TRUE(form->isVisible());

    // A name that exists in another case is refused by the key.
    Type(form, "nameEntry", "ANN");
    Press(form, "okButton");
    ASSERT_EQ(Shown().size(), 3u);
    EXPECT_EQ(Shown()[2].first, "Duplicate Key");
    EXPECT_TRUE(form->isVisible());

    Type(form, "nameEntry", "carol");
    // Settings from the form's other controls are stored on the record along with the password.
    form->findChild<QCheckBox*>("showPasswords")->setChecked(true);
    form->findChild<QSpinBox*>("passwordSize")->setValue(14);
    form->findChild<QComboBox*>("passwordType")->setCurrentText("Concatenated Words");
    form->findChild<QComboBox*>("concatenationType")->setCurrentText("Hyphen");
    Press(form, "okButton");
    ASSERT_TRUE(Gone(form));
    const Record carol = Stored("carol");
    EXPECT_EQ(CheckUserPassword(carol, "Kiwi"), PasswordCheck::Match);
    // The stored hash tells a case-only difference apart from a wrong password.
    EXPECT_EQ(CheckUserPassword(carol, "kIWI"), PasswordCheck::CaseDiffers);
    EXPECT_EQ(carol.Number("U_:ShowPasswords"), 1);
    EXPECT_EQ(carol.Number("U_:PasswordSize"), 14);
    EXPECT_EQ(carol.Clipped("U_:PasswordType"), "Concatenated Words");
    EXPECT_EQ(carol.Clipped("U_:ConcatenationType"), "Hyphen");
    // A new user gets level 4000, like the default user.
    EXPECT_EQ(carol.Number("U_:Level"), 4000);

    // Both password entries blank: no password.
    Press(browse, "addButton");
    form = Form();
    ASSERT_NE(form, nullptr);
    Type(form, "nameEntry", "dave");
    Press(form, "okButton");
    ASSERT_TRUE(Gone(form));
    EXPECT_EQ(Stored("dave").Clipped("U_:Password"), "Not Required");
    EXPECT_EQ(Stored("dave").Clipped("U_:ConfirmPassword"), "Not Required");
    // No new message appeared since the duplicate name.
    EXPECT_EQ(Shown().size(), 3u);
}

// The user's name takes what its field stores whole, in any alphabet, and is stored so.
TEST_F(UserMaintenance, TheNameTakesWhatItsFieldStoresWholeInAnyAlphabet) {
    AddUser("ann");
    BrowseUsers* browse = OpenBrowse();
    ASSERT_NE(browse, nullptr);
    // For each character width in bytes, fills the name with c.Filling(128) and types one more
    // letter. The extra letter is refused, and the stored name comes back whole.
    for (const WideCharacter& c : WideCharacters()) {
        Press(browse, "addButton");
        UpdateUsers* form = Form();
        ASSERT_NE(form, nullptr);
        auto* name = form->findChild<QLineEdit*>("nameEntry");
        TypeCharacters(name, c.Filling(128) + c.letter);
        EXPECT_EQ(name->text(), c.Filling(128)) << c.bytes << "-byte letters";
        Press(form, "okButton");
        ASSERT_TRUE(Gone(form));
        EXPECT_EQ(QString::fromStdString(Stored(c.Filling(128).toStdString()).Clipped("U_:Name")),
                  c.Filling(128));
    }
}

TEST_F(UserMaintenance, ChangingPasswordOrDroppingIt) {
    EXPECT_TRUE(HelpPageSays("user_form.html",
                             "Changing a user without a password: type one twice to give him one"));
    EXPECT_TRUE(HelpPageSays("user_form.html",
                             "To take his password away, check No password required (shown only "
                             "for a user who has a password) or enter \"Not Required\"."));
    AddUser("ann", "apple");
    AddUser("bob");
    BrowseUsers* browse = OpenBrowse();
    ASSERT_NE(browse, nullptr);
    auto* list = browse->findChild<QTableView*>("userList");

    // bob has no password: the form opens without asking; he gets one.
    Highlight(list, "bob");
    Press(browse, "changeButton");
    UpdateUsers* form = Form();
    ASSERT_NE(form, nullptr);
    Type(form, "passwordEntry", "plum");
    Type(form, "confirmPasswordEntry", "plum");
    Press(form, "okButton");
    ASSERT_TRUE(Gone(form));
    EXPECT_EQ(CheckUserPassword(Stored("bob"), "plum"), PasswordCheck::Match);

    // Now he is asked for it, and the form tells when he was last changed.
    Highlight(list, "bob");
    Press(browse, "changeButton");
    ConfirmWith("plum");
    form = Form();
    ASSERT_NE(form, nullptr);
    // The form shows when he was last changed, using the date and time pictures @d4 and @t3 given
    // to Format.
    EXPECT_EQ(form->findChild<QLabel*>("lastChanged")->text(),
              QString::fromStdString("Last changed " + *Format(clock_.Today(), "@d4") + " " +
                                     *Format(clock_.Hundredths(), "@t3")));
    Press(form, "cancelButton");
    ASSERT_TRUE(Gone(form));

    // ann drops hers by typing "Not Required".
    Highlight(list, "ann");
    Press(browse, "changeButton");
    ConfirmWith("apple");
    form = Form();
    ASSERT_NE(form, nullptr);
    // Typing the marker in both entries drops the password, with no message shown.
    Type(form, "passwordEntry", "Not Required");
    Type(form, "confirmPasswordEntry", "Not Required");
    Press(form, "okButton");
    ASSERT_TRUE(Gone(form));
    EXPECT_TRUE(PasswordNotRequired(Stored("ann")));
    EXPECT_TRUE(Shown().empty());
}

// For a user who has a password the form says that blank entries keep it, and they do; the
// check box, behind the password that opened the form, is the way to drop it.
TEST_F(UserMaintenance, ATipThatMatchesWhatBlankEntriesDoAndACheckBoxThatDropsThePassword) {
    EXPECT_TRUE(HelpPageSays("user_form.html",
                             "Changing a user who has a password: leave both entries blank to keep "
                             "his password, or type a new one twice. To take his password away, "
                             "check No password required"));
    AddUser("ann", "apple");
    AddUser("bob");
    BrowseUsers* browse = OpenBrowse();
    ASSERT_NE(browse, nullptr);
    UpdateUsers* form = Change(browse, "bob");
    ASSERT_NE(form, nullptr);
    // For bob, who has no password, the No password required box stays hidden, and the tip offers
    // leaving the entry blank or entering the marker.
    EXPECT_FALSE(form->findChild<QCheckBox*>("noPasswordCheck")->isVisible());
    EXPECT_TRUE(form->findChild<QLabel*>("passwordTip")
                    ->text()
                    .startsWith("Tip:  Leave the password blank (or enter \"Not Required\") if"));
    Press(form, "cancelButton");
    ASSERT_TRUE(Gone(form));

    // Each round opens ann with apple. Without drop, the half-typed text is cleared so that blank
    // entries keep apple. With drop, the check box disables the entry, so the text left in it is
    // ignored and the password is dropped.
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop);
        form = Change(browse, "ann", "apple");
        ASSERT_NE(form, nullptr);
        auto* check = form->findChild<QCheckBox*>("noPasswordCheck");
        EXPECT_TRUE(check->isVisible());
        EXPECT_TRUE(form->findChild<QLabel*>("passwordTip")
                        ->text()
                        .startsWith("Tip:  Leave the password blank to keep the current one."));
        Type(form, "passwordEntry", "half typed");
        check->setChecked(drop);
        EXPECT_EQ(form->findChild<QLineEdit*>("passwordEntry")->isEnabled(), !drop);
        if (!drop) {
            Type(form, "passwordEntry", "");
        }
        Press(form, "okButton");
        ASSERT_TRUE(Gone(form));
        EXPECT_EQ(PasswordNotRequired(Stored("ann")), drop);
        if (!drop) {
            EXPECT_EQ(CheckUserPassword(Stored("ann"), "apple"), PasswordCheck::Match);
        }
    }
    EXPECT_TRUE(Shown().empty());
}

// The data file is decrypted and exported to a plain copy: no byte of it holds the
// password in either case, nor does the encrypted file itself.
TEST_F(UserMaintenance, StoredBytesNeverHoldThePassword) {
    AddUser("ann");
    BrowseUsers* browse = OpenBrowse();
    ASSERT_NE(browse, nullptr);
    Press(browse, "addButton");
    UpdateUsers* form = Form();
    ASSERT_NE(form, nullptr);
    const QString password = "Zebra-Quartz-9071";
    Type(form, "nameEntry", "carol");
    Type(form, "passwordEntry", password);
    Type(form, "confirmPasswordEntry", password);
    Press(form, "okButton");
    ASSERT_TRUE(Gone(form));
    browse->close();
    WaitUntil([] { return false; }, 50);
    // The dictionary is shut down before the data file is opened directly, and it is initialised
    // again at the end.
    dictionary_.Shutdown();

    const std::filesystem::path data = Folder() / kMainDataFileName;
    const std::filesystem::path plain = Folder() / "plain.db";
    {
        // An empty file is an empty database; the raw connection may not create one.
        QFile(QString::fromStdString(plain.string())).open(QIODevice::WriteOnly);
        // The raw connection opens the encrypted file with the test key; finding carol proves the
        // key is right and her row is stored.
        RawDatabase raw(data, kTestCipherKey);
        ASSERT_EQ(raw.Text("SELECT NAME FROM Users WHERE NAME = 'carol'"), "carol");
        // sqlcipher_export copies every table into the attached database, which has an empty key
        // and so is written unencrypted.
        ASSERT_EQ(raw.Run("ATTACH DATABASE '" + plain.string() +
                          "' AS plaintext KEY ''; SELECT sqlcipher_export('plaintext'); "
                          "DETACH DATABASE plaintext;"),
                  0);
    }
    // Both the plain copy and the encrypted file are searched for the password as typed,
    // upper-cased, and as hex of its UTF-8 bytes.
    for (const std::filesystem::path& path : {plain, data}) {
        QFile file(QString::fromStdString(path.string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(password.toUtf8())) << path;
        EXPECT_FALSE(bytes.contains(password.toUpper().toUtf8())) << path;
        EXPECT_FALSE(bytes.contains(password.toUtf8().toHex())) << path;
    }
    // The plain copy is readable: the check above looked at real rows.
    RawDatabase copy(plain, "");
    // Opening the copy with no key and finding the hash prefix in carol's row shows the search
    // above covered real data.
    EXPECT_EQ(copy.Text("SELECT substr(PASSWORD, 1, 10) FROM Users WHERE NAME = 'carol'"),
              "$argon2id$");
    dictionary_.Initialize(errors_, settings_, clock_);
}

TEST(UsersListLayout, WidthsReadBackOnlyFromThisListsLayout) {
    // The layout text starts with the column width, and the width is read back only when the rest
    // matches this list's own layout. An empty text, another column, or no leading width all give
    // 0.
    EXPECT_EQ(UsersListLayout(80), "80L(2)|M~Name~@s30@");
    EXPECT_EQ(UsersListLayoutWidth("135L(2)|M~Name~@s30@"), 135);
    EXPECT_EQ(UsersListLayoutWidth(""), 0);
    EXPECT_EQ(UsersListLayoutWidth("135L(2)|M~Service~@s30@"), 0);
    EXPECT_EQ(UsersListLayoutWidth("L(2)|M~Name~@s30@"), 0);
}

TEST_F(UserMaintenance, UsersLayoutIsKeptUntilTheBuiltInLayoutChanges) {
    AddUser("ann");
    IniFileManager& ini = GlobalIniManager();
    const auto widthOf = [](BrowseUsers* browse) {
        return browse->findChild<QTableView*>("userList")->horizontalHeader()->sectionSize(0);
    };

    // First opening: the built-in layout is recorded; closing keeps the user's.
    BrowseUsers* browse = OpenBrowse();
    ASSERT_NE(browse, nullptr);
    // On first opening the built-in layout is written under the Original key.
    EXPECT_EQ(ini.Get("BrowseUsers", "SRCFOriginal?Browse:1"), "80L(2)|M~Name~@s30@");
    browse->findChild<QTableView*>("userList")
        ->horizontalHeader()
        ->resizeSection(0, DialogUnitsToPixels(*browse, QSize(120, 0)).width());
    browse->close();
    ASSERT_TRUE(Gone(browse));
    EXPECT_EQ(ini.Get("BrowseUsers", "SRCF?Browse:1"), "120L(2)|M~Name~@s30@");

    browse = OpenBrowse();
    ASSERT_NE(browse, nullptr);
    // Reopening restores the saved width.
    EXPECT_EQ(widthOf(browse), DialogUnitsToPixels(*browse, QSize(120, 0)).width());
    browse->close();
    ASSERT_TRUE(Gone(browse));

    // A layout saved by an older program is discarded once.
    ini.Put("BrowseUsers", "SRCFOriginal?Browse:1", "60L(2)|M~User~@s20@");
    browse = OpenBrowse();
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(widthOf(browse), DialogUnitsToPixels(*browse, QSize(80, 0)).width());
    EXPECT_EQ(ini.Get("BrowseUsers", "SRCFOriginal?Browse:1"), "80L(2)|M~Name~@s30@");
}

}  // namespace
}  // namespace ql::testing
