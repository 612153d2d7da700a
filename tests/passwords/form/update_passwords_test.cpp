/*
 * Drives the password record form from end to end. Each fixture test sends an insert, change or
 * delete request on record_ through Open, fills entries found by object name, and presses OK or
 * Cancel. It then checks the stored Passwords record, the last message shown and the response the
 * form passed to its callback. Services() builds the form's service bundle once per test from the
 * fixture's members, so tests that swap queues_, library_ or cipherInUse do it before their first
 * Open. Since the form answers through its callback, tests wait on response_ with QTRY_COMPARE
 * before reading the file.
 */
#include "passwords/form/update_passwords.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTabBar>
#include <QTabWidget>
#include <array>
#include <fstream>
#include <functional>
#include <random>

#include "core/cipher/failing_cipher_library.h"
#include "core/cipher/password_cipher.h"
#include "core/helpers/select_date.h"
#include "passwords/form/date_entry.h"
#include "passwords/form/field_drag_drop.h"
#include "passwords/form/form_fixture.h"
#include "passwords/form/start_program.h"
#include "passwords/send/send_queues.h"
#include "platform/desktop/window_search.h"
#include "platform/runtime/picture.h"
#include "platform/storage/view.h"
#include "support/cipher_change.h"
#include "support/help_page.h"
#include "support/process_memory.h"
#include "support/typed_record.h"
#include "support/wide_characters.h"

namespace ql::testing {
namespace {

// The watched records of a user straight from the Passwords file.
class FileWatchedRecords final : public WatchedRecordSource {
  public:
    // Holds a reference, so the FileManager passed in must outlive this source.
    explicit FileWatchedRecords(FileManager& passwords) : passwords_(passwords) {}
    // Builds one SendRecord per row whose user equals the argument and whose Monitor number is
    // nonzero. A fresh View reads the file on every call, so records stored or changed after
    // construction show up, and a record whose Monitor was turned off drops out on the next call.
    std::vector<SendRecord> WatchedRecords(std::string_view user) override {
        std::vector<SendRecord> result;
        View view(passwords_.file());
        std::vector<Record> rows;
        // Passes a count of 1000 to First, and only the rows it hands back are scanned.
        view.First(1000, rows);
        for (const Record& row : rows) {
            // Both conditions must hold: a row of another user is skipped, and so is a row of this
            // user with Monitor 0.
            if (row.Clipped("P_:User") == user && row.Number("P_:Monitor") != 0) {
                SendRecord r;
                r.service = row.Clipped("P_:Service");
                r.user = row.Clipped("P_:User");
                r.windowTitle = row.Clipped("P_:WindowTitleToLocate");
                r.paste = row.Clipped("P_:Paste");
                result.push_back(r);
            }
        }
        return result;
    }

  private:
    FileManager& passwords_;
};

// Answers every request with success (first member true) and the other two members
// value-initialised, whatever fields are passed.
class NoDecipher final : public PasswordDecipher {
  public:
    DecipheredPassword Decipher(const PasswordFields&) override { return {true, {}, {}}; }
};

class UpdatePasswordsTest : public FormFixture {
  protected:
    void SetUp() override {
        FormFixture::SetUp();
        // Every test needs the Passwords file open, and a failure here stops the test before any
        // form runs.
        ASSERT_EQ(Passwords().EnsureFileOpen(), CompletionLevel::Benign);
    }
    void TearDown() override {
        // The bundle was built from fixture members, so it is dropped before the base class tears
        // those members down.
        services_.reset();
        FormFixture::TearDown();
    }

    FileManager& Passwords() { return Access(DataFileId::Passwords); }

    // Built lazily on the first call and reused for the rest of the test. A test that points
    // queues_ or library_ at its own object sets it before this first call, which the first Open
    // makes.
    PasswordFormServices& Services() {
        if (!services_) {
            services_.reset(new PasswordFormServices{dictionary_,
                                                     clock_,
                                                     desktop_,
                                                     clipboard_,
                                                     *store_,
                                                     appSettings_,
                                                     kTestCipherKey,
                                                     queues_,
                                                     library_,
                                                     *words_,
                                                     {}});
        }
        return *services_;
    }

    // Runs the form for the request on record_; nullptr when it did not show.
    UpdatePasswordsWindow* Open(int request) {
        // Cleared so that a later QTRY_COMPARE waits for this form's answer and does not see the
        // previous form's.
        response_ = 0;
        // Only an insert starts from a cleared, primed record. Change and delete requests use
        // record_ as the test loaded it with Read.
        if (request == WindowManager::kInsertRecord) {
            Passwords().ClearAndPrime(record_);
        }
        // The callback stores the form's final response. It can run after Open returns, which is
        // why tests poll response_.
        UpdatePasswordsWindow* form =
            UpdatePasswords(&caller_, Services(), user_, record_, request,
                            [this](int response) { response_ = response; });
        // A form that did not become visible counts as not shown. The delete requests in the queue
        // test take this path.
        return form->isVisible() ? form : nullptr;
    }

    // Stores a record of alice's directly, password fields as typed (no cipher).
    Record Store(const std::string& service, const std::string& name, bool monitor = false) {
        // ClearAndPrime runs before the fields are set, so any field the test leaves alone keeps
        // its primed value. The password fields stay empty and unenciphered.
        Record r = Passwords().NewRecord();
        Passwords().ClearAndPrime(r);
        r.SetText("P_:User", "alice");
        r.SetText("P_:Service", service);
        r.SetText("P_:Name", name);
        r.SetText("P_:WindowTitleToLocate", "Mail - Sign in");
        r.SetText("P_:Paste", "[Password][Enter]");
        r.SetNumber("P_:Monitor", monitor ? 1 : 0);
        // The returned copy can be changed and written back with UpdateRecord, as the expiry tests
        // do.
        EXPECT_EQ(Passwords().StorePrimedRecord(r), CompletionLevel::Benign);
        return r;
    }

    int64_t Count() {
        // Starts at -1, so a failed Count shows up as an impossible count next to the failed
        // expectation.
        int64_t count = -1;
        EXPECT_TRUE(Passwords().file().Count(count));
        return count;
    }

    Record Read(const std::string& service, const std::string& name) {
        Record r = Passwords().NewRecord();
        r.SetText("P_:User", "alice");
        r.SetText("P_:Service", service);
        r.SetText("P_:Name", name);
        // Only user, service and name are set before the fetch through the P_:KEYSERVICE key, and
        // the returned record carries whatever the fetch filled in.
        EXPECT_EQ(Passwords().FetchSilently("P_:KEYSERVICE", r), CompletionLevel::Benign);
        return r;
    }

    // Fills the General page of an open insert form with a record that passes every check.
    static void FillValid(QWidget* form) {
        // Service and name are the pair that later tests read back with Read("Bank", "bob"). The
        // password and its confirmation must be equal, or OK refuses.
        Child<QLineEdit>(form, "serviceEntry")->setText("Bank");
        Child<QLineEdit>(form, "nameEntry")->setText("bob");
        Child<QLineEdit>(form, "passwordEntry")->setText("pa55word");
        Child<QLineEdit>(form, "confirmPasswordEntry")->setText("pa55word");
    }

    // Built on the Passwords schema. Open primes it for inserts, and tests assign a read record
    // before change or delete requests.
    Record record_{PasswordsSchema()};
    // Zero means no answer yet, and the form's callback sets it.
    int response_ = 0;
    // Both stay null unless a test points them at its own objects before the first Services()
    // call.
    SendQueues* queues_ = nullptr;
    CipherLibrary* library_ = nullptr;
    std::unique_ptr<PasswordFormServices> services_;
};

// What the desktop delivers when a drag ends over the widget: the enter, then the drop.
bool DropOn(QWidget* surface, const QMimeData& data) {
    // Both events aim at the centre of the surface and offer copy or move, leaving the widget to
    // choose the action.
    const QPointF at = QRectF(surface->rect()).center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(surface, &enter);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &drop);
    // A drop counts only when it is accepted as a copy, so a widget that takes it as a move fails
    // the check.
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

TEST_F(UpdatePasswordsTest, DragAndDropBetweenFieldsReplacesTheTargetsContents) {
    UpdatePasswordsWindow* form = Open(WindowManager::kInsertRecord);
    ASSERT_NE(form, nullptr);
    FillValid(form);
    auto* name = Child<QLineEdit>(form, "nameEntry");
    name->setText("bob@example.com");
    // Only the first three characters are selected, to show that the selection does not narrow
    // what is dragged.
    name->setSelection(0, 3);
    // The drag carries the whole field, not the selected part of it.
    const std::unique_ptr<QMimeData> dragged(FieldDragDrop::DragData(*name));
    EXPECT_EQ(dragged->text(), "bob@example.com");

    auto* notes = Child<QPlainTextEdit>(form, "notesEntry");
    notes->setPlainText("old notes");
    QMimeData outside;
    outside.setText("from another program");
    // data is a reference, so dragged and outside must outlive the cases array, which they do as
    // locals declared before it. contents reads the target only after the drop.
    struct Case {
        const char* what;
        QWidget* surface;
        const QMimeData& data;
        std::function<QString()> contents;
        const char* expected;
    };
    auto* service = Child<QLineEdit>(form, "serviceEntry");
    auto* password = Child<QLineEdit>(form, "passwordEntry");
    const Case cases[] = {
        {"name onto service", service, *dragged, [&] { return service->text(); },
         "bob@example.com"},
        {"name onto the notes memo", notes->viewport(), *dragged,
         [&] { return notes->toPlainText(); }, "bob@example.com"},
        {"outside text onto the password", password, outside, [&] { return password->text(); },
         "from another program"},
    };
    // The cases run in order on the same form, so each target is checked right after its own drop.
    // The notes case drops on the viewport, the child of a Qt scroll area that receives its drag
    // events.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(DropOn(c.surface, c.data));
        EXPECT_EQ(c.contents(), c.expected);
    }
    // A copy, never a move: the dragged field keeps its text.
    EXPECT_EQ(name->text(), "bob@example.com");
    Child<QPushButton>(form, "cancelButton")->click();
}

TEST_F(UpdatePasswordsTest, AnInsertIsPrimedAndTheFirstOpeningSeedsTheScripts) {
    desktop_.AddWindow("Sign in \"http://mail.example.com/ login\" - Browser");
    // The expected web address is the second title's, still in its upper-case scheme, not the
    // first title's.
    desktop_.AddWindow("Statement - HTTPS://bank.example.com/");  // above the other
    desktop_.AddWindow("Editor");
    clipboard_.Copy("copied text");
    auto* form = Open(WindowManager::kInsertRecord);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Add Password Information");
    EXPECT_EQ(Child<QLineEdit>(form, "nameEntry")->text(), "alice@example.com");
    EXPECT_EQ(Child<QLineEdit>(form, "urlEntry")->text(), "HTTPS://bank.example.com/");
    // Defaults of a new record: this paste script and a wait of 2 seconds.
    EXPECT_EQ(Child<QComboBox>(form, "pasteCombo")->currentText(), "[Name][Tab][Password][Enter]");
    EXPECT_EQ(Child<QSpinBox>(form, "waitSpin")->value(), 2);
    // The stamp is "Added ", the date in picture d4, two spaces, then the time in picture t3.
    // value_or("") turns a failed format into an empty piece, which would then fail the
    // comparison.
    const std::string stamp = "Added " + Format(clock_.Today(), "d4").value_or("") + "  " +
                              Format(clock_.Hundredths(), "t3").value_or("");
    EXPECT_EQ(Child<QPlainTextEdit>(form, "moreNotesEntry")->toPlainText().toStdString(), stamp);
    EXPECT_EQ(Child<QLineEdit>(form, "clipboardBox")->text(), "copied text");
    // An insert has no last change yet, so the label is empty.
    EXPECT_EQ(Child<QLabel>(form, "lastChangedLabel")->text(), "");
    // The scripts are stored and listed from the first opening on.
    QStringList defaults;
    // The form's list must equal DefaultSendScripts, in the same order.
    for (const std::string& script : DefaultSendScripts()) {
        defaults << QString::fromStdString(script);
    }
    EXPECT_EQ(form->ScriptList(), defaults);
    int64_t scripts = 0;
    ASSERT_TRUE(Access(DataFileId::ScriptPaste).file().Count(scripts));
    // Eight rows in the script file right after the first opening. The add-to-defaults test
    // expects nine once it adds one.
    EXPECT_EQ(scripts, 8);
    Child<QPushButton>(form, "cancelButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCancelled));
    // Cancel stored nothing.
    EXPECT_EQ(Count(), 0);

    // Without a web address in any window title the clipboard's is taken.
    desktop_ = FakeDesktop();
    clipboard_.Copy("see www.example.org/a b for it");
    form = Open(WindowManager::kInsertRecord);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Child<QLineEdit>(form, "urlEntry")->text(), "www.example.org/a");
    // A second opening lists the same scripts.
    EXPECT_EQ(form->ScriptList(), defaults);
    Child<QPushButton>(form, "cancelButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCancelled));
}

// The box shows the clipboard's first 90 characters; changing the page moves the focus through
// it, which must leave a longer text on the clipboard whole. What the user types there is put
// on the clipboard when he leaves the box.
TEST_F(UpdatePasswordsTest, TheClipboardBoxWritesTheClipboardOnlyWhenTypedIn) {
    // 208 characters (200 letters plus " the end"), well past the 90 the box shows.
    const QString copied = QString(200, QLatin1Char('n')) + QStringLiteral(" the end");
    clipboard_.Copy(copied);
    auto* form = Open(WindowManager::kInsertRecord);
    ASSERT_NE(form, nullptr);
    form->activateWindow();
    // Focus moves only once the window is active, so the test waits for the service entry to hold
    // it before clicking tabs.
    QTRY_VERIFY(Child<QLineEdit>(form, "serviceEntry")->hasFocus());
    auto* box = Child<QLineEdit>(form, "clipboardBox");
    EXPECT_EQ(box->text(), copied.left(90));
    QTabBar* tabs = Child<QTabWidget>(form, "sheet")->tabBar();
    // Pages 1, 2 and back to 0. Each change may pass focus through the box, and the clipboard must
    // keep all 208 characters, not the 90 shown.
    for (int page : {1, 2, 0}) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
        EXPECT_EQ(clipboard_.Text().toStdString(), copied.toStdString()) << "page " << page;
    }
    // Sets counts writes to the clipboard, so zero proves the page changes wrote nothing at all,
    // not merely the same text again.
    EXPECT_EQ(clipboard_.Sets(), 0);

    box->setFocus();
    // Selecting all first makes the typed text replace the 90 characters shown.
    box->selectAll();
    QTest::keyClicks(box, "typed");
    // Moving focus away is what writes the box to the clipboard, exactly once.
    Child<QLineEdit>(form, "nameEntry")->setFocus();
    EXPECT_EQ(clipboard_.Text().toStdString(), "typed");
    EXPECT_EQ(clipboard_.Sets(), 1);
    EXPECT_TRUE(HelpPageSays("password_form.html",
                             "What you type into it goes onto the clipboard; passing through it "
                             "leaves the clipboard as it is."));
    Child<QPushButton>(form, "cancelButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCancelled));
}

// Fields are stored in bytes and a letter of another alphabet takes two to four of them: each
// text entry stops taking letters at the last one its field keeps whole, and the record holds
// what the entry showed. The clipboard box fits its 90 bytes likewise.
TEST_F(UpdatePasswordsTest, EachTextEntryTakesWhatItsFieldStoresWholeInAnyAlphabet) {
    struct Entry {
        const char* name;
        const char* field;  // nullptr: the clipboard box
        int width;
    };
    const Entry entries[] = {
        {"serviceEntry", "P_:Service", 128},
        {"urlEntry", "P_:URL", 255},
        {"nameEntry", "P_:Name", 128},
        {"passwordEntry", "P_:Password", 128},
        {"confirmPasswordEntry", "P_:ConfirmPassword", 128},
        {"pasteCombo", "P_:Paste", 255},
        {"windowTitleCombo", "P_:WindowTitleToLocate", 100},
        {"filenameEntry", "P_:FileName", 255},
        {"clipboardBox", nullptr, 90},
    };
    // One pass per letter width from WideCharacters, each on a fresh insert form that OK stores.
    for (const WideCharacter& c : WideCharacters()) {
        SCOPED_TRACE(::testing::Message() << c.bytes << "-byte letters");
        auto* form = Open(WindowManager::kInsertRecord);
        ASSERT_NE(form, nullptr);
        for (const Entry& e : entries) {
            // The two combos are edited through their line edits, and every other name is a plain
            // QLineEdit.
            auto* combo = form->findChild<QComboBox*>(QLatin1String(e.name));
            QLineEdit* entry = combo ? combo->lineEdit() : Child<QLineEdit>(form, e.name);
            entry->clear();
            // The field's filling plus two more letters is typed. Exactly the filling must remain,
            // so the entry stops at the last whole letter and refuses the rest.
            TypeCharacters(entry, c.Filling(e.width) + c.letter + c.letter);
            EXPECT_EQ(entry->text(), c.Filling(e.width)) << e.name;
        }
        // The notes take a paste whole or not at all.
        auto* notes = Child<QPlainTextEdit>(form, "notesEntry");
        // The second insert would go past kMemoWidth, so it is refused whole and the memo keeps
        // only the first.
        notes->insertPlainText(c.Filling(int(kMemoWidth)));
        notes->insertPlainText(c.letter);
        EXPECT_EQ(notes->toPlainText(), c.Filling(int(kMemoWidth)));

        // FillValid is not called here. Service, name and both passwords hold the 128-byte
        // fillings, which are equal, so the confirmation check passes.
        Child<QPushButton>(form, "okButton")->click();
        QTRY_COMPARE(response_, int(WindowManager::kRequestCompleted));
        // The record is found by the same fillings it was stored under as service and name.
        const Record stored = Read(c.Filling(128).toStdString(), c.Filling(128).toStdString());
        for (const Entry& e : entries) {
            // The clipboard box has no field, so it is skipped.
            if (e.field != nullptr) {
                EXPECT_EQ(QString::fromStdString(stored.Clipped(e.field)), c.Filling(e.width))
                    << e.field;
            }
        }
        EXPECT_EQ(QString::fromStdString(stored.Text("P_:Notes")), c.Filling(int(kMemoWidth)));
    }
    EXPECT_TRUE(HelpPageSays("password_form.html",
                             "An entry takes no more than its field holds, so what you type is "
                             "kept whole; a paste or a file name that does not fit is refused."));
}

// The form a date entry names follows its picture; a year the picture shows with four digits
// is typed with four.
TEST(DateEntry, TheFormFollowsThePictureAndAFourDigitYearIsTypedSo) {
    EXPECT_EQ(DateEntryForm("@d2"), "MM/DD/YYYY");
    EXPECT_EQ(DateEntryForm("@d6"), "DD/MM/YYYY");
    EXPECT_EQ(DateEntryForm("@d1"), "MM/DD/YY");
    EXPECT_EQ(DateEntryForm("@d8"), "DD MON YYYY");
    EXPECT_TRUE(IsDateOfPicture("", "@d2"));
    EXPECT_TRUE(IsDateOfPicture("1/2/2003", "@d2"));
    // A two-digit year is refused where the picture's form has four digits, whether the month or
    // the day comes first. Under @d1, whose form has YY, the same short year is accepted.
    EXPECT_FALSE(IsDateOfPicture("1/2/3", "@d2"));
    EXPECT_FALSE(IsDateOfPicture("1/2/3", "@d6"));
    EXPECT_TRUE(IsDateOfPicture("1/2/03", "@d1"));
    EXPECT_TRUE(HelpPageSays("password_form.html",
                             "a date typed in another form is refused with a message that names "
                             "the form, and a year the form shows with four digits is typed with "
                             "four."));
}

// A window title picked from the list that is longer than its field is kept as a pattern of
// its longest start that fits, which still finds the window; a title cut short would find none.
TEST_F(UpdatePasswordsTest, APickedWindowTitleLongerThanItsFieldStaysAPatternThatFindsIt) {
    // WideCharacters()[1] supplies a multi-byte letter. A 180-byte filling plus the suffix is far
    // over the 100 bytes the title field holds.
    const std::string title = WideCharacters()[1].Filling(180).toStdString() + " - Browser";
    desktop_.AddWindow(title);
    auto* form = Open(WindowManager::kInsertRecord);
    ASSERT_NE(form, nullptr);
    FillValid(form);
    auto* titles = Child<QComboBox>(form, "windowTitleCombo");
    const int picked = titles->findText(QString::fromStdString(title));
    ASSERT_GE(picked, 0);
    titles->setCurrentIndex(picked);
    // setCurrentIndex alone does not emit textActivated, which Qt sends only for a user's pick, so
    // the signal is emitted here to run the form's handler.
    emit titles->textActivated(titles->itemText(picked));
    // 99 bytes of filling plus the one-byte "*" make exactly the 100 bytes of the field.
    const QString kept = WideCharacters()[1].Filling(99) + "*";
    EXPECT_EQ(titles->currentText(), kept);
    Child<QPushButton>(form, "okButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCompleted));
    const std::string stored = Read("Bank", "bob").Clipped("P_:WindowTitleToLocate");
    EXPECT_EQ(QString::fromStdString(stored), kept);
    // The stored pattern still matches the full title of the open window.
    EXPECT_TRUE(TitleMatches(stored, title));
    EXPECT_TRUE(HelpPageSays("password_form.html",
                             "A title longer than the field (100 bytes) is kept as its longest "
                             "start that fits, followed by \"*\", which still finds the window."));
}

// A file chosen in the dialog whose name is longer than its field is told, never cut.
TEST_F(UpdatePasswordsTest, AChosenFileNameLongerThanItsFieldIsToldAndNotCut) {
    auto* form = Open(WindowManager::kInsertRecord);
    ASSERT_NE(form, nullptr);
    auto* program = Child<QLineEdit>(form, "filenameEntry");
    // Five bytes of "/opt/" plus a 255-byte filling cannot fit the 255-byte field.
    const QString tooLong = "/opt/" + WideCharacters()[1].Filling(255);
    messages_.AnswerFile(tooLong);
    Child<QPushButton>(form, "programSelectButton")->click();
    EXPECT_EQ(LastTitle(), "Name Too Long");
    EXPECT_EQ(LastText(), "The name|" + tooLong +
                              "|is longer than this field holds (255 bytes; a letter of another "
                              "alphabet takes two to four).");
    // The entry keeps its earlier empty text, so nothing shortened was put in.
    EXPECT_EQ(program->text(), "");
    // Five bytes plus a 250-byte filling fits, and the name is taken unchanged.
    messages_.AnswerFile("/opt/" + WideCharacters()[1].Filling(250));
    Child<QPushButton>(form, "programSelectButton")->click();
    EXPECT_EQ(program->text(), "/opt/" + WideCharacters()[1].Filling(250));
    Child<QPushButton>(form, "cancelButton")->click();
}

// A record's program that cannot be started is told as such, with the reason.
TEST_F(UpdatePasswordsTest, AProgramThatCannotStartIsToldWithTheReason) {
    // The first command names a program that is not on PATH and expects that reason. The second
    // has an empty reason, for which endsWith holds on any text, so only the prefix is checked
    // there.
    const struct {
        QString command;
        QString reason;
    } cases[] = {
        {"ql-no-such-program --help",
         "There is no program named ql-no-such-program in the folders of PATH."},
        {"/no/such/folder/program", ""},
    };
    for (const auto& c : cases) {
        // Failure is reported both by the result and by a message, and the expectations below read
        // the message.
        EXPECT_FALSE(StartRecordProgram(c.command));
        EXPECT_EQ(LastTitle(), "Start Program");
        EXPECT_TRUE(LastText().startsWith("The program could not be started:|" + c.command + "|"))
            << LastText().toStdString();
        EXPECT_TRUE(LastText().endsWith(c.reason)) << LastText().toStdString();
        // The message must not send the user to technical support.
        EXPECT_FALSE(LastText().contains("technical support"));
    }
}

TEST_F(UpdatePasswordsTest, CompletionChecksRefuseWithTheirMessageAndWriteNothing) {
    // One stored record: the duplicate case needs it, and every case checks that the count stays
    // at 1.
    Store("Mail", "alice");
    struct Case {
        const char* what;
        std::function<void(QWidget*)> change;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"password not confirmed",
         [](QWidget* f) { Child<QLineEdit>(f, "confirmPasswordEntry")->clear(); }, "Error",
         "Passwords do not match."},
        {"blank service", [](QWidget* f) { Child<QLineEdit>(f, "serviceEntry")->setText("  "); },
         "Error", "To identify this record, a service must be entered.|"},
        {"blank name", [](QWidget* f) { Child<QLineEdit>(f, "nameEntry")->clear(); }, "Error",
         "To identify this record, a name must be entered.|"},
        {"duplicate service in another case",
         [](QWidget* f) {
             // Same name with the service in other letter case is refused as a duplicate, so the
             // duplicate check ignores case.
             Child<QLineEdit>(f, "serviceEntry")->setText("MAIL");
             Child<QLineEdit>(f, "nameEntry")->setText("alice");
         },
         "Error", "This entry duplicates another already entered.|Service:  MAIL."},
        {"expiry date that is not a date",
         [](QWidget* f) { Child<QLineEdit>(f, "expiryDateEntry")->setText("next spring"); },
         "Error", "The Expiry Date is not a date:|next spring||Type it as MM/DD/YYYY."},
        // The message names the form the picture takes, which the entry shows as its hint.
        {"expiry date with the day first",
         [](QWidget* f) {
             // The hint in the empty entry is the same form that the refusal message names.
             EXPECT_EQ(Child<QLineEdit>(f, "expiryDateEntry")->placeholderText(), "MM/DD/YYYY");
             Child<QLineEdit>(f, "expiryDateEntry")->setText("31/12/2026");
         },
         "Error", "The Expiry Date is not a date:|31/12/2026||Type it as MM/DD/YYYY."},
        {"expiry date without the year's four digits",
         [](QWidget* f) { Child<QLineEdit>(f, "expiryDateEntry")->setText("1/2/3"); }, "Error",
         "The Expiry Date is not a date:|1/2/3||Type it as MM/DD/YYYY."},
        {"wait of 200 seconds", [](QWidget* f) { Child<QSpinBox>(f, "waitSpin")->setValue(200); },
         "Range Error", "The value of Wait Before Sending must be between 0 and 199."},
        {"monitor without a window title",
         [](QWidget* f) {
             // Monitor checked with an empty window title: the Monitor check needs a title to look
             // for.
             Child<QCheckBox>(f, "monitorCheck")->setChecked(true);
             Child<QComboBox>(f, "windowTitleCombo")->setEditText("");
         },
         "Information Required",
         "If you check the Monitor checkbox, you must enter a Window Title."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh valid insert form, so only its own change can cause the
        // refusal.
        auto* form = Open(WindowManager::kInsertRecord);
        ASSERT_NE(form, nullptr);
        FillValid(form);
        c.change(form);
        // The OK click must show exactly one new message.
        const size_t shown = messages_.Shown().size();
        Child<QPushButton>(form, "okButton")->click();
        ASSERT_EQ(messages_.Shown().size(), shown + 1);
        EXPECT_EQ(LastTitle(), c.title);
        EXPECT_EQ(LastText(), c.text);
        // Refused: the form stays open, and the file still holds only the stored record.
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(Count(), 1);
        Child<QPushButton>(form, "cancelButton")->click();
        QTRY_COMPARE(response_, int(WindowManager::kRequestCancelled));
    }
    // None of the refused inserts changed the user's last name used.
    EXPECT_EQ(StoredUser().Clipped("U_:LastNameUsed"), "alice@example.com");
    EXPECT_TRUE(HelpPageSays("password_form.html",
                             "A record with the service and name of another of your records is "
                             "refused (\"This entry duplicates another already entered.\")."));
    EXPECT_TRUE(HelpPageSays("password_form.html", "Wait Before Sending 0 to 199 seconds."));
}

TEST_F(UpdatePasswordsTest, AChangeOfTheRecordItselfPassesAndRecordsWithoutUrlAreNoDuplicates) {
    Store("Mail", "alice");
    // Two records of one user, both without a web address, must not count as duplicates of each
    // other.
    Store("Bank", "alice");  // same user, both without a web address
    record_ = Read("Mail", "alice");
    auto* form = Open(WindowManager::kChangeRecord);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Change Password Information");
    // Changing only the case of the service is a change of the record itself, not a duplicate of
    // it.
    Child<QLineEdit>(form, "serviceEntry")->setText("mail");  // only the case changes
    Child<QPlainTextEdit>(form, "notesEntry")->setPlainText("new notes");
    Child<QPushButton>(form, "okButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCompleted));
    EXPECT_TRUE(messages_.Shown().empty());
    // Still two records, because the change rewrote the record in place.
    EXPECT_EQ(Count(), 2);
    const Record stored = Read("mail", "alice");
    EXPECT_EQ(stored.Clipped("P_:Service"), "mail");
    EXPECT_EQ(stored.Text("P_:Notes"), "new notes");
    // A stored change stamps today as the last change date.
    EXPECT_EQ(stored.Number("P_:LastChangeDate"), clock_.Today());
    // A stored change writes the record's name as the user's last name used.
    EXPECT_EQ(StoredUser().Clipped("U_:LastNameUsed"), "alice");
}

// A user's "Show Passwords" preference unmasks both password entries of the form.
TEST_F(UpdatePasswordsTest, ShowPasswordsUnmasksThePasswordEntries) {
    EXPECT_TRUE(HelpPageSays("user_form.html",
                             "the password entries of the password form (also in the Quillock "
                             "Monitor) and of the New Password Account wizard show this user's "
                             "passwords as text instead of hiding them."));
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        // The preference is set on user_ before each opening, and the echo mode is checked right
        // after the form shows.
        user_.SetNumber("U_:ShowPasswords", shown ? 1 : 0);
        auto* form = Open(WindowManager::kInsertRecord);
        ASSERT_NE(form, nullptr);
        for (const char* entry : {"passwordEntry", "confirmPasswordEntry"}) {
            EXPECT_EQ(Child<QLineEdit>(form, entry)->echoMode(),
                      shown ? QLineEdit::Normal : QLineEdit::Password)
                << entry;
        }
        Child<QPushButton>(form, "cancelButton")->click();
        QTRY_COMPARE(response_, int(WindowManager::kRequestCancelled));
    }
}

TEST_F(UpdatePasswordsTest, HideClipboardContentsHidesTheClipboardBox) {
    EXPECT_TRUE(HelpPageSays(
        "options.html", "Hide Clipboard Contents hides the clipboard box of the password form"));
    clipboard_.Copy("copied text");
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        // The setting is changed before each opening, and the box's visibility is checked as the
        // form shows.
        appSettings_.hideClipboard = hidden ? 1 : 0;
        auto* form = Open(WindowManager::kInsertRecord);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(Child<QLineEdit>(form, "clipboardBox")->isVisible(), !hidden);
        Child<QPushButton>(form, "cancelButton")->click();
        QTRY_COMPARE(response_, int(WindowManager::kRequestCancelled));
    }
}

// The interval is the user's own reminder of how long a password should last: it is kept as
// typed and never moves the expiry date, also when the password changes.
TEST_F(UpdatePasswordsTest, TheExpiryIntervalIsKeptAndNeverMovesTheExpiryDate) {
    EXPECT_TRUE(HelpPageSays("password_form.html",
                             "Quillock never moves the Expiry Date by itself, not even when the "
                             "password changes"));
    // The record is stored directly with an expiry date and a 30-day interval, without going
    // through the form.
    const int32_t expiry = DayNumberFromDate({2026, 3, 14});
    Record stored = Store("Mail", "alice");
    stored.SetNumber("P_:ExpiryDate", expiry);
    stored.SetNumber("P_:ExpiryInterval", 30);
    ASSERT_EQ(Passwords().UpdateRecord(stored), CompletionLevel::Benign);

    record_ = Read("Mail", "alice");
    auto* form = Open(WindowManager::kChangeRecord);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Child<QSpinBox>(form, "expiryIntervalSpin")->value(), 30);
    // Both the interval and the password change, the two edits that might otherwise move an
    // expiry.
    Child<QSpinBox>(form, "expiryIntervalSpin")->setValue(90);
    Child<QLineEdit>(form, "passwordEntry")->setText("changed today");
    Child<QLineEdit>(form, "confirmPasswordEntry")->setText("changed today");
    Child<QPushButton>(form, "okButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCompleted));

    const Record changed = Read("Mail", "alice");
    EXPECT_EQ(changed.Number("P_:ExpiryInterval"), 90);
    // The date is exactly the one stored before, despite the new interval and password.
    EXPECT_EQ(changed.Number("P_:ExpiryDate"), expiry);
    EXPECT_EQ(changed.Number("P_:LastChangeDate"), clock_.Today());
}

TEST_F(UpdatePasswordsTest, SelectOpensTheCalendarOnTheExpiryDatesMonth) {
    EXPECT_TRUE(HelpPageSays("select_date.html",
                             "For the expiry date of a record, Select on the password form opens "
                             "it as \"Select Expiry Date\" on the month of the date entered."));
    Record stored = Store("Mail", "alice");
    stored.SetNumber("P_:ExpiryDate", DayNumberFromDate({2026, 3, 14}));
    ASSERT_EQ(Passwords().UpdateRecord(stored), CompletionLevel::Benign);
    record_ = Read("Mail", "alice");
    auto* form = Open(WindowManager::kChangeRecord);
    ASSERT_NE(form, nullptr);
    Child<QPushButton>(form, "expirySelectButton")->click();
    SelectDateWindow* calendar = nullptr;
    // The calendar appears as a child of the form, so the test waits until findChild sees it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (calendar = form->findChild<SelectDateWindow*>()); }));
    EXPECT_EQ(calendar->windowTitle(), "Select Expiry Date");
    // The calendar opens on the month of the stored expiry date.
    EXPECT_EQ(Child<QLabel>(calendar, "monthCaption")->text(), "March 2026");
    Child<QPushButton>(calendar, "cancelButton")->click();
    Child<QPushButton>(form, "cancelButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCancelled));
}

TEST_F(UpdatePasswordsTest, AChangeUnderBlowfishStoresThePasswordEnciphered) {
    // encType 1 in the settings makes the form encipher, so the first OK stores an enciphered
    // record.
    appSettings_.encType = 1;
    auto* form = Open(WindowManager::kInsertRecord);
    ASSERT_NE(form, nullptr);
    FillValid(form);
    Child<QLineEdit>(form, "passwordEntry")->setText("first one");
    Child<QLineEdit>(form, "confirmPasswordEntry")->setText("first one");
    Child<QPushButton>(form, "okButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCompleted));

    record_ = Read("Bank", "bob");
    form = Open(WindowManager::kChangeRecord);
    ASSERT_NE(form, nullptr);
    // The change form shows the password deciphered.
    EXPECT_EQ(Child<QLineEdit>(form, "passwordEntry")->text(), "first one");
    Child<QLineEdit>(form, "passwordEntry")->setText("s3cret! typed");
    Child<QLineEdit>(form, "confirmPasswordEntry")->setText("s3cret! typed");
    Child<QPushButton>(form, "okButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCompleted));

    const Record stored = Read("Bank", "bob");
    std::string typed = "s3cret! typed";
    // The typed text padded with spaces to kCipherFieldSize is how the field would look
    // unenciphered, and the stored field must differ from it.
    typed.resize(kCipherFieldSize, ' ');
    EXPECT_NE(stored.Text("P_:Password"), typed);
    PasswordFields fields;
    const std::string password = stored.Text("P_:Password");
    const std::string confirm = stored.Text("P_:ConfirmPassword");
    // Both stored fields are copied into fixed-size arrays and deciphered with the test key under
    // type 1.
    std::copy_n(password.begin(), kCipherFieldSize, fields.password.begin());
    std::copy_n(confirm.begin(), kCipherFieldSize, fields.confirmPassword.begin());
    ASSERT_TRUE(
        DecryptPassword(kTestCipherKey, 1, fields.password, fields.confirmPassword).Succeeded());
    // Deciphering gives back the typed text, padded with spaces to the field size.
    EXPECT_EQ(std::string(fields.password.begin(), fields.password.end()), typed);
    EXPECT_EQ(std::string(fields.confirmPassword.begin(), fields.confirmPassword.end()), typed);
}

// However the form ends, no copy of a typed password stays in the process's memory once it
// has closed: neither in the entries' UTF-16 nor in UTF-8.
TEST_F(UpdatePasswordsTest, NoCopyOfATypedPasswordStaysInMemoryOnceTheFormHasClosed) {
    if (!kMemoryCanBeSearched) {
        GTEST_SKIP() << "the memory of a process under AddressSanitizer cannot be searched";
    }
    appSettings_.encType = 1;
    std::random_device random;
    for (const char* button : {"okButton", "cancelButton"}) {
        SCOPED_TRACE(button);
        // Made now, so that no copy of it lies in the program's image.
        std::array<char, 24> typed{};
        std::array<char16_t, 24> wide{};
        for (size_t i = 0; i < typed.size(); ++i) {
            typed[i] = char('a' + random() % 26);
            wide[i] = char16_t(typed[i]);
        }
        // The search looks for 24 bytes of UTF-8 and 48 bytes of UTF-16.
        const std::string_view utf8(typed.data(), typed.size());
        const std::string_view utf16(reinterpret_cast<const char*>(wide.data()), sizeof wide);
        auto* form = Open(WindowManager::kInsertRecord);
        ASSERT_NE(form, nullptr);
        Child<QLineEdit>(form, "serviceEntry")->setText(button);
        Child<QLineEdit>(form, "nameEntry")->setText("bob");
        for (const char* name : {"passwordEntry", "confirmPasswordEntry"}) {
            auto* entry = Child<QLineEdit>(form, name);
            entry->setFocus();
            for (const char c : typed) {
                QTest::keyClick(entry, c);
            }
        }
        ASSERT_EQ(CopiesInMemory(utf16), 2);  // the two entries: the search finds what is there
        Child<QPushButton>(form, button)->click();
        QTRY_VERIFY(response_ != 0);
        // The closed form's deletion is deferred, and posting DeferredDelete events now destroys
        // it before memory is searched.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(CopiesInMemory(utf16), 0);
        EXPECT_EQ(CopiesInMemory(utf8), 0);
    }
    // Only OK stored its record, and Cancel added nothing.
    EXPECT_EQ(Count(), 1);
}

// The form enciphers under the cipher the records are under when its record is written: it
// asks inside the write's transaction, where no other program can change the cipher before the
// record is in the file. A new record opened before another program's change takes the new
// cipher; a changed one, deciphered under the old, is refused and left as it is.
TEST_F(UpdatePasswordsTest, TheCipherInUseIsAskedInsideTheWriteAndAChangedRecordIsRefused) {
    // The records start under Blowfish in the store's configuration.
    store_->PutConfigNumber(cph::kBlowfish, "EncType");
    std::vector<int> depths;  // the transaction depth at each question
    // Each time the form asks which cipher is in use, this logs the database's transaction depth
    // and answers with the type currently stored.
    Services().cipherInUse = [&] {
        depths.push_back(Passwords().file().database()->TransactionDepth());
        return int32_t(StoredCipherType(*store_).value());
    };
    // Deciphers only the password field, copying it into the confirmation slot as well. It then
    // trims the trailing space padding, and a failed decipher fails the expectation.
    const auto plain = [&](int32_t encType) {
        const Record stored = Read("Bank", "bob");
        PasswordFields fields;
        const std::string password = stored.Text("P_:Password");
        std::copy_n(password.begin(), kCipherFieldSize, fields.password.begin());
        fields.confirmPassword = fields.password;
        EXPECT_TRUE(
            DecryptPassword(kTestCipherKey, encType, fields.password, fields.confirmPassword)
                .Succeeded());
        std::string text(fields.password.begin(), fields.password.end());
        return text.substr(0, text.find_last_not_of(' ') + 1);
    };

    auto* form = Open(WindowManager::kInsertRecord);
    ASSERT_NE(form, nullptr);
    FillValid(form);
    // The change lands after the form opened and before OK, so only an answer asked during the
    // write can see Triple DES.
    ChangeCipherElsewhere(dictionary_, kTestCipherKey, cph::kBlowfish, cph::kTripleDes);
    Child<QPushButton>(form, "okButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCompleted));
    EXPECT_EQ(plain(cph::kTripleDes), "pa55word");
    // Two questions: one while opening, outside any transaction, and one during the write, inside
    // one.
    ASSERT_EQ(depths.size(), 2u);
    EXPECT_EQ(depths[0], 0);  // opening
    EXPECT_GT(depths[1], 0);  // writing

    record_ = Read("Bank", "bob");
    form = Open(WindowManager::kChangeRecord);
    ASSERT_NE(form, nullptr);
    // The record opens deciphered under Triple DES.
    EXPECT_EQ(Child<QLineEdit>(form, "passwordEntry")->text(), "pa55word");
    // Changed again while this change form is open, so the password it holds was read under the
    // old type.
    ChangeCipherElsewhere(dictionary_, kTestCipherKey, cph::kTripleDes, cph::kRc4);
    Child<QLineEdit>(form, "passwordEntry")->setText("lost");
    Child<QLineEdit>(form, "confirmPasswordEntry")->setText("lost");
    Child<QPushButton>(form, "okButton")->click();
    EXPECT_EQ(LastTitle(), "Error");
    EXPECT_EQ(LastText(),
              "The encryption type was changed by another program while this record was open, "
              "so it cannot be saved.|Cancel, and edit the record again.");
    EXPECT_TRUE(form->isVisible());
    // The refusal is decided by the question asked inside the write. No transaction stays open
    // afterwards, and the stored record still deciphers under RC4 to the old password.
    EXPECT_GT(depths.back(), 0);
    EXPECT_EQ(Passwords().file().database()->TransactionDepth(), 0);
    EXPECT_EQ(plain(cph::kRc4), "pa55word");
    Child<QPushButton>(form, "cancelButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCancelled));
    EXPECT_TRUE(HelpPageSays("password_form.html",
                             "When the encryption type was changed in another program while you "
                             "changed a record, OK refuses to store it, since its password was "
                             "read under the old type: press Cancel and change the record again."));
}

TEST_F(UpdatePasswordsTest, AFailedEncipherWritesNothing) {
    appSettings_.encType = 1;
    FailingCipherLibrary failing("EncryptBuf");
    // The failing library must be in place before Open, because the first Open builds the services
    // bundle from library_.
    library_ = &failing;
    auto* form = Open(WindowManager::kInsertRecord);
    ASSERT_NE(form, nullptr);
    FillValid(form);
    Child<QPushButton>(form, "okButton")->click();
    EXPECT_EQ(LastTitle(), "Error");
    // Only the prefix is fixed, and the rest of the text comes from the failing library.
    EXPECT_TRUE(LastText().startsWith("Encryption failed: ")) << LastText().toStdString();
    EXPECT_TRUE(form->isVisible());
    // Nothing is stored and the typed password is kept, so the user can retry or cancel.
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Child<QLineEdit>(form, "passwordEntry")->text(), "pa55word");
    Child<QPushButton>(form, "cancelButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCancelled));
}

TEST_F(UpdatePasswordsTest, WatchedRecordsTellTheQueueAndADeletedOneLeavesItAtOnce) {
    // The queue reads watched records straight from the Passwords file and deciphers nothing. It
    // reaches the form's services through queues_, set before the first Open.
    FileWatchedRecords watched(Passwords());
    NoDecipher decipher;
    SendQueues queues(clock_, SendConfig{}, decipher, watched);
    queues_ = &queues;
    Store("Mail", "alice", true);
    // One monitored record, noted as opened and processed, puts one entry on the queue.
    queues.NoteUserOpened("alice");
    queues.MonitorProcessQueue();
    ASSERT_EQ(queues.Entries().size(), 1u);

    // Turning Monitor off still tells the queue that alice's watched records changed.
    record_ = Read("Mail", "alice");
    auto* form = Open(WindowManager::kChangeRecord);
    ASSERT_NE(form, nullptr);
    Child<QCheckBox>(form, "monitorCheck")->setChecked(false);
    Child<QPushButton>(form, "okButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCompleted));
    ASSERT_EQ(queues.Users().size(), 1u);
    // After the change the test expects the user's status 'C'. The next pass drops the entry,
    // because the record is no longer watched.
    EXPECT_EQ(queues.Users()[0].status, 'C');
    queues.MonitorProcessQueue();
    EXPECT_TRUE(queues.Entries().empty());

    Store("Bank", "alice", true);
    // Noted by hand, because the record was stored directly and not through the form.
    queues.NoteUserChanged("alice");
    queues.MonitorProcessQueue();
    ASSERT_EQ(queues.Entries().size(), 1u);
    record_ = Read("Bank", "alice");
    EXPECT_EQ(Open(WindowManager::kDeleteRecord), nullptr);  // answered No: kept
    QTRY_COMPARE(response_, int(WindowManager::kRequestCancelled));
    // Both records remain after the refused delete.
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(LastTitle(), "Confirm Delete");

    // Yes answers the next confirmation, so this delete goes through.
    messages_.Answer(MessageButton::Yes);
    EXPECT_EQ(Open(WindowManager::kDeleteRecord), nullptr);
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(queues.Entries().empty());  // before any event is handled
    // The completed response arrives only through the event loop.
    QTRY_COMPARE(response_, int(WindowManager::kRequestCompleted));
}

TEST_F(UpdatePasswordsTest, AddToDefaultsTellsAFoundScriptAndStoresANewOne) {
    auto* form = Open(WindowManager::kInsertRecord);  // seeds the defaults
    ASSERT_NE(form, nullptr);
    Child<QPushButton>(form, "cancelButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCancelled));

    form = Open(WindowManager::kInsertRecord);
    ASSERT_NE(form, nullptr);
    auto* combo = Child<QComboBox>(form, "pasteCombo");
    // A script already among the seeded defaults is reported as found, without asking to add it.
    combo->setEditText("[Name][Tab]");
    Child<QPushButton>(form, "addDefaultsButton")->click();
    EXPECT_EQ(LastTitle(), "Add to Defaults");
    EXPECT_EQ(LastText(), "This text is already in the list of defaults.");

    combo->setEditText("[URL][Enter][Name]");
    // Yes confirms storing the new script, after which it is listed and the file holds nine rows.
    messages_.Answer(MessageButton::Yes);
    Child<QPushButton>(form, "addDefaultsButton")->click();
    EXPECT_EQ(LastText(), "Add current \"Send Text\" contents to list of defaults?");
    EXPECT_TRUE(form->ScriptList().contains("[URL][Enter][Name]"));
    int64_t scripts = 0;
    ASSERT_TRUE(Access(DataFileId::ScriptPaste).file().Count(scripts));
    EXPECT_EQ(scripts, 9);

    // An empty text disables the button.
    combo->setEditText("");
    EXPECT_FALSE(Child<QPushButton>(form, "addDefaultsButton")->isEnabled());
    Child<QPushButton>(form, "cancelButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCancelled));
}

TEST_F(UpdatePasswordsTest, EncryptAndSaveToDiskKeepAThreeMebibyteFileWhole) {
    const std::filesystem::path source = Folder() / "statement.pdf";
    // 3 × 1024 × 1024 = 3,145,728 bytes from a Mersenne Twister seeded with 7, so every run writes
    // the same file.
    std::string bytes(3 * 1024 * 1024, '\0');
    std::mt19937 random(7);
    for (char& b : bytes) {
        b = static_cast<char>(random());
    }
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the form reads it.
    std::ofstream(source, std::ios::binary) << bytes;

    auto* form = Open(WindowManager::kInsertRecord);
    ASSERT_NE(form, nullptr);
    // Save to disk before any file is stored only reports that there is none.
    Child<QPushButton>(form, "saveToDiskButton")->click();
    EXPECT_EQ(LastText(), "No file is stored with this entry.");
    FillValid(form);
    messages_.AnswerFile(QString::fromStdString(source.string()));
    Child<QPushButton>(form, "encryptButton")->click();
    EXPECT_EQ(LastTitle(), "Complete");
    EXPECT_EQ(LastText().toStdString(), source.string() + " read successfully.");
    Child<QPushButton>(form, "okButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCompleted));

    record_ = Read("Bank", "bob");
    int64_t size = 0;
    // The stored blob holds exactly the source's 3,145,728 bytes.
    ASSERT_TRUE(Passwords().file().BlobSize(record_, "P_:EncryptedFile", size));
    EXPECT_EQ(size, int64_t(bytes.size()));
    form = Open(WindowManager::kChangeRecord);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Child<QLineEdit>(form, "encryptedFilenameEntry")->text().toStdString(),
              source.string());
    const std::filesystem::path target = Folder() / "copy.pdf";
    messages_.AnswerFile(QString::fromStdString(target.string()));
    Child<QPushButton>(form, "saveToDiskButton")->click();
    EXPECT_EQ(LastText().toStdString(), target.string() + " written successfully.");
    std::ifstream in(target, std::ios::binary);
    const std::string copy((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing both 3 MiB strings.
    EXPECT_TRUE(copy == bytes);

    // A file that cannot be read is told and changes nothing.
    messages_.AnswerFile(QString::fromStdString((Folder() / "missing.bin").string()));
    // Reading the missing file fails, and Cancel then leaves the stored blob at its old size.
    Child<QPushButton>(form, "encryptButton")->click();
    EXPECT_EQ(LastTitle(), "Error");
    EXPECT_TRUE(LastText().startsWith("Unable to read file.  "));
    Child<QPushButton>(form, "cancelButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCancelled));
    ASSERT_TRUE(Passwords().file().BlobSize(record_, "P_:EncryptedFile", size));
    EXPECT_EQ(size, int64_t(bytes.size()));
    EXPECT_TRUE(HelpPageSays("password_form.html",
                             "File: a file kept whole inside the record in encrypted form, "
                             "whatever its size"));
}

}  // namespace
}  // namespace ql::testing
