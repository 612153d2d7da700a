/*
 * Tests the password browse window end to end through BrowseFixture. Covered are log-in by user
 * button or Select User, the monitor queue's watch of users, and copying and adding records. Also
 * covered are another program deleting a user or changing the cipher under an open browse, and the
 * list's columns, shortcuts, sort, filter and extension windows. Sending, starting addresses, the
 * copy buttons and damaged data met while reading are tested too. A few plain TEST cases check
 * free functions without the fixture. Results are read back from the data files through Stored and
 * PlainPassword, from the fakes, and from messages_.
 */
#include "passwords/browse_passwords.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTableView>
#include <fstream>
#include <functional>

#include "browse_fixture.h"
#include "core/cipher/failing_cipher_library.h"
#include "core/dictionary/damaged_file.h"
#include "listext/list_format.h"
#include "listext/list_graph_window.h"
#include "listext/list_properties_window.h"
#include "passwords/clipboard_filter.h"
#include "passwords/display_all.h"
#include "passwords/form/update_passwords.h"
#include "passwords/select_keys.h"
#include "passwords/send/key_names.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/ini_file.h"
#include "platform/ui/text_file_viewer.h"
#include "support/cells_fit.h"
#include "support/cipher_change.h"
#include "support/double_click.h"
#include "support/help_page.h"
#include "support/stored_user.h"
#include "support/typed_record.h"

namespace ql::testing {
namespace {

using Browse = BrowseFixture;

// The MonitorUserQueue as (user, status) pairs.
std::vector<std::pair<std::string, char>> OpenUsers(Application& app) {
    std::vector<std::pair<std::string, char>> users;
    for (const MonitorUser& u : app.queues().Users()) {
        users.emplace_back(u.user, u.status);
    }
    return users;
}

TEST_F(Browse, LogInByToolbarButtonOrCancelled) {
    StartApplication();
    AddUser("alice", "apple");
    AddUser("bob");

    // "User #3" with two users: the window closes at once and nobody is watched.
    QPointer<BrowsePasswords> third = Open(3);
    ASSERT_TRUE(WaitUntil([&] { return !third; }));
    EXPECT_EQ(app_->autoLoginUser, 0);
    EXPECT_TRUE(app_->queues().Users().empty());
    EXPECT_TRUE(app_->OpenBrowses().empty());

    // "User #2", whose password is "Not Required": no password is asked.
    BrowsePasswords* bob = OpenLoggedIn(2);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->UserName(), "bob");
    EXPECT_EQ(bob->windowTitle(), "Passwords - bob");
    EXPECT_EQ(Showing<ConfirmPassword>(), nullptr);

    // "User #1" with a password: asked; Cancel closes the window.
    QPointer<BrowsePasswords> alice = Open(1);
    ConfirmPassword* ask = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (ask = Showing<ConfirmPassword>()) != nullptr; }));
    ask->findChild<QPushButton*>("cancelButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return !alice; }));
    // A cancelled log-in never enters the queue; only bob, status 'A', is there.
    EXPECT_EQ(OpenUsers(*app_), (std::vector<std::pair<std::string, char>>{{"bob", 'A'}}));

    // And the right password logs her in.
    alice = Open(1);
    ASSERT_TRUE(WaitUntil([&] { return (ask = Showing<ConfirmPassword>()) != nullptr; }));
    ask->findChild<QLineEdit*>("confirmPassword")->setText("apple");
    ask->findChild<QPushButton*>("okButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return alice && alice->Session().has_value(); }));
    EXPECT_EQ(alice->UserName(), "alice");

    // Without a toolbar button the user is chosen in "Select User".
    QPointer<BrowsePasswords> chosen = Open(0);
    SelectUsers* select = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (select = Showing<SelectUsers>()) != nullptr; }));
    select->findChild<QPushButton*>("cancelButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return !chosen; }));
}

// Traces each user's status in the queue. One browse of alice gives 'A', and a second gives 'C'.
// While one of hers stays open she keeps 'C', even when another browse turns to bob or closes, and
// her last close gives 'D'. bob goes from 'A' to 'D' the same way, and closed users stay listed.
TEST_F(Browse, AUserIsWatchedExactlyWhileABrowseOfHisIsOpen) {
    StartApplication();
    AddUser("alice");
    AddUser("bob");
    using Users = std::vector<std::pair<std::string, char>>;

    QPointer<BrowsePasswords> first = OpenLoggedIn(1);
    EXPECT_EQ(OpenUsers(*app_), (Users{{"alice", 'A'}}));
    QPointer<BrowsePasswords> second = OpenLoggedIn(1);
    EXPECT_EQ(OpenUsers(*app_), (Users{{"alice", 'C'}}));

    // The second browse turns to bob: alice stays watched for the first one.
    Press(second, "setUserButton");
    SelectUsers* select = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (select = Showing<SelectUsers>()) != nullptr; }));
    auto* list = select->findChild<QTableView*>("userList");
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        if (list->model()->index(row, 0).data().toString().trimmed() == "bob") {
            list->setCurrentIndex(list->model()->index(row, 0));
        }
    }
    select->findChild<QPushButton*>("selectButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return second->UserName() == "bob"; }));
    EXPECT_EQ(second->windowTitle(), "Passwords - bob");
    EXPECT_EQ(OpenUsers(*app_), (Users{{"alice", 'C'}, {"bob", 'A'}}));

    // A third browse of alice; closing one of her two keeps her watched.
    QPointer<BrowsePasswords> third = OpenLoggedIn(1);
    third->close();
    ASSERT_TRUE(WaitUntil([&] { return !third; }));
    EXPECT_EQ(OpenUsers(*app_), (Users{{"alice", 'C'}, {"bob", 'A'}}));

    first->close();
    ASSERT_TRUE(WaitUntil([&] { return !first; }));
    EXPECT_EQ(OpenUsers(*app_), (Users{{"alice", 'D'}, {"bob", 'A'}}));
    second->close();
    ASSERT_TRUE(WaitUntil([&] { return !second; }));
    EXPECT_EQ(OpenUsers(*app_), (Users{{"alice", 'D'}, {"bob", 'D'}}));
}

// A first copy gets the "Copy of " prefix. A name already starting so loses its trailing blanks,
// gets the prefix again and has the clock value appended. A 128-character name still gives 128
// characters.
TEST(CopiedServiceName, CopyOfOnceThenWithTheClock) {
    EXPECT_EQ(CopiedServiceName("Mail", 4000001), "Copy of Mail");
    EXPECT_EQ(CopiedServiceName("Copy of Mail   ", 4000001), "Copy of Copy of Mail 4000001");
    EXPECT_EQ(CopiedServiceName(std::string(128, 'x'), 1).size(), 128u);
}

// The original first gets extra fields and a stored file behind the browse's back. Copy must then
// carry all of them plus the password, take a new ID and the moved clock's date and time, and
// leave the original readable.
TEST_F(Browse, CopyKeepsEveryFieldOfTheOriginalAndItsStoredFile) {
    StartApplication();
    AddUser("alice");
    AddPassword({"alice", "Mail", "me@example.com", "s3cret pass"});
    {
        FileManager& passwords = Access(DataFileId::Passwords);
        Record original = *Stored("alice", "Mail");
        original.SetText("P_:MoreNotes", "kept as it was");
        original.SetNumber("P_:SecondsToWait", 7);
        original.SetText("P_:EncryptedFileName", "/home/alice/key.txt");
        ASSERT_EQ(passwords.UpdateRecordSilently(original), CompletionLevel::Benign);
        // The file bytes are stored apart from the record's fields, so the copy must carry them
        // separately.
        ASSERT_TRUE(passwords.file().SetBlob(original, "P_:EncryptedFile", "file bytes"));
    }
    // Moves the date three days on and the time to 123456, the stamp the copy's LastChangeDate and
    // LastChangeTime must take.
    clock_.Set(clock_.Today() + 3, 123456);
    BrowsePasswords* browse = OpenLoggedIn(1);
    Highlight(browse, "Mail");
    Press(browse, "copyButton");
    UpdatePasswordsWindow* form = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (form = Showing<UpdatePasswordsWindow>()) != nullptr; }));
    EXPECT_EQ(form->findChild<QLineEdit*>("serviceEntry")->text(), "Copy of Mail");
    form->findChild<QPushButton*>("okButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return Showing<UpdatePasswordsWindow>() == nullptr; }));

    const std::optional<Record> copy = Stored("alice", "Copy of Mail");
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->Clipped("P_:Name"), "me@example.com");
    EXPECT_EQ(PlainPassword(*copy), "s3cret pass");
    const Record original = *Stored("alice", "Mail");
    EXPECT_NE(copy->Number("P_:ID"), original.Number("P_:ID"));
    EXPECT_EQ(copy->Number("P_:LastChangeDate"), clock_.Today());
    EXPECT_EQ(copy->Number("P_:LastChangeTime"), 123456);
    for (const char* same : {"P_:MoreNotes", "P_:Notes", "P_:URL", "P_:Paste",
                             "P_:EncryptedFileName", "P_:SecondsToWait", "P_:User"}) {
        EXPECT_EQ(copy->Text(same), original.Text(same)) << same;
    }
    std::string bytes;
    EXPECT_TRUE(Access(DataFileId::Passwords).file().GetBlob(*copy, "P_:EncryptedFile", bytes));
    EXPECT_EQ(bytes, "file bytes");
    EXPECT_EQ(PlainPassword(*Stored("alice", "Mail")), "s3cret pass");
    // The list shows the copy only once the browse has read its rows again, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return browse->List()->Model().rowCount() == 2; }, 2000));
}

// Each save remembers its name in the user's row. Two browses of one user, each logged in
// before the other saved, write that row in turn: every record is saved and none is reported
// as not saved.
TEST_F(Browse, TwoBrowsesOfOneUserSaveWithoutRefusingEachOthersUserRow) {
    StartApplication();
    AddUser("alice");
    BrowsePasswords* first = OpenLoggedIn(1);
    BrowsePasswords* second = OpenLoggedIn(1);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    const struct {
        BrowsePasswords* browse;
        const char* service;
        const char* name;
    } saves[] = {{first, "Mail", "me@mail"}, {second, "Bank", "me@bank"}, {first, "Shop", "me"}};
    for (const auto& save : saves) {
        SCOPED_TRACE(save.service);
        Press(save.browse, "addButton");
        UpdatePasswordsWindow* form = nullptr;
        ASSERT_TRUE(
            WaitUntil([&] { return (form = Showing<UpdatePasswordsWindow>()) != nullptr; }));
        TypeRecord(form, save.service, save.name);
        form->findChild<QPushButton*>("okButton")->click();
        ASSERT_TRUE(WaitUntil([&] { return Showing<UpdatePasswordsWindow>() == nullptr; }));
        // Titles() are the shown messages' titles; an empty list means no save was refused.
        EXPECT_TRUE(Titles().empty()) << Titles().front().toStdString();
        EXPECT_TRUE(Stored("alice", save.service).has_value());
        Record alice = Access(DataFileId::Users).NewRecord();
        alice.SetText("U_:Name", "alice");
        ASSERT_EQ(Access(DataFileId::Users).FetchSilently("U_:KEYNAME", alice),
                  CompletionLevel::Benign);
        // LastNameUsed holds the name of the latest save, whichever browse made it.
        EXPECT_EQ(alice.Clipped("U_:LastNameUsed"), save.name);
    }
}

// A user deleted by the other program while his list is open: the record being added is not
// saved, and the list closes, saying why, as soon as it would act for him again; a user created
// later under the same name finds nothing of the old one.
TEST_F(Browse, AListOfAUserDeletedElsewhereStoresNothingForHimAndCloses) {
    StartApplication();
    AddUser("alice");
    AddUser("bob");
    AddPassword({"bob", "Mail", "bob@mail", "pw"});
    // Two browses of bob (button 2) and one of alice (button 1); only bob's may close.
    QPointer<BrowsePasswords> adding = OpenLoggedIn(2);
    QPointer<BrowsePasswords> idle = OpenLoggedIn(2);
    QPointer<BrowsePasswords> alices = OpenLoggedIn(1);
    ASSERT_TRUE(adding && idle && alices);
    ASSERT_EQ(adding->UserName(), "bob");
    Press(adding, "addButton");
    UpdatePasswordsWindow* form = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (form = Showing<UpdatePasswordsWindow>()) != nullptr; }));
    TypeRecord(form, "Bank", "bob@bank");
    // The deletion happens while the add form is open, so OK is the first action that meets it.
    DeleteUserElsewhere(settings_, clock_, "bob");  // User Setup of another quillock

    form->findChild<QPushButton*>("okButton")->click();
    // The save is refused with exactly one message and the form stays open. Cancelling the form is
    // what then closes the browse, with the second message.
    ASSERT_EQ(Titles(), std::vector<QString>{"Record Not Saved"});
    EXPECT_EQ(messages_.Shown().back().request.text,
              "The user \"bob\" no longer exists.|This record was not saved.");
    EXPECT_TRUE(form->isVisible());
    form->findChild<QPushButton*>("cancelButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return adding.isNull(); }));
    const QString gone =
        "The user \"bob\" is no longer in the Users file (deleted or renamed in User Setup), so "
        "his password list closes.";
    EXPECT_EQ(messages_.Shown().back().request.text, gone);

    // The other list of his closes at its next action, before doing it.
    const size_t shown = messages_.Shown().size();
    Press(idle, "addButton");
    ASSERT_TRUE(WaitUntil([&] { return idle.isNull(); }));
    EXPECT_EQ(messages_.Shown().size(), shown + 1);
    EXPECT_EQ(messages_.Shown().back().request.text, gone);
    EXPECT_EQ(Showing<UpdatePasswordsWindow>(), nullptr);
    ASSERT_TRUE(alices);
    EXPECT_TRUE(alices->isVisible());

    // A new bob created under the same name must find neither old bob's stored record nor the
    // refused one.
    AddUser("bob");
    EXPECT_FALSE(Stored("bob", "Mail").has_value());
    EXPECT_FALSE(Stored("bob", "Bank").has_value());
}

// A second quillock changes the cipher (Blowfish to Triple DES) while this one runs with a
// browse open. Its next saves take the change up: a new record, a changed password and an
// edit of the web address alone all store the passwords under Triple DES, which the other
// program and every later start read; the browse reads its rows again.
TEST_F(Browse, ACipherChangedByAnotherProgramIsTakenUpBySaves) {
    StartApplication();
    AddUser("alice");
    AddPassword({"alice", "Bank", "alice", "bank-pw"});
    AddPassword({"alice", "Mail", "alice", "mail-pw"});
    BrowsePasswords* browse = OpenLoggedIn(1);
    ASSERT_NE(browse, nullptr);
    ChangeCipherElsewhere(dictionary_, app_->CipherKey(), cph::kBlowfish, cph::kTripleDes);

    // A null service adds a record; otherwise the named record is highlighted and changed. change
    // fills the form before OK.
    const auto edit = [&](const char* service, const std::function<void(QWidget*)>& change) {
        if (service == nullptr) {
            Press(browse, "addButton");
        } else {
            Highlight(browse, service);
            Press(browse, "changeButton");
        }
        UpdatePasswordsWindow* form = nullptr;
        ASSERT_TRUE(
            WaitUntil([&] { return (form = Showing<UpdatePasswordsWindow>()) != nullptr; }));
        change(form);
        QPointer<UpdatePasswordsWindow> open(form);
        form->findChild<QPushButton*>("okButton")->click();
        // Gone once the browse has taken the form's answer.
        ASSERT_TRUE(WaitUntil([&] { return !open; }));
    };
    const auto setPassword = [](QWidget* form, const char* password) {
        form->findChild<QLineEdit*>("passwordEntry")->setText(password);
        form->findChild<QLineEdit*>("confirmPasswordEntry")->setText(password);
    };
    edit(nullptr, [&](QWidget* form) {
        form->findChild<QLineEdit*>("serviceEntry")->setText("Forum");
        form->findChild<QLineEdit*>("nameEntry")->setText("alice");
        setPassword(form, "forum-pw");
    });
    // After the change made elsewhere, the form must still show the plain "bank-pw".
    edit("Bank", [&](QWidget* form) {
        EXPECT_EQ(form->findChild<QLineEdit*>("passwordEntry")->text(), "bank-pw");
        setPassword(form, "new-bank-pw");
    });
    // Only the address changes, yet the stored password must also end up under Triple DES, as the
    // "mail-pw" check below shows.
    edit("Mail", [](QWidget* form) {
        form->findChild<QLineEdit*>("urlEntry")->setText("https://mail.example");
    });
    EXPECT_EQ(PlainPassword(*Stored("alice", "Forum"), cph::kTripleDes), "forum-pw");
    EXPECT_EQ(PlainPassword(*Stored("alice", "Bank"), cph::kTripleDes), "new-bank-pw");
    EXPECT_EQ(PlainPassword(*Stored("alice", "Mail"), cph::kTripleDes), "mail-pw");
    // The running settings took up the new cipher as well.
    EXPECT_EQ(app_->settings().encType, cph::kTripleDes);

    // Changed again: the browse's rows are read again, so its records hold what the file holds.
    ChangeCipherElsewhere(dictionary_, app_->CipherKey(), cph::kTripleDes, cph::kRc4);
    // CipherInUse follows the latest change at once, before any save.
    EXPECT_EQ(app_->CipherInUse(), cph::kRc4);
    Highlight(browse, "Mail");
    EXPECT_TRUE(WaitUntil([&] {
        return browse->List()->CurrentRecord()->Text("P_:Password") ==
               Stored("alice", "Mail")->Text("P_:Password");
    }));
    EXPECT_EQ(PlainPassword(*browse->List()->CurrentRecord(), cph::kRc4), "mail-pw");
}

TEST_F(Browse, EveryColumnShowsAtTheDefaultSize) {
    StartApplication();
    AddUser("alice");
    // A date in every month, with a two-digit day: the widest dates the date columns show.
    static const char* const kServices[] = {"s01", "s02", "s03", "s04", "s05", "s06",
                                            "s07", "s08", "s09", "s10", "s11", "s12"};
    for (int month = 1; month <= 12; ++month) {
        SamplePassword p{"alice", kServices[month - 1], "me@example.com", "s3cret pass"};
        // DayNumberFromDate gives the day numbers that SamplePassword's date fields hold.
        p.expiryDate = DayNumberFromDate({2010, month, 28});
        p.lastChangeDate = DayNumberFromDate({2026, month, 28});
        AddPassword(p);
    }
    BrowsePasswords* browse = OpenLoggedIn(1);
    ASSERT_NE(browse, nullptr);
    QTableView* list = browse->List()->List();
    // Lets layout finish so section sizes are final before they are measured.
    QApplication::processEvents();
    const QHeaderView* header = list->horizontalHeader();
    int right = 0;
    for (int i = 0; i < header->count(); ++i) {
        if (!header->isSectionHidden(i)) {
            const std::string caption =
                header->model()->headerData(i, Qt::Horizontal).toString().toStdString();
            // right tracks the rightmost edge of any visible column and is compared with the
            // viewport after the loop.
            right = std::max(right, header->sectionViewportPosition(i) + header->sectionSize(i));
            // Each column is as wide as its caption needs ("Expiry Da", "Last Chan" before).
            EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i)) << caption;
            // The date columns show whole dates ("10 Nov 20..." before): every cell's text, as
            // the list's delegate lays it out (indent and margins), fits.
            if (caption.find("Date") != std::string::npos) {
                ExpectCellsFit(*list, i, caption + ": ");
            }
        }
    }
    // The dates, the last columns, are not pushed off to the right.
    EXPECT_LE(right, list->viewport()->width());
}

// Double-click, Return and keypad Enter open the change form on the highlighted row, Insert opens
// the add form, and Delete asks for confirmation.
TEST_F(Browse, ListShortcutsOpenTheForm) {
    StartApplication();
    AddUser("alice");
    AddPassword({"alice", "Mail", "me@example.com", "s3cret pass"});
    BrowsePasswords* browse = OpenLoggedIn(1);
    ASSERT_NE(browse, nullptr);
    QTableView* list = browse->List()->List();
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* formTitle;  // nullptr: the delete question instead of a form
    };
    const auto key = [list](Qt::Key k) { return [list, k] { QTest::keyClick(list, k); }; };
    const Case cases[] = {
        {"double-click", [list] { DoubleClickCell(*list, 0, 0); }, "Change Password Information"},
        {"Enter", key(Qt::Key_Return), "Change Password Information"},
        {"keypad Enter", key(Qt::Key_Enter), "Change Password Information"},
        {"Insert", key(Qt::Key_Insert), "Add Password Information"},
        {"Delete", key(Qt::Key_Delete), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Highlight(browse, "Mail");
        list->setFocus();
        const size_t shown = messages_.Shown().size();
        // No is queued in advance so Delete's question is answered No and the record stays.
        messages_.Answer(MessageButton::No);
        c.act();
        if (c.formTitle == nullptr) {
            ASSERT_TRUE(WaitUntil([&] { return messages_.Shown().size() == shown + 1; }));
            EXPECT_EQ(messages_.Shown().back().request.title, "Confirm Delete");
            EXPECT_TRUE(Stored("alice", "Mail").has_value());
            continue;
        }
        // Clears the queued answer and the message record for the form cases, where no message is
        // expected.
        messages_ = {};
        UpdatePasswordsWindow* form = nullptr;
        ASSERT_TRUE(
            WaitUntil([&] { return (form = Showing<UpdatePasswordsWindow>()) != nullptr; }));
        EXPECT_EQ(form->windowTitle(), c.formTitle);
        form->findChild<QPushButton*>("cancelButton")->click();
        ASSERT_TRUE(WaitUntil([&] { return Showing<UpdatePasswordsWindow>() == nullptr; }));
    }
}

// A command line in the program field goes to the launcher as given, while "N/A" in either case
// and empty text start nothing. In every case the expanded paste script is queued once as an
// immediate entry, with the password's ";$(x)" kept literally.
TEST_F(Browse, SendQueuesTheExpandedScriptAndStartsTheProgramWithoutAShell) {
    StartApplication();
    AddUser("alice");
    struct Case {
        const char* fileName;
        std::vector<QString> started;
    };
    const Case cases[] = {
        {"/opt/bank/client --login", {"/opt/bank/client --login"}},
        {"N/A", {}},
        {"n/a", {}},
        {"", {}},
    };
    BrowsePasswords* browse = nullptr;
    int i = 0;
    for (const Case& c : cases) {
        const std::string service = "Bank" + std::to_string(i++);
        // The fifth field is fileName; services Bank0 to Bank3 give each case its own record.
        AddPassword({"alice", service.c_str(), "me", "pw;$(x)", c.fileName});
    }
    browse = OpenLoggedIn(1);
    i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        launcher_.programs.clear();
        Highlight(browse, "Bank" + std::to_string(i++));
        Press(browse, "sendButton");
        EXPECT_EQ(launcher_.programs, c.started);
        ASSERT_EQ(app_->queues().Entries().size(), 1u);
        const SendEntry& entry = app_->queues().Entries().front();
        EXPECT_TRUE(entry.immediate);
        EXPECT_EQ(entry.pushText.Utf8(0, entry.pushText.size()), "me[Tab]pw;$(x)[Enter]");
        // Removing the entry leaves the queue empty for the next case's size check.
        app_->queues().Remove(entry.id);
    }
}

// With a cipher library whose DecryptBuf fails, send, copy password and copy record each show one
// "Encryption failed" message. None of them queues anything, changes the clipboard or opens a
// form.
TEST_F(Browse, ADecipherFailureIsToldAndNothingIsSentCopiedOrShown) {
    StartApplication();
    AddUser("alice");
    AddPassword({"alice", "Mail", "me", "secret"});
    FailingCipherLibrary failing("DecryptBuf");
    BrowseOptions options;
    options.launcher = &launcher_;
    options.cipherLibrary = &failing;
    app_->autoLoginUser = 1;
    QPointer<BrowsePasswords> browse = OpenBrowsePasswords(*app_, options);
    ASSERT_TRUE(WaitUntil([&] { return browse && browse->Session().has_value(); }));
    Highlight(browse, "Mail");
    clipboard_.Copy("before");
    const size_t shownBefore = messages_.Shown().size();
    Press(browse, "sendButton");
    Press(browse, "copyPasswordButton");
    Press(browse, "copyButton");
    // Lets results of the three presses arrive before the messages are counted.
    WaitUntil([] { return false; }, 30);
    EXPECT_TRUE(app_->queues().Empty());
    EXPECT_EQ(clipboard_.Text(), "before");
    EXPECT_EQ(Showing<UpdatePasswordsWindow>(), nullptr);
    ASSERT_EQ(messages_.Shown().size(), shownBefore + 3);
    for (size_t i = shownBefore; i < messages_.Shown().size(); ++i) {
        EXPECT_TRUE(messages_.Shown()[i].request.text.startsWith("Encryption failed: "))
            << messages_.Shown()[i].request.text.toStdString();
    }
    browse->close();
    ASSERT_TRUE(WaitUntil([&] { return !browse; }));
}

TEST_F(Browse, CopyButtonsPutTrimmedValuesAndTheBoxFollowsTheClipboard) {
    StartApplication();
    AddUser("alice");
    AddPassword({"alice", "Mail", "  me@example.com", "pw 1", "", "https://mail.example"});
    BrowsePasswords* browse = OpenLoggedIn(1);
    Highlight(browse, "Mail");
    Press(browse, "copyNameButton");
    EXPECT_EQ(clipboard_.Text(), "me@example.com");
    Press(browse, "copyPasswordButton");
    EXPECT_EQ(clipboard_.Text(), "pw 1");
    Press(browse, "copyUrlButton");
    EXPECT_EQ(clipboard_.Text(), "https://mail.example");

    auto* box = browse->findChild<QLineEdit*>("clipboardBox");
    EXPECT_EQ(box->text(), "https://mail.example");
    EXPECT_EQ(box->toolTip(), "Clipboard contains:\nhttps://mail.example");
    EXPECT_EQ(box->echoMode(), QLineEdit::Normal);
    // The setting takes effect at the next copy, so the box changes only after another button
    // press.
    app_->settings().hideClipboard = 1;
    Press(browse, "copyNameButton");
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(HelpPageSays("browse_passwords.html",
                             "With \"Hide Clipboard Contents\" set in Options the box shows the "
                             "text masked."));
    EXPECT_TRUE(HelpPageSays("options.html",
                             "the box of the password list shows the "
                             "clipboard's text masked."));
    EXPECT_EQ(box->toolTip(), "Clipboard contains:\n**************");
}

TEST_F(Browse, StartUrlOpensOnlyWebAndMailAddressesAndLocalDocuments) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // HOME is redirected to a temporary folder so "~/" resolves there, and it is restored before
    // the application starts.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    QFile document(home.filePath("statement.doc"));
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.close();
    const QString doc = QUrl::fromLocalFile(document.fileName()).toString();
    const std::pair<QString, QString> cases[] = {
        {"https://bank.example/login", "https://bank.example/login"},
        {"http://a.example", "http://a.example"},
        {"ftp://files.example/x", "ftp://files.example/x"},
        {"mailto:me@example.com", "mailto:me@example.com"},
        {"www.example.com", "http://www.example.com"},
        {document.fileName(), doc},
        {"~/statement.doc", doc},
        {doc, doc},
        {"statement.doc", {}},
        {"~/missing.doc", {}},
        {home.path(), {}},
        {"/bin/sh", {}},
        {"file://server/share/x.doc", {}},
        {"javascript:alert(1)", {}},
        {"smb://server/share", {}},
        {"C:\\Windows\\notepad.exe", {}},
        {"   ", {}},
    };
    for (const auto& [text, opened] : cases) {
        const auto url = OpenableAddress(text);
        if (opened.isEmpty()) {
            EXPECT_FALSE(url.has_value()) << text.toStdString();
        } else {
            ASSERT_TRUE(url.has_value()) << text.toStdString();
            EXPECT_EQ(url->toString(), opened);
        }
    }
    EXPECT_EQ(AddressRefusal("statement.doc"),
              "Only web and mail addresses (http, https, ftp, mailto) and documents named by their "
              "full path are opened:|statement.doc");
    EXPECT_EQ(AddressRefusal("~/missing.doc"), "There is no such document:|~/missing.doc");
    EXPECT_EQ(AddressRefusal("/bin/sh"),
              "Only documents are opened, not programs or folders:|/bin/sh");
    qputenv("HOME", oldHome);

    StartApplication();
    AddUser("alice");
    AddPassword({"alice", "Bank", "me", "pw", "", "https://bank.example"});
    // A command line as the address must be neither opened nor run.
    AddPassword({"alice", "Shell", "me", "pw", "", "/bin/sh -c 'rm -rf ~'"});
    BrowsePasswords* browse = OpenLoggedIn(1);
    Highlight(browse, "Bank");
    Press(browse, "startUrlButton");
    Highlight(browse, "Shell");
    Press(browse, "startUrlButton");
    EXPECT_EQ(launcher_.urls, (std::vector<QString>{"https://bank.example"}));
    EXPECT_TRUE(launcher_.programs.empty());

    // Nothing on the computer opens it, at once or a moment later: the user hears so.
    Highlight(browse, "Bank");
    // For a launcher that starts nothing and one whose opener gives up later, one Start URL
    // message must name the address.
    for (const auto outcome :
         {FakeLauncher::Outcome::NothingStarts, FakeLauncher::Outcome::OpenerGivesUp}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        launcher_.outcome = outcome;
        const size_t told = messages_.Shown().size();
        Press(browse, "startUrlButton");
        ASSERT_TRUE(WaitUntil([&] { return messages_.Shown().size() == told + 1; }));
        EXPECT_EQ(messages_.Shown().back().request.title, "Start URL");
        EXPECT_TRUE(messages_.Shown().back().request.text.startsWith(
            "Nothing could open this address:|https://bank.example"));
    }
    EXPECT_TRUE(HelpPageSays("browse_passwords.html",
                             "or a local document given by its full path (or from \"~/\"). "
                             "Anything else is not opened, and a message says why. When nothing "
                             "on this desktop can open it (no web browser, or the desktop's "
                             "opener gives up), \"Nothing could open this address\" says so with "
                             "the reason."));
    EXPECT_TRUE(HelpPageSays("browse_passwords.html", "Start URL never starts a program"));
}

// Every column the list can show, hidden ones too, for a user who shows his passwords in the
// form: none carries a password.
TEST_F(Browse, NoColumnOfTheListShowsAPassword) {
    EXPECT_TRUE(HelpPageSays("browse_passwords.html", "The list has no column for passwords"));
    StartApplication();
    AddUser("alice");
    FileManager& users = Access(DataFileId::Users);
    Record alice = users.NewRecord();
    alice.SetText("U_:Name", "alice");
    ASSERT_EQ(users.FetchSilently("U_:KEYNAME", alice), CompletionLevel::Benign);
    alice.SetNumber("U_:ShowPasswords", 1);
    ASSERT_EQ(users.UpdateRecordSilently(alice), CompletionLevel::Benign);
    AddPassword({"alice", "Mail", "me@example.com", "s3cret pass", "", "https://mail.example"});
    BrowsePasswords* browse = OpenLoggedIn(1);
    ASSERT_NE(browse, nullptr);
    const QAbstractItemModel& model = browse->List()->Model();
    ASSERT_EQ(model.rowCount(), 1);
    // At least nine columns, hidden ones included, are checked cell by cell in the single row.
    ASSERT_GE(model.columnCount(), 9);
    for (int column = 0; column < model.columnCount(); ++column) {
        EXPECT_FALSE(model.index(0, column).data().toString().contains("s3cret"))
            << model.headerData(column, Qt::Horizontal).toString().toStdString();
    }
}

// As the cases show, ASCII letters, digits and punctuation up to 'Z' such as '@' are kept. Tabs,
// line ends, NUL, the marks after 'Z' and non-ASCII characters are dropped. Runs of blanks fold
// into one and trailing blanks go.
TEST(FilterBrowseClipboard, KeepsLettersDigitsAndPunctuationBelowZ) {
    const std::pair<QString, QString> cases[] = {
        {"A\tb", "Ab"},
        {"a\nb\r\nc", "abc"},
        {"one  two   three", "one two three"},
        {"[x]_y`z{w}~", "xyzw"},
        {"user@example.com, 12:30!", "user@example.com, 12:30!"},
        {"  lead", " lead"},                    // leading blanks stay, as one
        {QString("a") + QChar(0) + "b", "ab"},  // a NUL is dropped, the text goes on
        {"caf\u00e9 \u20ac5", "caf 5"},
        {"trail   ", "trail"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(FilterBrowseClipboard(in), out) << in.toStdString();
    }
}

// The record is read straight from the file, and its stored password must differ from the plain
// one. DisplayAll, given the key and Blowfish, must then show the plain text read-only.
TEST_F(Browse, DisplayAllShowsThePlainPasswordUnderARealCipher) {
    StartApplication();
    AddUser("alice");
    AddPassword({"alice", "Mail", "me", "Pl4in text"});
    const std::optional<Record> record = Stored("alice", "Mail");
    ASSERT_TRUE(record.has_value());
    ASSERT_NE(PlainPassword(*record), record->Clipped("P_:Password"));
    QWidget caller;
    caller.show();
    QPointer<DisplayAllWindow> window =
        DisplayAll(&caller, *record, {app_->CipherKey(), cph::kBlowfish});
    ASSERT_TRUE(WaitUntil([&] { return window && window->isVisible(); }));
    EXPECT_EQ(window->windowTitle(), "Display All Information");
    EXPECT_EQ(window->findChild<QLineEdit*>("passwordEntry")->text(), "Pl4in text");
    EXPECT_EQ(window->findChild<QLineEdit*>("serviceEntry")->text(), "Mail");
    EXPECT_TRUE(window->findChild<QLineEdit*>("passwordEntry")->isReadOnly());
    window->findChild<QPushButton*>("okButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return !window; }));
}

// With no key-code file, SelectKeys closes at once and shows nothing. Once KeyCodesText is written
// there, it opens, lists the codes, and every line fits the list's width at both the opening and
// the minimum size.
TEST_F(Browse, SelectKeysShowsTheKeyListAndNotAMissingOne) {
    QWidget caller;
    caller.show();
    const QString missing = QString::fromStdString((Folder() / "KEYCODES.TXT").string());
    QPointer<SelectKeysWindow> none = SelectKeys(&caller, missing);
    ASSERT_TRUE(WaitUntil([&] { return !none; }));
    EXPECT_EQ(Showing<SelectKeysWindow>(), nullptr);

    std::ofstream(missing.toStdString()) << KeyCodesText();
    QPointer<SelectKeysWindow> keys = SelectKeys(&caller, missing);
    ASSERT_TRUE(WaitUntil([&] { return keys && keys->isVisible(); }));
    EXPECT_EQ(keys->windowTitle(), "List of Key Abbreviations");
    EXPECT_TRUE(keys->Viewer()->Lines().contains("TAB             9"));
    EXPECT_TRUE(keys->findChild<QPushButton*>("searchButton")->isEnabled());
    // Every line shows whole, at the size the window opens with and at its smallest.
    auto* lines = keys->findChild<QListWidget*>("lines");
    ASSERT_NE(lines, nullptr);
    for (const QSize size : {keys->size(), keys->minimumSize()}) {
        keys->resize(size);
        QApplication::processEvents();
        for (const QString& line : keys->Viewer()->Lines()) {
            EXPECT_LE(lines->fontMetrics().horizontalAdvance(line), lines->viewport()->width())
                << line.toStdString() << " at " << size.width();
        }
    }
    keys->close();
}

// Tab index 3 of the sheet is the list's date tab; the tab chosen is saved on close and shown at
// the next opening.
TEST_F(Browse, TheLastTabIsShownAtTheNextOpening) {
    StartApplication();
    AddUser("alice");
    BrowsePasswords* browse = OpenLoggedIn(1);
    auto* sheet = browse->findChild<QTabWidget*>("sheet");
    sheet->setCurrentIndex(3);
    EXPECT_EQ(browse->List()->CurrentTab(), PasswordList::kDateTab);
    QPointer<BrowsePasswords> closing = browse;
    browse->close();
    ASSERT_TRUE(WaitUntil([&] { return !closing; }));
    BrowsePasswords* again = OpenLoggedIn(1);
    EXPECT_EQ(again->findChild<QTabWidget*>("sheet")->currentIndex(), 3);
    EXPECT_EQ(again->List()->CurrentTab(), PasswordList::kDateTab);
}

// The services a browse's list shows, in order.
std::vector<std::string> ListedServices(BrowsePasswords* browse) {
    std::vector<std::string> services;
    const BrowseModel& model = browse->List()->Model();
    for (int row = 0; row < model.rowCount(); ++row) {
        services.push_back(model.RecordAt(row).Clipped("P_:Service"));
    }
    return services;
}

// A column sort lasts while the list is open, and its mark (the underline) stays on the sorted
// column when List Properties moves it. The list opens again in its tab's order with no column
// marked, also from a layout an earlier version saved with the mark in it.
TEST_F(Browse, AReopenedListIsInItsTabsOrderWithNoColumnMarkedAsSorted) {
    StartApplication();
    AddUser("alice");
    for (const auto& [service, name] :
         {std::pair{"Alpha", "zz"}, {"Beta", "mm"}, {"Gamma", "aa"}}) {
        AddPassword({"alice", service, name, "pw"});
    }
    auto marked = [](BrowsePasswords* browse) {
        std::vector<int> columns;
        FormatList& list = browse->List()->Extension().List();
        // FormatList numbers its columns from 1, and uline is the sort mark.
        for (int column = 1; column <= list.ColumnCount(); ++column) {
            if (list.Column(column).uline) {
                columns.push_back(column);
            }
        }
        return columns;
    };
    auto reopen = [&](BrowsePasswords* browse) {
        QPointer<BrowsePasswords> closing = browse;
        browse->close();
        EXPECT_TRUE(WaitUntil([&] { return !closing; }));
        return OpenLoggedIn(1);
    };
    BrowsePasswords* browse = OpenLoggedIn(1);
    ASSERT_NE(browse, nullptr);
    PasswordListExt& ext = browse->List()->Extension();
    ext.SetCurrentColumn(3);  // Name
    ext.SortOnColumn();
    // Makes the list read its rows in the new order: by Name "aa", "mm", "zz", which gives Gamma,
    // Beta, Alpha.
    browse->List()->HandleListEvent(ListExtClass::kResetWindow);
    ASSERT_EQ(ListedServices(browse), (std::vector<std::string>{"Gamma", "Beta", "Alpha"}));
    ASSERT_EQ(marked(browse), (std::vector<int>{3}));

    // "Move Column Left" in List Properties: the mark and the sort go with the column.
    ext.ListProperties();
    auto* properties = browse->findChild<ListPropertiesWindow*>();
    ASSERT_NE(properties, nullptr);
    // Row 2 of the properties list is the third column, Name. Moving it left makes it column 2,
    // and both the mark and SortColumn follow it.
    properties->findChild<QListWidget*>("columnList")->setCurrentRow(2);
    properties->findChild<QPushButton*>("moveLeft")->click();
    QCoreApplication::processEvents();
    properties->close();
    EXPECT_EQ(marked(browse), (std::vector<int>{2}));
    EXPECT_EQ(ext.SortColumn(), 2);
    browse->List()->HandleListEvent(ListExtClass::kResetWindow);
    EXPECT_EQ(ListedServices(browse), (std::vector<std::string>{"Gamma", "Beta", "Alpha"}));

    BrowsePasswords* again = reopen(browse);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ListedServices(again), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_TRUE(marked(again).empty());

    // A layout saved with the mark on the first column.
    QPointer<BrowsePasswords> closing = again;
    again->close();
    ASSERT_TRUE(WaitUntil([&] { return !closing; }));
    // The layout entry the browse saved on close gets a mark on its first column, to show a stored
    // mark is dropped when the list opens.
    const QString key = QStringLiteral("ListExtFormatString-?Browse:11");
    IniFile ini = IniFile::Load(GlobalIniManager().FileName());
    std::optional<std::vector<ColumnLayout>> layout =
        ParseListFormat(ini.Get(PasswordList::kSection, key));
    ASSERT_TRUE(layout);
    (*layout)[0].uline = true;
    ASSERT_TRUE(ini.Set(PasswordList::kSection, key, BuildFormat(*layout)));
    ASSERT_TRUE(ini.Save());
    BrowsePasswords* old = OpenLoggedIn(1);
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(marked(old).empty());
    EXPECT_EQ(ListedServices(old), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

    EXPECT_TRUE(HelpPageSays("list_menu.html",
                             "The sort on a column, the file order and the filters are not kept: "
                             "the list opens again in its tab's order, unfiltered, and no column "
                             "is marked as the sort column."));
}

// The list's header says "URL/Document" and "Name": List Properties, the graph and the
// colour window name those columns so too, not by their longer descriptions.
TEST_F(Browse, EveryWindowOfTheListNamesAColumnByItsHeading) {
    StartApplication();
    AddUser("alice");
    AddPassword({.user = "alice",
                 .service = "Alpha",
                 .name = "al",
                 .password = "pw",
                 .url = "https://a.example"});
    AddPassword({.user = "alice",
                 .service = "Beta",
                 .name = "al",
                 .password = "pw",
                 .url = "https://b.example"});
    BrowsePasswords* browse = OpenLoggedIn(1);
    ASSERT_NE(browse, nullptr);
    PasswordListExt& ext = browse->List()->Extension();

    ext.ListProperties();
    auto* properties = browse->findChild<ListPropertiesWindow*>();
    ASSERT_NE(properties, nullptr);
    QStringList shown;
    auto* columns = properties->findChild<QListWidget*>("columnList");
    for (int row = 0; row < columns->count(); ++row) {
        shown << columns->item(row)->text();
    }
    EXPECT_EQ(shown, QStringList({"Service", "URL/Document", "Name", "Notes", "Expiry Date",
                                  "Last Change Date"}));
    properties->close();

    Highlight(browse, "Alpha");
    // Column 2 is URL/Document.
    ext.SetCurrentColumn(2);
    ext.HandleEvent(ListExtClass::kGraph);
    GraphWindow* graph = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (graph = browse->findChild<GraphWindow*>()) != nullptr; }));
    EXPECT_EQ(graph->findChild<QLabel*>("caption")->text(), "2 Categories of Field: URL/Document");
    graph->close();
}

// A filter of the list's menu is shown in the window's title while it is in force.
TEST_F(Browse, AFilterInForceIsShownInTheTitle) {
    StartApplication();
    AddUser("alice");
    for (const char* service : {"Alpha", "Beta", "Gamma"}) {
        AddPassword({"alice", service, "al", "pw"});
    }
    BrowsePasswords* browse = OpenLoggedIn(1);
    ASSERT_NE(browse, nullptr);
    PasswordListExt& ext = browse->List()->Extension();
    Highlight(browse, "Beta");
    // Column 1 is Service; kFilterNotEqual leaves out the highlighted row's value, Beta.
    ext.SetCurrentColumn(1);
    ext.HandleEvent(ListExtClass::kFilterNotEqual);
    EXPECT_EQ(ListedServices(browse), (std::vector<std::string>{"Alpha", "Gamma"}));
    EXPECT_EQ(browse->windowTitle(), "Passwords - alice (Filter: Service<>Beta)");
    ext.HandleEvent(ListExtClass::kCancelFilter);
    EXPECT_EQ(ListedServices(browse).size(), 3u);
    EXPECT_EQ(browse->windowTitle(), "Passwords - alice");
    EXPECT_TRUE(HelpPageSays("list_menu.html",
                             "While a filter is in force, the window's title shows it after the "
                             "user's name, as in \"Passwords - alice (Filter: Service<>Beta)\"."));
}

// Damage is met where a read meets it: the list's first page reads through the damaged key,
// the rebuild is offered, and on Yes the list shows the records as if nothing had happened.
TEST_F(Browse, ADamagedKeyMetByTheListIsOfferedForRebuildingAndTheListShows) {
    StartApplication();
    // Spoils the first page of the key Pwd_KEYSERVICE.
    ThreeRecordsWithASpoiltPage("Pwd_KEYSERVICE");
    DamageWatch watch(dictionary_);
    // Yes is queued so the rebuild offer is accepted. The only message must be that offer, and
    // CheckKeys must pass afterwards.
    messages_.Answer(MessageButton::Yes);

    BrowsePasswords* browse = OpenLoggedIn(1);
    ASSERT_NE(browse, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return browse->List()->Model().rowCount() == 3; }));
    EXPECT_EQ(browse->List()->Model().RecordAt(0).Clipped("P_:Service"), "Bank");
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].request.title, "Invalid Key");
    EXPECT_FALSE(messages_.Ended());
    EXPECT_TRUE(Access(DataFileId::Passwords).file().CheckKeys());
    EXPECT_TRUE(HelpPageSays("frame.html",
                             "A window that meets damage while it reads makes the same offer for "
                             "damaged keys and goes on once they are rebuilt"));
}

// Damaged records met by the list are told once, as what the check found; the list adds no
// message of its own that would call them keys to rebuild.
TEST_F(Browse, DamagedRecordsMetByTheListAreToldInOneMessage) {
    StartApplication();
    // The table's own first page is spoilt this time, so records are damaged rather than a key.
    ThreeRecordsWithASpoiltPage("Pwd");
    DamageWatch watch(dictionary_);

    BrowsePasswords* browse = OpenLoggedIn(1);
    ASSERT_NE(browse, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !messages_.Shown().empty(); }));
    // Lets any further message the list might queue arrive, so the count of one is checked after
    // it.
    QCoreApplication::processEvents();
    ASSERT_EQ(messages_.Shown().size(), 1u) << messages_.Shown().back().request.text.toStdString();
    EXPECT_EQ(messages_.Shown()[0].request.title, "Record Retrieval Error");
    EXPECT_FALSE(messages_.Ended());
}

}  // namespace
}  // namespace ql::testing
