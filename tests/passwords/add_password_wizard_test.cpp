/*
 * Tests for the New Password Account wizard. Each test opens it from a shown caller widget for
 * alice, drives it by finding controls by object name, clicking and typing, and then reads what
 * reached the passwords file. The Wizard fixture sets up in a fixed order: SetUp starts the
 * application, adds alice, loads her stored user record and holds the passwords file open. Start
 * then builds the form services from the fixture's members and opens the wizard. TearDown closes
 * any wizard and lets events run before it releases the services and the caller, and only then
 * tears down the browse fixture. The last test instead opens the wizard through a browse's own
 * button.
 */
#include "passwords/add_password_wizard.h"

#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>

#include "browse_fixture.h"
#include "core/cipher/failing_cipher_library.h"
#include "help/help_books.h"
#include "passwords/form/generate_password.h"
#include "passwords/program_names.h"
#include "passwords/send/send_text.h"
#include "support/cipher_change.h"
#include "support/help_page.h"
#include "support/help_shown.h"
#include "support/typed_record.h"
#include "support/wide_characters.h"

namespace ql::testing {
namespace {

using Page = AddPasswordWizard::Page;

// The wizard run straight from a caller window for alice, over the browse fixture's
// application (real data files, Blowfish field cipher, fake desktop and clipboard).
class Wizard : public BrowseFixture {
  protected:
    // The application must be running before alice can be added and her record fetched; every
    // wizard below runs for this fetched record.
    void SetUp() override {
        BrowseFixture::SetUp();
        StartApplication();
        AddUser("alice");
        FileManager& users = Access(DataFileId::Users);
        user_.SetText("U_:Name", "alice");
        // The name is set before the fetch because the lookup is by the key named "U_:KEYNAME";
        // any result but Benign ends the test here.
        ASSERT_EQ(users.FetchSilently("U_:KEYNAME", user_), CompletionLevel::Benign);
        // Held open as the browse holds it, so the test can read what was stored.
        ASSERT_EQ(Access(DataFileId::Passwords).EnsureFileOpen(), CompletionLevel::Benign);
        // The caller is the parent handed to ql::AddPassword; it is released in TearDown only
        // after the services.
        caller_ = std::make_unique<QWidget>();
        caller_->show();
    }
    // Closing the wizard before the fixture goes keeps a live window from outliving the data and
    // desktop it was built on.
    void TearDown() override {
        if (wizard_) {
            wizard_->close();
        }
        // The predicate is never true, so this only runs the event loop for 20 ms, letting the
        // close and any deferred deletion finish.
        WaitUntil([] { return false; }, 20);
        // The services were built from the fixture's dictionary, clock, desktop and clipboard, so
        // they are dropped before BrowseFixture::TearDown.
        services_.reset();
        caller_.reset();
        BrowseFixture::TearDown();
    }

    // A null library leaves the cipher choice to the services; tests pass a FailingCipherLibrary
    // to make one step fail. The queues pointer is what lets a finished wizard add its watched
    // record to the monitor queue.
    AddPasswordWizard* Start(CipherLibrary* library = nullptr) {
        services_ =
            std::make_unique<PasswordFormServices>(PasswordFormServices{dictionary_,
                                                                        clock_,
                                                                        desktop_,
                                                                        clipboard_,
                                                                        app_->settingsStore(),
                                                                        app_->settings(),
                                                                        app_->CipherKey(),
                                                                        &app_->queues(),
                                                                        library,
                                                                        app_->words(),
                                                                        {}});
        // Reset so a check of response_ reads only this wizard's answer; 0 means no answer yet.
        response_ = 0;
        // The window getter asks the engine each time it is called, so windows clicked with
        // ClickOn after Start are still seen.
        wizard_ = ql::AddPassword(
            caller_.get(),
            {*services_, launcher_, [this] { return app_->engine().LastForeignWindow(); }}, user_,
            [this](int response) { response_ = response; });
        // A failed wait is reported, but the pointer is still returned, so the caller's next step
        // shows the failure.
        EXPECT_TRUE(WaitUntil([&] { return wizard_ && wizard_->isVisible(); }));
        return wizard_;
    }

    // Looks up a child by object name; a missing control is recorded as a failure at the name
    // asked for.
    template <class T = QWidget>
    T* Find(const char* name) {
        T* control = wizard_->findChild<T*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // The enabled check matters because QAbstractButton::click does nothing on a disabled button,
    // which would let a step be silently skipped.
    void Click(const char* name) {
        auto* button = Find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
        // A short wait lets queued work from the click, such as a page change, run before the next
        // check.
        QTest::qWait(5);
    }
    // The user clicks another window, and the frame's tick notes it.
    void ClickOn(WindowHandle window) {
        // The desktop focus alone is not seen by the program; noting it on the engine stands in
        // for the frame's tick.
        desktop_.Focus(window);
        app_->engine().NoteForegroundWindow();
    }
    // setText puts the text in directly, so it does not go through key input the way
    // TypeCharacters does in the width test.
    void Type(const char* entry, const QString& text) { Find<QLineEdit>(entry)->setText(text); }
    // findText gives -1 when the item is absent, and setCurrentIndex(-1) leaves nothing chosen;
    // with "" either an empty item or nothing is chosen, so the modifier ends up blank both ways.
    void Choose(const char* combo, const QString& item) {
        auto* box = Find<QComboBox>(combo);
        box->setCurrentIndex(box->findText(item));
    }
    // Waits up to 2000 ms for the QPointer to clear, meaning the wizard was deleted; callers
    // assert on wizard_ themselves.
    void Finish() {
        Click("finishButton");
        WaitUntil([&] { return !wizard_; }, 2000);
    }

    // Steps with Next to the last page; the pages shown on the way.
    std::vector<int> StepToEnd() {
        std::vector<int> pages{wizard_->CurrentPage()};
        while (Find<QPushButton>("nextButton")->isEnabled()) {
            Click("nextButton");
            pages.push_back(wizard_->CurrentPage());
        }
        return pages;
    }

    // Counts rows of the whole passwords file, all users included, so a record added beforehand
    // for the same user counts too.
    int StoredCount() {
        std::vector<Record> rows;
        View view(Access(DataFileId::Passwords).file());
        EXPECT_TRUE(view.First(1000, rows));
        return int(rows.size());
    }

    std::unique_ptr<QWidget> caller_;
    // Holds alice's user record under the users schema; tests may change fields in it before
    // Start, as the Show Passwords test does.
    Record user_{UsersSchema()};
    std::unique_ptr<PasswordFormServices> services_;
    // A QPointer clears itself when the wizard is deleted, which is how the tests tell that the
    // wizard has closed.
    QPointer<AddPasswordWizard> wizard_;
    int response_ = 0;
};

// Each kind is checked for its page order, button states, help text and the monitor values it
// stores.
TEST_F(Wizard, EachAccountKindStepsThroughItsPagesWithTheButtonsOfEachStep) {
    struct Case {
        const char* radio;
        const char* title;
        std::vector<int> pages;
        // Only the automatic-send kind stores Monitor 1 and 3 seconds to wait; the other kinds
        // store 0 and 1.
        int monitor;
        int secondsToWait;
    };
    const Case cases[] = {
        {"kindManualSend",
         "New Password Account - Store/Manual Send",
         {Page::kIntroduction, Page::kDescription, Page::kPassword, Page::kUrl, Page::kTarget,
          Page::kInteraction, Page::kSend},
         0,
         1},
        {"kindAutomaticSend",
         "New Password Account - Store/Automatic Send",
         {Page::kIntroduction, Page::kDescription, Page::kPassword, Page::kUrl, Page::kTarget,
          Page::kInteraction, Page::kSend},
         1,
         3},
        {"kindStorePassword",
         "New Password Account - Store Password",
         {Page::kIntroduction, Page::kDescription, Page::kPassword, Page::kUrl, Page::kOther},
         0,
         1},
        {"kindStoreGeneral",
         "New Password Account - Store General",
         {Page::kIntroduction, Page::kDescription, Page::kOther},
         0,
         1},
    };
    // Each case opens a fresh wizard; the one before was finished and deleted at the end of the
    // last pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        Start();
        EXPECT_EQ(wizard_->windowTitle(), "New Password Account");
        EXPECT_EQ(wizard_->CurrentPage(), Page::kIntroduction);
        Click(c.radio);
        EXPECT_EQ(wizard_->windowTitle(), c.title);

        auto* back = Find<QPushButton>("backButton");
        auto* next = Find<QPushButton>("nextButton");
        auto* finish = Find<QPushButton>("finishButton");
        // Forward: Back off only on the first page, Next off and Finish the default only on
        // the last; Finish may be pressed throughout.
        std::vector<int> visited{wizard_->CurrentPage()};
        // first and last come from the step count against the case's pages; for Store General's
        // three pages, step 0 has Back off and Next on, and step 2 has Next off and Finish as the
        // default, and the loop stops there without clicking.
        for (size_t step = 0;; ++step) {
            const bool first = step == 0;
            const bool last = step + 1 == c.pages.size();
            EXPECT_EQ(back->isEnabled(), !first) << step;
            EXPECT_EQ(next->isEnabled(), !last) << step;
            EXPECT_EQ(finish->isDefault(), last) << step;
            EXPECT_EQ(next->isDefault(), !last) << step;
            // Finish stays enabled on every page, not only the last.
            EXPECT_TRUE(finish->isEnabled());
            if (last) {
                break;
            }
            Click("nextButton");
            visited.push_back(wizard_->CurrentPage());
        }
        EXPECT_EQ(visited, c.pages);
        // The help names the kind as the wizard offers it, with the pages it shows.
        const auto* sheet = Find<QTabWidget>("sheet");
        // The expected help text quotes the radio's own label, so it follows whatever wording the
        // wizard shows.
        QString said = "\"" + Find<QRadioButton>(c.radio)->text() + "\": pages ";
        // The introduction, visited[0], is left out, and the tab titles are joined with ", " and a
        // final " and "; with three later pages titled A, B and C this gives "pages A, B and C",
        // and with two it gives "pages A and B".
        for (size_t i = 1; i < visited.size(); ++i) {
            said += (i == 1                    ? ""
                     : i + 1 == visited.size() ? " and "
                                               : ", ") +
                    sheet->tabText(visited[i]);
        }
        EXPECT_TRUE(HelpPageSays("add_password_wizard.html", said));
        // And back again over the same pages.
        std::vector<int> backwards{wizard_->CurrentPage()};
        // Collected backwards from the last page and then reversed, so the result can be compared
        // with the forward list.
        while (back->isEnabled()) {
            Click("backButton");
            backwards.push_back(wizard_->CurrentPage());
        }
        std::reverse(backwards.begin(), backwards.end());
        EXPECT_EQ(backwards, c.pages);

        // The radio's name serves as the description, so each case's record can be found by it
        // alone.
        Type("serviceEntry", QString::fromLatin1(c.radio));
        Finish();
        ASSERT_FALSE(wizard_);
        EXPECT_EQ(response_, WindowManager::kRequestCompleted);
        // Stored finds the record by user and description, and the numbers read back are the ones
        // the kind set.
        const std::optional<Record> stored = Stored("alice", c.radio);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->Number("P_:Monitor"), c.monitor);
        EXPECT_EQ(stored->Number("P_:SecondsToWait"), c.secondsToWait);
    }
}

// A description of blanks alone counts as missing, and Finish returns to the page that asks for
// it.
TEST_F(Wizard, ABlankDescriptionStopsFinishWithItsMessageOnTheDescriptionPage) {
    Start();
    Click("nextButton");
    Click("nextButton");
    ASSERT_EQ(wizard_->CurrentPage(), Page::kPassword);
    Type("passwordEntry", "secret");
    // Three spaces and nothing else are treated the same as an empty description.
    Type("serviceEntry", "   ");
    Click("finishButton");

    ASSERT_TRUE(wizard_);
    ASSERT_FALSE(messages_.Shown().empty());
    const MessageRequest& shown = messages_.Shown().back().request;
    EXPECT_EQ(shown.title, "Missing Information");
    EXPECT_EQ(shown.text, "\"Description of password entry\" must be entered.");
    EXPECT_EQ(shown.icon, MessageIcon::Exclamation);
    EXPECT_EQ(wizard_->CurrentPage(), Page::kDescription);
    // Nothing is written while a required field is missing.
    EXPECT_EQ(StoredCount(), 0);
    // The steps go on from the page shown, and what was typed is kept.
    Click("nextButton");
    EXPECT_EQ(wizard_->CurrentPage(), Page::kPassword);
    EXPECT_EQ(Find<QLineEdit>("passwordEntry")->text(), "secret");

    Type("serviceEntry", "Bank");
    Finish();
    EXPECT_EQ(response_, WindowManager::kRequestCompleted);
    EXPECT_EQ(PlainPassword(*Stored("alice", "Bank")), "secret");
}

// Finish pressed from the introduction both jumps to the description page and gives keyboard focus
// to its entry.
TEST_F(Wizard, FinishOnTheFirstPageTakesTheFocusToTheMissingDescription) {
    Start();
    wizard_->activateWindow();
    // The window must be active before focus is checked, or QApplication::focusWidget cannot be
    // expected to report the entry.
    ASSERT_TRUE(QTest::qWaitForWindowActive(wizard_));
    ASSERT_EQ(wizard_->CurrentPage(), Page::kIntroduction);
    // Focus starts on the Finish button, so a move of focus to the entry can be seen afterwards.
    Find<QPushButton>("finishButton")->setFocus();
    Click("finishButton");

    ASSERT_TRUE(wizard_);
    ASSERT_FALSE(messages_.Shown().empty());
    EXPECT_EQ(messages_.Shown().back().request.title, "Missing Information");
    EXPECT_EQ(wizard_->CurrentPage(), Page::kDescription);
    auto* description = Find<QLineEdit>("serviceEntry");
    ASSERT_EQ(QApplication::focusWidget(), description);
    // What the user types next is the description, and a blank presses nothing.
    QTest::keyClicks(QApplication::focusWidget(), "My Bank");
    EXPECT_EQ(description->text(), "My Bank");
    EXPECT_EQ(wizard_->CurrentPage(), Page::kDescription);
}

TEST_F(Wizard, ACompletedWizardStoresTheUsersRecordWithTheTargetAndScriptAsChosen) {
    // The bank window and its one child control are what the target and contents pages should
    // offer; Terminal is added but never clicked.
    const WindowHandle bank = desktop_.AddWindow("Online Banking - Login");
    desktop_.AddChild(bank, "Customer number");
    desktop_.AddWindow("Terminal");
    ClickOn(bank);
    // alice's browse is open, so her watched records are in the queue.
    app_->queues().NoteUserOpened("alice");
    app_->queues().MonitorProcessQueue();
    ASSERT_TRUE(app_->queues().Empty());
    Start();
    Click("kindAutomaticSend");
    Click("nextButton");
    Type("serviceEntry", "Bank");
    Click("nextButton");
    Type("nameEntry", "jsmith");
    // A space, a semicolon and "$(" are in the password to check that it is stored exactly as
    // typed.
    Type("passwordEntry", "p4ss w0rd;$(x)");
    Click("nextButton");
    Type("urlEntry", "https://bank.example/login");
    Click("nextButton");

    // The window last clicked is offered as the target.
    ASSERT_EQ(wizard_->CurrentPage(), Page::kTarget);
    EXPECT_EQ(Find<QLabel>("targetLabel")->text(), "Target:  Online Banking - Login");
    Click("nextButton");
    auto* title = Find<QComboBox>("windowTitleCombo");
    EXPECT_EQ(title->currentText(), "Online Banking - Login");
    EXPECT_TRUE(Find("windowContentsCombo")->isVisibleTo(wizard_));
    // Setting the edit text and then emitting editingFinished stands in for the user leaving the
    // field, which makes the wizard read the contents of windows matching "*Banking*".
    title->setEditText("*Banking*");
    emit title->lineEdit()->editingFinished();
    auto* contents = Find<QComboBox>("windowContentsCombo");
    // The bank window's child is found through the pattern and is listed first.
    EXPECT_EQ(contents->findText("Customer number"), 0);
    contents->setEditText("Customer number");
    Click("nextButton");

    // "Other" keeps the preset script and lets keys and presets be appended.
    ASSERT_EQ(wizard_->CurrentPage(), Page::kSend);
    auto* paste = Find<QLineEdit>("pasteEntry");
    // The preset script shows but cannot be edited until "Other" is chosen.
    EXPECT_EQ(paste->text(), "[password][enter]");
    EXPECT_FALSE(paste->isEnabled());
    EXPECT_FALSE(Find("appendKeyGroup")->isVisibleTo(wizard_));
    // A preset choice replaces the whole script.
    Click("sendNameAndPassword");
    EXPECT_EQ(paste->text(), "[name][tab][password][enter]");
    // "Other" keeps the script as it stands and only enables editing and appending.
    Click("sendOther");
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_TRUE(Find("appendKeyGroup")->isVisibleTo(wizard_));
    EXPECT_TRUE(Find("appendPresetGroup")->isVisibleTo(wizard_));
    // A key with a modifier is appended as [Ctrl-c], a key with a blank modifier as [TAB], and a
    // preset as [NAME].
    Choose("modifierCombo", "Ctrl");
    Choose("keyCombo", "c");
    Click("appendKeyButton");
    Choose("modifierCombo", "");
    Choose("keyCombo", "TAB");
    Click("appendKeyButton");
    Choose("presetCombo", "NAME");
    Click("appendPresetButton");
    EXPECT_EQ(paste->text(), "[name][tab][password][enter][Ctrl-c][TAB][NAME]");
    Finish();

    ASSERT_FALSE(wizard_);
    EXPECT_EQ(response_, WindowManager::kRequestCompleted);
    ASSERT_EQ(StoredCount(), 1);
    const std::optional<Record> stored = Stored("alice", "Bank");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->Clipped("P_:Name"), "jsmith");
    EXPECT_EQ(PlainPassword(*stored), "p4ss w0rd;$(x)");
    // The raw field must not hold the typed text, which shows that the password was enciphered
    // before it was stored.
    EXPECT_EQ(stored->Text("P_:Password").find("p4ss"), std::string::npos);
    EXPECT_EQ(stored->Clipped("P_:URL"), "https://bank.example/login");
    EXPECT_EQ(stored->Clipped("P_:WindowTitleToLocate"), "*Banking*");
    EXPECT_EQ(stored->Clipped("P_:WindowContents"), "Customer number");
    EXPECT_EQ(stored->Clipped("P_:Paste"), "[name][tab][password][enter][Ctrl-c][TAB][NAME]");
    EXPECT_EQ(stored->Number("P_:Monitor"), 1);
    EXPECT_EQ(stored->Number("P_:SecondsToWait"), 3);
    // Both stamps come from the fixture's clock at the moment the record is written.
    EXPECT_EQ(stored->Number("P_:LastChangeDate"), clock_.Today());
    EXPECT_EQ(stored->Number("P_:LastChangeTime"), clock_.Hundredths());

    // The new watched record is watched from now on, as the form's are.
    app_->queues().MonitorProcessQueue();
    ASSERT_EQ(app_->queues().Entries().size(), 1u);
    EXPECT_EQ(app_->queues().Entries().front().windowTitle, "*Banking*");
}

// A letter of another alphabet takes two to four of a field's bytes: each entry of the wizard
// stops taking letters at the last one its field keeps whole, and the record holds what the
// entries showed.
TEST_F(Wizard, EachEntryTakesWhatItsFieldStoresWholeInAnyAlphabet) {
    // A foreground window is noted first, so the target and interaction pages have a window to
    // offer.
    ClickOn(desktop_.AddWindow("Online Banking - Login"));
    for (const WideCharacter& c : WideCharacters()) {
        SCOPED_TRACE(::testing::Message() << c.bytes << "-byte letters");
        // Each field is filled with Filling(width) and then two more letters are typed; the entry
        // must still show only the filling, so both extra letters are refused.
        const auto type = [&](QLineEdit* entry, int width) {
            entry->clear();
            TypeCharacters(entry, c.Filling(width) + c.letter + c.letter);
            EXPECT_EQ(entry->text(), c.Filling(width)) << entry->objectName().toStdString();
        };
        Start();
        Click("kindAutomaticSend");
        Click("nextButton");
        // The widths used are 128 for description, name and password, 255 for URL and paste, 100
        // for the title and 40 for the contents.
        type(Find<QLineEdit>("serviceEntry"), 128);
        Click("nextButton");
        type(Find<QLineEdit>("nameEntry"), 128);
        type(Find<QLineEdit>("passwordEntry"), 128);
        Click("nextButton");
        type(Find<QLineEdit>("urlEntry"), 255);
        Click("nextButton");
        Click("nextButton");
        type(Find<QComboBox>("windowTitleCombo")->lineEdit(), 100);
        type(Find<QComboBox>("windowContentsCombo")->lineEdit(), 40);
        Click("nextButton");
        Click("sendOther");
        type(Find<QLineEdit>("pasteEntry"), 255);
        // An appended key that no longer fits is refused whole.
        Choose("keyCombo", "DELETE");
        Click("appendKeyButton");
        EXPECT_EQ(Find<QLineEdit>("pasteEntry")->text(), c.Filling(255));
        Finish();

        // The description filled to 128 is also the key the record is found by.
        const std::optional<Record> stored = Stored("alice", c.Filling(128).toStdString());
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(QString::fromStdString(stored->Clipped("P_:Name")), c.Filling(128));
        EXPECT_EQ(QString::fromStdString(PlainPassword(*stored)), c.Filling(128));
        EXPECT_EQ(QString::fromStdString(stored->Clipped("P_:URL")), c.Filling(255));
        EXPECT_EQ(QString::fromStdString(stored->Clipped("P_:WindowTitleToLocate")),
                  c.Filling(100));
        EXPECT_EQ(QString::fromStdString(stored->Clipped("P_:WindowContents")), c.Filling(40));
        EXPECT_EQ(QString::fromStdString(stored->Clipped("P_:Paste")), c.Filling(255));
    }
}

// The window last clicked, with a title longer than the field, is offered as a pattern of its
// longest start that fits, which still finds it.
TEST_F(Wizard, ALongTitleOfTheWindowLastClickedIsOfferedAsAPatternThatFindsIt) {
    // 150 letters plus " - Editor" is longer than the 100 the title field keeps.
    const std::string title = std::string(150, 'x') + " - Editor";
    ClickOn(desktop_.AddWindow(title));
    Start();
    // Four Nexts from the introduction reach the target page with the kind the wizard opens with.
    for (int i = 0; i < 4; ++i) {
        Click("nextButton");
    }
    EXPECT_EQ(Find<QLabel>("targetLabel")->text(), QString::fromStdString("Target:  " + title));
    Click("nextButton");
    const QString offered = Find<QComboBox>("windowTitleCombo")->currentText();
    // 99 letters and a closing "*" make 100 characters, the most the field holds, and the star
    // lets the pattern still reach the rest of the title.
    EXPECT_EQ(offered, QString(99, 'x') + "*");
    EXPECT_TRUE(TitleMatches(offered.toStdString(), title));
}

// A preset the send script does not fill would be typed into the target as it is written.
TEST_F(Wizard, EveryPresetOfferedIsFilledInBySendingAndNoneIsTypedAsWritten) {
    // The presets are read from the combo of the automatic-send kind, and each one is expanded on
    // its own.
    Start();
    Click("kindAutomaticSend");
    auto* presets = Find<QComboBox>("presetCombo");
    ASSERT_GT(presets->count(), 0);
    // Every text field is given a value, so a preset that is filled cannot come out equal to its
    // own token.
    SendRecord record;
    record.service = "Bank";
    record.name = "jsmith";
    record.url = "https://bank.example";
    record.notes = "note";
    record.moreNotes = "more";
    for (int i = 0; i < presets->count(); ++i) {
        const std::string token = "[" + presets->itemText(i).toStdString() + "]";
        const SendText sent = ExpandSendTokens(token, record);
        // The token is decoded to UTF-32 so that it compares like for like with the characters the
        // expansion gives.
        EXPECT_NE(std::u32string(sent.chars()), DecodeUtf8(token)) << token;
    }
}

// No window was clicked before Start, so the title starts blank and is taken only when its combo
// is entered.
TEST_F(Wizard, ABlankTitleTakesTheLastWindowClickedWhenItsComboIsSelected) {
    Start();
    for (int i = 0; i < 5; ++i) {
        Click("nextButton");
    }
    ASSERT_EQ(wizard_->CurrentPage(), Page::kInteraction);
    auto* title = Find<QComboBox>("windowTitleCombo");
    // An empty title here is the precondition for the window clicked later being taken.
    ASSERT_TRUE(title->currentText().isEmpty());
    const WindowHandle editor = desktop_.AddWindow("notes.txt - Editor");
    desktop_.AddChild(editor, "Document");
    ClickOn(editor);
    // A FocusIn event sent straight to the combo stands in for the user selecting it, with no real
    // focus change needed.
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(title, &focus);
    EXPECT_EQ(title->currentText(), "notes.txt - Editor");
    EXPECT_GE(title->findText("notes.txt - Editor"), 0);
    // The clicked window's child is offered as the first contents item along with its title.
    EXPECT_EQ(Find<QComboBox>("windowContentsCombo")->findText("Document"), 0);

    // A title already there stays.
    title->setEditText("Mail*");
    ClickOn(desktop_.AddWindow("Terminal"));
    QApplication::sendEvent(title, &focus);
    EXPECT_EQ(title->currentText(), "Mail*");
}

// The wizard is itself the foreground window whenever the user comes back to it: neither it,
// nor a password list, nor the monitor's window is ever offered as the target, and going Back
// and Next again keeps the application the user clicked.
TEST_F(Wizard, TheProgramsOwnWindowsAreNeverOfferedAsTheTarget) {
    const WindowHandle mail = desktop_.AddWindow("Inbox - Mail");
    // The list and wizard windows are given this test process's id below, which marks them as the
    // program's own.
    const WindowHandle list = desktop_.AddWindow("Passwords - alice", "Unnamed");
    const WindowHandle wizard = desktop_.AddWindow("New Password Account", "Unnamed");
    for (const WindowHandle own : {list, wizard}) {
        desktop_.SetProcessId(own, static_cast<uint32_t>(getpid()));
    }
    // The monitor's window is added under kMonitorName and is not given this process's id.
    const WindowHandle monitor = desktop_.AddWindow("Quillock Monitor", kMonitorName);
    Start();
    // Only the program's own windows have been clicked so far, so no target is offered and the
    // label stays empty.
    ClickOn(list);
    ClickOn(wizard);
    for (int i = 0; i < 4; ++i) {
        Click("nextButton");
    }
    ASSERT_EQ(wizard_->CurrentPage(), Page::kTarget);
    EXPECT_EQ(Find<QLabel>("targetLabel")->text(), "Target:  ");

    ClickOn(mail);
    ClickOn(wizard);
    // Going Back and then Next reads the last window clicked again; mail was clicked before the
    // wizard, so it becomes the target.
    Click("backButton");
    Click("nextButton");
    EXPECT_EQ(Find<QLabel>("targetLabel")->text(), "Target:  Inbox - Mail");
    // A click on the monitor's window does not replace mail as the target.
    ClickOn(monitor);
    ClickOn(wizard);
    Click("backButton");
    Click("nextButton");
    EXPECT_EQ(Find<QLabel>("targetLabel")->text(), "Target:  Inbox - Mail");
    Click("nextButton");
    auto* title = Find<QComboBox>("windowTitleCombo");
    EXPECT_EQ(title->currentText(), "Inbox - Mail");
    // The title list offers only mail, none of the skipped windows.
    QStringList offered;
    for (int i = 0; i < title->count(); ++i) {
        offered << title->itemText(i);
    }
    EXPECT_EQ(offered, QStringList{"Inbox - Mail"});
    EXPECT_TRUE(HelpPageSays("add_password_wizard.html",
                             "Quillock's own windows (and the monitor's) are never taken or "
                             "offered."));
}

TEST_F(Wizard, TheWindowTextQuestionIsHiddenForBlankAndBrowserTitles) {
    // Each pair gives a title and whether the window-text question shows for it; the two browser
    // titles and the blank title hide it.
    const std::pair<const char*, bool> cases[] = {
        {"Bank - Internet Explorer", false},
        {"netscape: home", false},
        {"", false},
        {"Online Banking", true},
    };
    Start();
    for (int i = 0; i < 5; ++i) {
        Click("nextButton");
    }
    ASSERT_EQ(wizard_->CurrentPage(), Page::kInteraction);
    auto* title = Find<QComboBox>("windowTitleCombo");
    // The same combo is reused for each case, with editingFinished emitted so the wizard reacts as
    // if the user had left the field.
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text);
        title->setEditText(QString::fromLatin1(text));
        emit title->lineEdit()->editingFinished();
        EXPECT_EQ(Find("windowContentsPrompt")->isVisibleTo(wizard_), shown);
        EXPECT_EQ(Find("windowContentsCombo")->isVisibleTo(wizard_), shown);
    }
}

TEST_F(Wizard, TheWebAddressIsTakenOutOfABrowserWindowElseOutOfTheClipboard) {
    // A case gives clipboard text, an optional window title and the address the URL entry should
    // start with.
    const struct {
        const char* clipboard;
        const char* window;
        const char* url;
    } cases[] = {
        {"   www.example.com/sign-in", nullptr, "www.example.com/sign-in"},
        {"Sign in - https://mail.example.com/login", nullptr, "https://mail.example.com/login"},
        {"no address here", nullptr, ""},
        {"www.example.com", "Sign in - https://mail.example.com/login",
         "https://mail.example.com/login"},
        // The address ends at the first blank: the words after it are no part of it.
        {"", "Sign in - https://mail.example.com - Browser", "https://mail.example.com"},
        {"see www.example.com/a b c", nullptr, "www.example.com/a"},
        {"\"https://shop.example/cart\" (copied)", nullptr, "https://shop.example/cart"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clipboard);
        // The desktop is made fresh for each case, so windows added by an earlier case are not
        // there.
        desktop_ = FakeDesktop();
        // Clipboard and window are set before Start because the address is taken when the wizard
        // opens. Leading blanks are dropped, an address inside other words or quotes is cut out,
        // and a browser window's address comes before the clipboard's.
        clipboard_.Copy(c.clipboard);
        if (c.window != nullptr) {
            desktop_.AddWindow(c.window);
        }
        Start();
        EXPECT_EQ(Find<QLineEdit>("urlEntry")->text(), c.url);
        // Each case cancels, so the next Start opens a new wizard that reads the address again.
        Click("cancelButton");
        ASSERT_TRUE(WaitUntil([&] { return !wizard_; }));
    }
}

// A contents-reading problem set on the desktop appears in the contents list as a disabled item
// and as the entry's placeholder.
TEST_F(Wizard, TheContentsListSaysWhyWhenTheDesktopCannotReadWindowContents) {
    const char* const problem = "Window contents cannot be read: the service is not running.";
    const WindowHandle bank = desktop_.AddWindow("Online Banking");
    desktop_.AddChild(bank, "Customer number");
    Start();
    for (int i = 0; i < 5; ++i) {
        Click("nextButton");
    }
    ASSERT_EQ(wizard_->CurrentPage(), Page::kInteraction);
    auto* title = Find<QComboBox>("windowTitleCombo");
    auto* contents = Find<QComboBox>("windowContentsCombo");
    title->setEditText("Online Banking");
    emit title->lineEdit()->editingFinished();
    // With no problem set, the one item listed is the window's child, and no placeholder is shown.
    EXPECT_EQ(contents->count(), 1);
    EXPECT_EQ(contents->findText(problem), -1);
    EXPECT_EQ(contents->lineEdit()->placeholderText(), "");

    // The reason comes after what can still be read, and choosing it takes nothing.
    desktop_.SetWindowContentsProblem(problem);
    // editingFinished is emitted again so that the list is read again with the problem now set.
    emit title->lineEdit()->editingFinished();
    ASSERT_EQ(contents->count(), 2);
    EXPECT_EQ(contents->itemText(0), "Customer number");
    EXPECT_EQ(contents->itemText(1), problem);
    const auto* model = qobject_cast<QStandardItemModel*>(contents->model());
    ASSERT_NE(model, nullptr);
    // The reason is listed but cannot be chosen.
    EXPECT_FALSE(model->item(1)->isEnabled());
    EXPECT_EQ(contents->currentText(), "");
    EXPECT_EQ(contents->lineEdit()->placeholderText(), problem);
    contents->lineEdit()->setFocus();
    // "Win" is the start of the reason, yet typing it must not complete to the reason's text.
    QTest::keyClicks(contents->lineEdit(), "Win");
    EXPECT_EQ(contents->currentText(), "Win");  // never completed to the reason
}

// Another application's controls take a moment to read: the wizard goes on meanwhile, shows
// nothing of the window chosen before, and fills the list when they come.
TEST_F(Wizard, TheContentsListIsFilledWhenTheWindowsControlsHaveBeenRead) {
    const WindowHandle bank = desktop_.AddWindow("Online Banking");
    desktop_.AddChild(bank, "Customer number");
    const WindowHandle mail = desktop_.AddWindow("Mail");
    desktop_.AddChild(mail, "Inbox");
    Start();
    for (int i = 0; i < 5; ++i) {
        Click("nextButton");
    }
    auto* title = Find<QComboBox>("windowTitleCombo");
    auto* contents = Find<QComboBox>("windowContentsCombo");
    title->setEditText("Mail");
    emit title->lineEdit()->editingFinished();
    EXPECT_EQ(contents->findText("Inbox"), 0);
    // From here the desktop answers contents readings only after a delay, so the list fills later.
    desktop_.SetReadingDelay(3);
    title->setEditText("Online Banking");
    emit title->lineEdit()->editingFinished();
    // The list is emptied at once, so Inbox from the mail window is not left showing while the
    // bank's controls are read.
    EXPECT_EQ(contents->count(), 0);
    EXPECT_TRUE(WaitUntil([&] { return contents->findText("Customer number") == 0; }, 2000));
    EXPECT_EQ(contents->count(), 1);
    // No reading may be left open once its result has arrived.
    EXPECT_EQ(desktop_.ReadingsOpen(), 0u);

    // A title of letters beyond the 16-bit range, found by its pattern as any other.
    desktop_.SetReadingDelay(0);
    // These two letters each take two UTF-16 units in a QString, so the patterns below must treat
    // each pair as one letter.
    const QString gothic = QString::fromUcs4(U"\U00010348\U00010349");
    desktop_.AddChild(desktop_.AddWindow((gothic + " Bank").toStdString()), "Account");
    // In the second pattern, "?" stands for the single space between the letters and "Bank".
    for (const QString& pattern : {gothic + "*", gothic + "?Bank"}) {
        title->setEditText(pattern);
        emit title->lineEdit()->editingFinished();
        EXPECT_TRUE(WaitUntil([&] { return contents->findText("Account") == 0; }, 2000))
            << pattern.toStdString();
    }
}

TEST_F(Wizard, StartThisUrlOpensADocumentAndNamesWhatItRefuses) {
    QTemporaryDir folder;
    // An empty file is enough, since only its path is handed to the launcher.
    const QString path = folder.filePath("statement.doc");
    QFile document(path);
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.close();
    Start();
    Type("urlEntry", path);
    Click("startUrlButton");
    // A full path is launched as a file URL.
    EXPECT_EQ(launcher_.urls, (std::vector<QString>{QUrl::fromLocalFile(path).toString()}));
    EXPECT_TRUE(messages_.Shown().empty());
    // A bare file name is not launched, so the launcher still holds only one URL, and a message
    // titled "Start URL" names what was refused.
    Type("urlEntry", "statement.doc");
    Click("startUrlButton");
    EXPECT_EQ(launcher_.urls.size(), 1u);
    ASSERT_FALSE(messages_.Shown().empty());
    EXPECT_EQ(messages_.Shown().back().request.title, "Start URL");
    EXPECT_TRUE(messages_.Shown().back().request.text.endsWith("|statement.doc"));
}

// Ctrl+H in a history field brings back what it held when the last wizard finished; the
// password is never kept.
TEST_F(Wizard, TheHistoryKeyRecallsTheLastFinishedWizardsEntries) {
    // Gives a field the focus and presses Ctrl+H in it.
    const auto recall = [this](const char* name) {
        QWidget* field = Find(name);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_H, Qt::ControlModifier);
    };
    Start();
    Type("serviceEntry", "Bank");
    Type("nameEntry", "jsmith");
    Type("passwordEntry", "secret");
    Find<QPlainTextEdit>("notesEntry")->setPlainText("branch 12");
    Finish();
    ASSERT_FALSE(wizard_);

    Start();
    // "other" is typed first, so the recall must replace what the field already holds.
    Type("nameEntry", "other");
    for (const char* name : {"serviceEntry", "nameEntry", "passwordEntry", "notesEntry"}) {
        recall(name);
    }
    EXPECT_EQ(Find<QLineEdit>("serviceEntry")->text(), "Bank");
    EXPECT_EQ(Find<QLineEdit>("nameEntry")->text(), "jsmith");
    // The password entry stays empty after recall, because the password is not kept from the last
    // wizard.
    EXPECT_EQ(Find<QLineEdit>("passwordEntry")->text(), "");
    EXPECT_EQ(Find<QPlainTextEdit>("notesEntry")->toPlainText(), "branch 12");
}

TEST_F(Wizard, CancelStoresNothingAndAnswersCancelled) {
    Start();
    Click("nextButton");
    Type("serviceEntry", "Mail");
    Click("nextButton");
    Type("passwordEntry", "secret");
    Click("cancelButton");
    ASSERT_TRUE(WaitUntil([&] { return !wizard_; }));
    // Cancel answers kRequestCancelled to the caller and writes no record.
    EXPECT_EQ(response_, WindowManager::kRequestCancelled);
    EXPECT_EQ(StoredCount(), 0);
}

TEST_F(Wizard, HelpOpensTheWizardsPageAndLeavesThePageShown) {
    // A help book is set so that Help has a page to open; it is cleared at the end so other tests
    // run without it.
    UseHelpBook(QuillockHelp());
    Start();
    Click("nextButton");
    const int page = wizard_->CurrentPage();
    Click("helpButton");
    EXPECT_EQ(TakeHelpPageShown(), "add_password_wizard.html");
    ASSERT_TRUE(wizard_);
    // Opening help leaves the wizard on the page it showed.
    EXPECT_EQ(wizard_->CurrentPage(), page);
    UseHelpBook({});
}

TEST_F(Wizard, AFailedEncipherWritesNothingAndKeepsThePasswordAsTyped) {
    // The failing library makes encryption fail while the other cipher steps still work, so the
    // wizard opens and only Finish fails.
    FailingCipherLibrary failing("EncryptBuf");
    Start(&failing);
    Type("serviceEntry", "Mail");
    Type("passwordEntry", "secret");
    Click("finishButton");
    // The wizard stays open after the error, with nothing stored and the password left as typed.
    ASSERT_TRUE(wizard_);
    ASSERT_FALSE(messages_.Shown().empty());
    EXPECT_EQ(messages_.Shown().back().request.title, "Error");
    EXPECT_TRUE(messages_.Shown().back().request.text.startsWith("Encryption failed: "));
    EXPECT_EQ(StoredCount(), 0);
    EXPECT_EQ(Find<QLineEdit>("passwordEntry")->text(), "secret");
    // Closed while the library it was given still exists.
    Click("cancelButton");
    ASSERT_TRUE(WaitUntil([&] { return !wizard_; }));
}

TEST_F(Wizard, AFieldCipherThatDoesNotStartKeepsTheWizardFromOpening) {
    // The library fails when it starts, so the wizard never opens.
    FailingCipherLibrary failing("InitLib");
    // The services are built by hand here, with no queues, because the fixture's Start waits for a
    // visible wizard that never comes.
    services_ = std::make_unique<PasswordFormServices>(PasswordFormServices{dictionary_,
                                                                            clock_,
                                                                            desktop_,
                                                                            clipboard_,
                                                                            app_->settingsStore(),
                                                                            app_->settings(),
                                                                            app_->CipherKey(),
                                                                            nullptr,
                                                                            &failing,
                                                                            app_->words(),
                                                                            {}});
    int response = 0;
    // The window getter always gives handle 0, and the returned pointer is not kept because no
    // wizard is expected.
    ql::AddPassword(caller_.get(), {*services_, launcher_, [] { return WindowHandle(0); }}, user_,
                    [&response](int r) { response = r; });
    // Waits for any answer, since response starts at 0 and 0 means none has come yet.
    ASSERT_TRUE(WaitUntil([&] { return response != 0; }));
    EXPECT_EQ(response, WindowManager::kRequestCancelled);
    EXPECT_EQ(Showing<AddPasswordWizard>(), nullptr);
}

TEST_F(Wizard, ARefusedDuplicateKeepsTheWizardAndTheNextTryStoresThePasswordOnceEnciphered) {
    // An existing Mail record for alice named "me" makes the first Finish a duplicate.
    AddPassword({"alice", "Mail", "me", "old"});
    Start();
    Type("serviceEntry", "Mail");
    Type("nameEntry", "me");
    Type("passwordEntry", "new secret");
    Click("finishButton");
    ASSERT_TRUE(wizard_);
    // The refused record is not written: the count stays at the one record added beforehand, and a
    // message is shown.
    EXPECT_EQ(StoredCount(), 1);
    EXPECT_FALSE(messages_.Shown().empty());

    // Only the description is changed; the password typed before is used again.
    Type("serviceEntry", "Mail 2");
    Finish();
    ASSERT_FALSE(wizard_);
    // A single decipher gives the typed text back, so the retry stored the password enciphered
    // once, not twice.
    EXPECT_EQ(PlainPassword(*Stored("alice", "Mail 2")), "new secret");
    EXPECT_EQ(PlainPassword(*Stored("alice", "Mail")), "old");
}

// The user's "Show Passwords" preference unmasks the wizard's password entry as it does the
// form's.
TEST_F(Wizard, ShowPasswordsUnmasksThePasswordEntry) {
    // The help page for the user form is expected to describe the same setting for this wizard.
    EXPECT_TRUE(HelpPageSays("user_form.html",
                             "and of the New Password Account wizard show this "
                             "user's passwords as text instead of hiding them."));
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        // The preference is set on user_ before Start, because the wizard takes the record it is
        // given when it opens.
        user_.SetNumber("U_:ShowPasswords", shown ? 1 : 0);
        Start();
        EXPECT_EQ(Find<QLineEdit>("passwordEntry")->echoMode(),
                  shown ? QLineEdit::Normal : QLineEdit::Password);
        Click("cancelButton");
        ASSERT_TRUE(WaitUntil([&] { return !wizard_; }));
    }
}

TEST_F(Wizard, GenerateFillsThePasswordFromTheGenerator) {
    Start();
    // Two Nexts from the introduction reach the password page, where Generate is.
    Click("nextButton");
    Click("nextButton");
    Click("generateButton");
    GeneratePasswordWindow* generator = nullptr;
    ASSERT_TRUE(
        WaitUntil([&] { return (generator = Showing<GeneratePasswordWindow>()) != nullptr; }));
    // The fast generate button both fills the password and closes the generator window.
    Press(generator, "fastGenerateButton");
    ASSERT_TRUE(WaitUntil([&] { return Showing<GeneratePasswordWindow>() == nullptr; }));
    const QString made = Find<QLineEdit>("passwordEntry")->text();
    EXPECT_FALSE(made.isEmpty());
    // The generated password is also put on the clipboard.
    EXPECT_EQ(clipboard_.Text(), made);
}

// The browse's "Wi&zard" button runs the wizard for the browse's user and refills the list.
using BrowseWizard = BrowseFixture;

// A second wizard is finished after another program changed the cipher: its record is
// enciphered under the cipher in use when it is written.
TEST_F(BrowseWizard, TheWizardButtonAddsARecordOfTheBrowsesUserUnderTheCipherInUse) {
    // Only alice and bob are added, and bob gets one record, yet the list below starts empty;
    // alice's new record later appears in it, so the browse shows alice's records.
    StartApplication();
    AddUser("alice");
    AddUser("bob");
    AddPassword({"bob", "Bobs mail", "bob", "x"});
    BrowsePasswords* browse = OpenLoggedIn(1);
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->List()->Model().rowCount(), 0);
    // Presses the browse's wizard button, fills the description and password, runs meanwhile and
    // then finishes; an ASSERT failing here ends only this lambda, not the whole test.
    const auto add = [&](const char* service, const char* password,
                         const std::function<void()>& meanwhile) {
        Press(browse, "wizardButton");
        AddPasswordWizard* wizard = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (wizard = Showing<AddPasswordWizard>()) != nullptr; }));
        // Either application modality or window modality is accepted.
        EXPECT_TRUE(wizard->isModal() || wizard->windowModality() == Qt::WindowModal);
        wizard->findChild<QLineEdit*>("serviceEntry")->setText(service);
        wizard->findChild<QLineEdit*>("passwordEntry")->setText(password);
        meanwhile();
        // A QPointer is taken before Finish so the wait below can see the wizard being deleted.
        QPointer<AddPasswordWizard> open(wizard);
        Press(wizard, "finishButton");
        ASSERT_TRUE(WaitUntil([&] { return !open; }));
    };
    add("Alices bank", "open sesame", [] {});
    const std::optional<Record> stored = Stored("alice", "Alices bank");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(PlainPassword(*stored), "open sesame");
    // The browse list refills to alice's one record once the wizard has finished.
    EXPECT_TRUE(WaitUntil([&] { return browse->List()->Model().rowCount() == 1; }, 2000));

    // The cipher is changed between filling the wizard and finishing it, so the record is written
    // after the change.
    add("Alices mail", "new sesame", [&] {
        ChangeCipherElsewhere(dictionary_, app_->CipherKey(), cph::kBlowfish, cph::kTripleDes);
    });
    // The new record deciphers under Triple DES, the cipher in use when it was written, and the
    // earlier bank record is expected to read under Triple DES too.
    EXPECT_EQ(PlainPassword(*Stored("alice", "Alices mail"), cph::kTripleDes), "new sesame");
    EXPECT_EQ(PlainPassword(*Stored("alice", "Alices bank"), cph::kTripleDes), "open sesame");
}

}  // namespace
}  // namespace ql::testing
