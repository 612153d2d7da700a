/*
 * Tests of the main frame and its helpers: menus and keys, the user buttons, the date, time and
 * message zones, the inactivity countdown, clipboard clearing, monitoring and the send queue,
 * window placement, data-file checks, Options, About and the backup program. Most tests use
 * FrameTest, open the frame, and advance the fake clock in hundredths of a second before calling
 * Tick, so each timed effect is checked exactly at its boundary. Tests that need real windows
 * connect the frame's procedures first and then spin Process until a list, which opens
 * asynchronously, has its session.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimerEvent>
#include <QToolButton>
#include <map>
#include <memory>

#include "core/cipher/failing_cipher_library.h"
#include "core/dictionary/dictionary.h"
#include "core/dictionary/dictionary_schemas.h"
#include "core/login/browse_users.h"
#include "core/login/update_users.h"
#include "core/options/options_window.h"
#include "fake_clipboard.h"
#include "frame_fixture.h"
#include "help/help_books.h"
#include "passwords/about.h"
#include "passwords/application.h"
#include "passwords/backup_program.h"
#include "passwords/browse_passwords.h"
#include "passwords/countdown.h"
#include "passwords/frame_procedures.h"
#include "passwords/main_frame.h"
#include "passwords/program_names.h"
#include "passwords/record_launcher.h"
#include "passwords/splash.h"
#include "passwords/watched_passwords.h"
#include "platform/desktop/fake/fake_desktop.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/scripted_message_service.h"
#include "platform/ui/cascade_step.h"
#include "platform/ui/window_manager.h"
#include "support/help_page.h"
#include "support/help_shown.h"
#include "support/raw_database.h"
#include "support/sample_data.h"
#include "support/showing.h"
#include "support/stored_user.h"
#include "support/test_application.h"

namespace ql::testing {
namespace {

// Periods from 1 to 100 pass through unchanged; 0, negatives and values above 100 become 100, and
// both ends of the range are checked along with the values just outside it.
TEST(FrameTimer, APeriodOutsideOneToAHundredRunsAtAHundred) {
    const std::pair<int, int> cases[] = {{20, 20}, {1, 1},     {100, 100},
                                         {0, 100}, {101, 100}, {-5, 100}};
    for (auto [designed, period] : cases) {
        EXPECT_EQ(FrameTimerPeriod(designed), period) << designed;
    }
}

TEST_F(FrameTest, OpensWithTitleDateAndTime) {
    Open();
    EXPECT_EQ(frame_->windowTitle(), "Quillock");
    EXPECT_EQ(frame_->ZoneText(Main::kZoneDate), "Saturday, March 14, 2026");
    // The fixture's 4000001 hundredths are 40000.01 seconds, that is 11 h 6 min 40 s, which shows
    // as 11:06AM.
    EXPECT_EQ(frame_->ZoneText(Main::kZoneTime), "11:06AM");
    // One hundredth into the next day reads as 12:00AM, and both zones change only once Tick runs.
    clock_.Set(clock_.Today() + 1, 1);
    Tick();
    EXPECT_EQ(frame_->ZoneText(Main::kZoneDate), "Sunday, March 15, 2026");
    EXPECT_EQ(frame_->ZoneText(Main::kZoneTime), "12:00AM");
}

TEST_F(FrameTest, MenusCarryTheirKeysOnceAndWaitForTheirWindows) {
    Open();
    std::map<QString, QString> keys;
    std::map<QKeySequence, int> uses;
    // Only actions with both an object name and a shortcut are collected; uses counts each key
    // sequence, so a key bound to two actions fails below.
    for (QAction* action : frame_->findChildren<QAction*>()) {
        if (!action->objectName().isEmpty() && !action->shortcut().isEmpty()) {
            keys[action->objectName()] = action->shortcut().toString();
            ++uses[action->shortcut()];
        }
    }
    const std::map<QString, QString> expected = {
        {"Passwords", "Ctrl+P"}, {"UserSetup", "Ctrl+U"},  {"Import", "F7"}, {"DecryptFile", "F8"},
        {"Options", "F9"},       {"BackupRestore", "F10"}, {"About", "F12"}};
    EXPECT_EQ(keys, expected);
    for (const auto& [key, count] : uses) {
        EXPECT_EQ(count, 1) << key.toString().toStdString();
    }
    // EncryptFile exists but is missing from the expected map, so it carries no key.
    ASSERT_NE(Control<QAction>("EncryptFile"), nullptr);

    // Without procedures these actions are disabled, while those in the next list work on the
    // frame alone; setting a procedure for Import enables its action, and a trigger calls the
    // procedure exactly once.
    for (const char* later : {"Passwords", "UserSetup", "MasterReport", "PrintSetup", "Import",
                              "EncryptFile", "Options", "HelpContents", "About"}) {
        EXPECT_FALSE(Control<QAction>(later)->isEnabled()) << later;
    }
    for (const char* now : {"BackupRestore", "Exit", "FilterClipboard", "Tile", "Cascade"}) {
        EXPECT_TRUE(Control<QAction>(now)->isEnabled()) << now;
    }
    int imports = 0;
    frame_->SetProcedure(FrameCommand::Import, [&imports] { ++imports; });
    EXPECT_TRUE(Control<QAction>("Import")->isEnabled());
    Control<QAction>("Import")->trigger();
    EXPECT_EQ(imports, 1);
}

TEST_F(FrameTest, HelpContentsOpensTheHelpAtItsContents) {
    Open();
    ConnectFrameProcedures(*frame_, *app_);
    // The book is set for this test only and reset to empty at its end, so later tests see no
    // book.
    UseHelpBook(QuillockHelp());
    QAction* contents = Control<QAction>("HelpContents");
    ASSERT_TRUE(contents->isEnabled());
    contents->trigger();
    EXPECT_EQ(TakeHelpPageShown(), "contents.html");
    UseHelpBook({});
}

TEST_F(FrameTest, UserButtonsLogInTheFirstThreeUsers) {
    AddUser("alice");
    AddUser("bob with a name longer than twenty");
    Open();
    EXPECT_NE(Showing<Splash>(), nullptr);
    // No BrowsePasswords procedure is set yet, so even the button of a stored user is disabled.
    EXPECT_FALSE(Control<QToolButton>("User1Button")->isEnabled());  // nothing to open yet

    std::vector<int> opened;
    frame_->SetProcedure(FrameCommand::BrowsePasswords,
                         [this, &opened] { opened.push_back(app_->autoLoginUser); });
    EXPECT_EQ(Control<QToolButton>("User1Button")->text(), "alice");
    // Button texts are cut to 20 characters: "bob with a name long" is the first 20 of the stored
    // name.
    EXPECT_EQ(Control<QToolButton>("User2Button")->text(), "bob with a name long");
    EXPECT_TRUE(Control<QToolButton>("User2Button")->isEnabled());
    // Only two users exist, so the third button stays disabled.
    EXPECT_FALSE(Control<QToolButton>("User3Button")->isEnabled());

    Click("User2Button");
    EXPECT_EQ(Showing<Splash>(), nullptr);  // the first choice puts the splash away
    Click("PasswordsButton");               // leaves the chosen user as it is
    // User2Button sets autoLoginUser to 2 before the procedure runs, and PasswordsButton runs it
    // again without changing autoLoginUser, hence two entries of 2.
    EXPECT_EQ(opened, (std::vector<int>{2, 2}));
}

// The user buttons follow the Users file: the first log-in of a first start creates "Default
// User", and a user stored by another program shows at the next tick as well.
TEST_F(FrameTest, UserButtonsFollowTheUsersFileWheneverItChanges) {
    Open();
    ConnectFrameProcedures(*frame_, *app_);
    // With no stored user the first button shows the placeholder "User #1" and is disabled.
    EXPECT_EQ(Control<QToolButton>("User1Button")->text(), "User #1");
    EXPECT_FALSE(Control<QToolButton>("User1Button")->isEnabled());

    QPointer<BrowsePasswords> browse = OpenBrowsePasswords(*app_);
    ASSERT_TRUE(browse);
    // OpenBrowsePasswords returns before the list has a session; the loop allows up to 100 rounds
    // of Process and stops early if the list closes.
    for (int i = 0; i < 100 && browse && !browse->Session(); ++i) {
        Process();
    }
    ASSERT_TRUE(browse && browse->Session());
    EXPECT_EQ(browse->UserName(), "Default User");
    // The buttons are refreshed on Tick, so the created Default User shows only after it.
    Tick();
    EXPECT_EQ(Control<QToolButton>("User1Button")->text(), "Default User");
    EXPECT_TRUE(Control<QToolButton>("User1Button")->isEnabled());
    EXPECT_FALSE(Control<QToolButton>("User2Button")->isEnabled());

    // AddUser writes straight into the Users file, as another program would, and the next tick
    // still picks the user up.
    AddUser("zoe");
    Tick();
    EXPECT_EQ(Control<QToolButton>("User2Button")->text(), "zoe");
    EXPECT_TRUE(Control<QToolButton>("User2Button")->isEnabled());
    browse->close();
}

// Two password lists of one user: the second opens a cascade's step away from the first and
// whole on the screen; Tile lays them out without either covering the other, or, where they
// do not fit in rows or columns, stacks them a step apart.
TEST_F(FrameTest, ASecondListOpensAsideAndTileNeverLaysOneOverTheOther) {
    AddUser("alice");
    Open();
    ConnectFrameProcedures(*frame_, *app_);
    std::vector<QPointer<BrowsePasswords>> lists;
    for (int i = 0; i < 2; ++i) {
        // Setting autoLoginUser before each open makes both lists belong to user 1.
        app_->autoLoginUser = 1;
        QPointer<BrowsePasswords> browse = OpenBrowsePasswords(*app_);
        ASSERT_TRUE(browse);
        for (int n = 0; n < 100 && browse && !browse->Session(); ++n) {
            Process();
        }
        ASSERT_TRUE(browse && browse->Session());
        lists.push_back(browse);
    }
    const QRect area = frame_->screen()->availableGeometry();
    const QRect first = lists[0]->frameGeometry();
    const QRect second = lists[1]->frameGeometry();
    // The offset of the second list's top-left corner from the first one's.
    const QPoint apart = second.topLeft() - first.topLeft();
    // Down and to the right, as a cascade goes.
    EXPECT_TRUE(apart.x() > 0 && apart.y() > 0 && apart.manhattanLength() >= kCascadeStep)
        << apart.x() << "," << apart.y();
    EXPECT_TRUE(area.contains(second))
        << second.x() << "," << second.y() << " " << second.width() << "x" << second.height()
        << " min " << lists[1]->minimumWidth() << "x" << lists[1]->minimumHeight();

    Control<QAction>("Tile")->trigger();
    Process();
    const QRect a = lists[0]->frameGeometry();
    const QRect b = lists[1]->frameGeometry();
    EXPECT_TRUE(area.contains(a) && area.contains(b));
    // Overlap is allowed only as a stack, and then the offset must be exactly one cascade step in
    // each direction.
    if (a.intersects(b)) {
        // Stacked: each window a step down and to the right of the one before.
        EXPECT_EQ(b.topLeft() - a.topLeft(), QPoint(kCascadeStep, kCascadeStep));
    }
}

// Deleting or renaming a user in User Setup closes his password lists at once; the lists of
// the other users stay open.
TEST_F(FrameTest, UserSetupClosesThePasswordListsOfAUserItDeletesOrRenames) {
    for (const char* user : {"alice", "bob", "carol"}) {
        AddUser(user);
    }
    Open();
    ConnectFrameProcedures(*frame_, *app_);
    std::map<std::string, QPointer<BrowsePasswords>> lists;
    for (int number : {1, 2, 3}) {
        app_->autoLoginUser = number;
        QPointer<BrowsePasswords> browse = OpenBrowsePasswords(*app_);
        ASSERT_TRUE(browse);
        for (int i = 0; i < 100 && browse && !browse->Session(); ++i) {
            Process();
        }
        ASSERT_TRUE(browse && browse->Session());
        // Each list is filed under its user's name, so the checks below can find the list of a
        // deleted or renamed user.
        lists[browse->UserName()] = browse;
    }
    Control<QAction>("UserSetup")->trigger();
    Process();
    BrowseUsers* users = Showing<BrowseUsers>();
    ASSERT_NE(users, nullptr);
    auto* userList = users->findChild<QTableView*>("userList");
    // Selects the first row whose first column, trimmed, equals name; if none matches it records a
    // failure and the test goes on.
    const auto highlight = [&](const char* name) {
        for (int row = 0; row < userList->model()->rowCount(); ++row) {
            if (userList->model()->index(row, 0).data().toString().trimmed() == name) {
                userList->setCurrentIndex(userList->model()->index(row, 0));
                return;
            }
        }
        ADD_FAILURE() << "no user " << name;
    };

    highlight("bob");
    // Yes is queued as the scripted answer to the next message box, which the delete needs.
    messages_.Answer(MessageButton::Yes);
    users->findChild<QPushButton*>("deleteButton")->click();
    // The list closes asynchronously; the QPointer turns null once the window is deleted, which
    // ends the loop.
    for (int i = 0; i < 100 && lists["bob"]; ++i) {
        Process();
    }
    EXPECT_TRUE(lists["bob"].isNull());

    highlight("carol");
    users->findChild<QPushButton*>("changeButton")->click();
    UpdateUsers* form = nullptr;
    // The change form opens later, so Showing is polled until it returns one.
    for (int i = 0; i < 100 && (form = Showing<UpdateUsers>()) == nullptr; ++i) {
        Process();
    }
    ASSERT_NE(form, nullptr);
    form->findChild<QLineEdit*>("nameEntry")->setText("caroline");
    form->findChild<QPushButton*>("okButton")->click();
    for (int i = 0; i < 100 && lists["carol"]; ++i) {
        Process();
    }
    EXPECT_TRUE(lists["carol"].isNull());
    ASSERT_TRUE(lists["alice"]);
    EXPECT_TRUE(lists["alice"]->isVisible());
    // Only alice's list remains among the application's open browses.
    EXPECT_EQ(app_->OpenBrowses().size(), 1u);
    users->close();
}

TEST_F(FrameTest, Zone2ShowsShutdownBeforeClipboardBeforeMonitoring) {
    Open();
    Settings& settings = app_->settings();
    // Monitoring is already on because the data folder is new.
    ASSERT_TRUE(app_->queues().Monitoring());  // a first start turns monitoring on
    Tick();
    EXPECT_EQ(Zone2(), "");  // no open user
    app_->queues().NoteUserOpened("alice");
    app_->queues().NoteUserOpened("bob");
    app_->queues().NoteUserOpened("carol");
    Process();
    Tick();
    // Three users were opened, but the zone names only alice and bob.
    EXPECT_EQ(Zone2(), "Monitoring alice, bob");

    settings.clipboardClearSeconds = 30;
    clipboard_.Copy("secret");
    Tick();
    // Right after the copy the full 30 seconds remain.
    EXPECT_EQ(Zone2(), "30 seconds to clipboard clear");

    settings.inactivityMinutes = 5;
    app_->RestartInactivityTimer();
    clock_.Advance(1000);
    Tick();
    // Five minutes are 300 seconds; after 1000 hundredths (10 s) 290 remain, and this message wins
    // over the pending clipboard one.
    EXPECT_EQ(Zone2(), "290 seconds to shutdown");

    // With inactivity off, 2000 more hundredths bring the copy to 30 seconds old, so the clipboard
    // is cleared and the zone falls back to monitoring.
    settings.inactivityMinutes = 0;
    clock_.Advance(2000);
    Tick();
    EXPECT_EQ(clipboard_.Text(), "");
    EXPECT_EQ(Zone2(), "Monitoring alice, bob");

    // With monitoring off the zone says so instead of naming users.
    Click("MonitorButton");
    EXPECT_FALSE(app_->queues().Monitoring());
    Tick();
    EXPECT_EQ(Zone2(), "Monitor Off");
}

TEST_F(FrameTest, InactivityStartsTheCountdownAndCancelKeepsTheProgram) {
    Open();
    app_->settings().inactivityMinutes = 1;
    app_->RestartInactivityTimer();
    // One minute is 6000 hundredths: at 5999 no countdown shows, and the next hundredth opens it.
    clock_.Advance(5999);
    Tick();
    EXPECT_EQ(Showing<Countdown>(), nullptr);
    clock_.Advance(1);
    Tick();
    Countdown* countdown = Showing<Countdown>();
    ASSERT_NE(countdown, nullptr);
    Process();
    EXPECT_EQ(countdown->windowTitle(), "Automatic Close Down");
    // The countdown runs for 1000 hundredths, 10 seconds, from the moment it opened.
    EXPECT_EQ(countdown->Deadline(), Now(clock_) + 1000);
    // Starting the countdown rearms the inactivity timer, so the zone shows the full 60 seconds
    // again.
    EXPECT_EQ(Zone2(), "60 seconds to shutdown");  // armed again when the countdown starts

    countdown->findChild<QPushButton*>("Cancel")->click();
    Process();
    EXPECT_EQ(Showing<Countdown>(), nullptr);
    ASSERT_TRUE(frame_);
    EXPECT_TRUE(frame_->isVisible());
}

TEST_F(FrameTest, ACountdownThatRunsOutClosesTheProgramAlsoOverMidnight) {
    Open();
    app_->settings().inactivityMinutes = 1;
    clipboard_.Copy("secret");
    app_->settings().clipboardClearSeconds = 600;
    Tick();
    // kHundredthsPerDay - 500 is five seconds before midnight; after the 6000-hundredth wait the
    // clock is 55 seconds into the next day, so this countdown runs wholly past the day change.
    clock_.Set(clock_.Today(), kHundredthsPerDay - 500);  // five seconds before midnight
    app_->RestartInactivityTimer();
    clock_.Advance(6000);
    Tick();
    Countdown* countdown = Showing<Countdown>();
    ASSERT_NE(countdown, nullptr);
    Process();
    // 999 of the 1000 hundredths pass and 200 ms of real time are spun: one hundredth before the
    // deadline the frame must still be open.
    clock_.Advance(999);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 200) {
        Process();
    }
    EXPECT_TRUE(frame_);
    // The last hundredth reaches the deadline; up to 3 s of real time are allowed for the close.
    clock_.Advance(1);
    waited.restart();
    while (frame_ && waited.elapsed() < 3000) {
        Process();
    }
    EXPECT_FALSE(frame_);  // the frame closed, and with it the program
    // clipboardClearSeconds is nonzero, so closing replaces the copied secret with the cleared
    // text.
    EXPECT_EQ(clipboard_.Text(), "Cleared by Quillock.");
}

TEST_F(FrameTest, WithoutInactivityShutdownNoCountdownEverStarts) {
    Open();
    // A deadline of 0 means no inactivity timer is armed, and it stays 0 even three days later.
    EXPECT_EQ(app_->inactivityDeadline, 0);
    clock_.Set(clock_.Today() + 3, 100);
    Tick();
    EXPECT_EQ(app_->inactivityDeadline, 0);
    EXPECT_EQ(Showing<Countdown>(), nullptr);
    EXPECT_FALSE(Zone2().contains("shutdown"));
}

TEST_F(FrameTest, EveryWindowsEventsButTimersAndPostedOnesRestartTheInactivityTimer) {
    Open();
    app_->settings().inactivityMinutes = 1;
    app_->RestartInactivityTimer();
    const ClockInstant armed = app_->inactivityDeadline;
    // A second WindowManager checks that the events of another window of the process count, not
    // only the frame's.
    auto* other = new WindowManager("Other");
    ASSERT_TRUE(other->Start());
    clock_.Advance(1000);
    // Events of these three types and a timer event leave the deadline where it was; the type 1300
    // event then moves it on by the 1000 hundredths the clock advanced.
    for (QEvent::Type posted : {QEvent::Type(1175), QEvent::Type(1176), QEvent::Type(1177)}) {
        QEvent event(posted);
        QCoreApplication::sendEvent(other, &event);
    }
    QTimerEvent timer(12345);
    QCoreApplication::sendEvent(other, &timer);
    EXPECT_EQ(app_->inactivityDeadline, armed);
    QEvent user(QEvent::Type(1300));
    QCoreApplication::sendEvent(other, &user);
    EXPECT_EQ(app_->inactivityDeadline, armed + 1000);
    other->close();
}

TEST_F(FrameTest, ASendWithMonitoringOffGoesOutAtOnce) {
    Open();
    // With monitoring off, StartSend sends at once instead of waiting for a watched window.
    Click("MonitorButton");
    ASSERT_FALSE(app_->queues().Monitoring());
    desktop_.Focus(desktop_.AddWindow("Editor"));

    SendRecord record;
    record.service = "Mail";
    record.name = "me";
    record.password = SecretString("pw");
    record.paste = "[NAME] [PASSWORD]";
    ASSERT_TRUE(app_->queues().StartSend(record));
    Process();  // SendNowEvent and MinimizeFrameEvent
    SendEngine& engine = app_->engine();
    // Each step first moves the fake clock to the engine's next wake time, never backwards, and
    // then steps; 1000 steps bound the loop if the engine never finishes.
    for (int steps = 0; engine.Sending() && steps < 1000; ++steps) {
        if (const auto wake = engine.WakeAt()) {
            clock_.Advance(static_cast<int32_t>(std::max<ClockInstant>(0, *wake - Now(clock_))));
        }
        engine.Step();
    }
    const auto& log = desktop_.Log();
    // The fake desktop logs typed text: "[NAME] [PASSWORD]" with name "me" and password "pw" must
    // appear as "text me pw".
    EXPECT_NE(std::find(log.begin(), log.end(), "text me pw"), log.end());
    EXPECT_TRUE(app_->queues().Empty());
    EXPECT_TRUE(frame_->isMinimized());
}

TEST_F(FrameTest, OpenUsersChangedRebuildsTheWatchQueue) {
    AddUser("alice");
    AddUser("bob");
    AddPassword("alice", "Mail", true);
    AddPassword("alice", "Bank", true);
    AddPassword("alice", "Shop", false);
    AddPassword("bob", "Other", true);
    Open();
    const auto titles = [this] {
        std::vector<std::string> t;
        for (const SendEntry& e : app_->queues().Entries()) {
            t.push_back(e.windowTitle);
        }
        return t;
    };
    app_->queues().NoteUserOpened("alice");
    Process();
    // Only alice's monitored records are queued, ordered by window title; Shop is not monitored
    // and bob is not open.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Bank log-in", "Mail log-in"}));
    Tick();
    // The indicator shows "*" on the tick after the queue fills, and a single space once it is
    // empty.
    EXPECT_EQ(Control<QLabel>("QueueIndicator")->text(), "*");

    AddPassword("alice", "Cloud", true);
    // NoteUserChanged rebuilds the queue from the file, so the new Cloud record joins in title
    // order.
    app_->queues().NoteUserChanged("alice");
    Process();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Bank log-in", "Cloud log-in", "Mail log-in"}));

    app_->queues().NoteUserClosed("alice");
    Process();
    EXPECT_TRUE(app_->queues().Entries().empty());
    Tick();
    EXPECT_EQ(Control<QLabel>("QueueIndicator")->text(), " ");
}

// The window the user was in before Quillock: neither a window of this process (a wizard, a
// password list) nor one of the monitor's counts, however often the user goes back to them.
TEST_F(FrameTest, TheTickRemembersTheLastWindowThatIsNoneOfEitherProgramsOwn) {
    Open();
    const WindowHandle browser = desktop_.AddWindow("Browser");
    const WindowHandle wizard = desktop_.AddWindow("New Password Account", "Unnamed");
    // Giving the wizard this process's id makes it one of Quillock's own windows; the monitor
    // window is told by kMonitorName.
    desktop_.SetProcessId(wizard, static_cast<uint32_t>(getpid()));
    const WindowHandle monitor = desktop_.AddWindow("Quillock Monitor", kMonitorName);
    // Going to the wizard and the monitor, even twice, never replaces the browser as the last
    // foreign window.
    for (const WindowHandle window : {browser, wizard, monitor, wizard}) {
        desktop_.Focus(window);
        Tick();
        EXPECT_EQ(app_->engine().LastForeignWindow(), browser);
    }
}

TEST_F(FrameTest, FilterClipboardContentsCleansTheClipboard) {
    Open();
    // The leading and trailing spaces, the tab and the brackets are dropped, and the inner double
    // space becomes one.
    clipboard_.Copy("  Ab\tc  d[e]  ");
    Control<QAction>("FilterClipboard")->trigger();
    EXPECT_EQ(clipboard_.Text(), "Abc de");
    EXPECT_EQ(app_->clipboardDisplayText, "Abc de");
}

TEST_F(FrameTest, ClosingLeavesTheClearedTextOnlyWhenClearingIsOn) {
    // With clearing off (0 seconds) closing leaves the copied secret; with 30 seconds it writes
    // the cleared text.
    for (int32_t seconds : {0, 30}) {
        Open();
        app_->settings().clipboardClearSeconds = seconds;
        clipboard_.Copy("secret");
        Control<QAction>("Exit")->trigger();
        Process();
        EXPECT_FALSE(frame_);
        EXPECT_EQ(clipboard_.Text(), seconds == 0 ? "secret" : "Cleared by Quillock.");
        // The Application is released before the next round's Open builds a new one over the same
        // dictionary.
        app_.reset();
    }
}

TEST_F(FrameTest, EscapeLeavesTheProgramRunning) {
    Open();
    // Escape is sent straight to the frame and must not close it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(frame_.data(), &escape);
    Process();
    ASSERT_TRUE(frame_);
    EXPECT_TRUE(frame_->isVisible());
}

// Opening reads no record and no key, so the frame opens alike at any number of records and
// on a file whose key is damaged: such damage is told where a read meets it (the password
// list), or by the check the user asks for.
TEST_F(FrameTest, TheFrameOpensWithoutReadingTheRecordsOrTheirKeys) {
    AddUser("alice");
    AddPassword("alice", "Bank", false);
    // Both files are closed before DamagePage edits QL_DATA.TPS on disk.
    dictionary_.Access(DataFileId::Passwords).Close();
    dictionary_.Access(DataFileId::Users).Close();
    const std::filesystem::path file = files_.folder / "QL_DATA.TPS";
    // Only the root page of the Pwd_KEYSERVICE key is damaged; opening must still show the frame
    // with no message and without ending the program.
    DamagePage(file, RootPage(file, files_.cipherKey, "Pwd_KEYSERVICE"));
    Open();
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_TRUE(messages_.Shown().empty());
    EXPECT_FALSE(messages_.Ended());
}

// The full check is where the user asks for it: File > Tools > Check Data Files reads every record
// and key, says so when it found nothing, offers to rebuild keys that miss a record (as keys do
// that were not written out when the program died), and tells damaged records.
TEST_F(FrameTest, CheckDataFilesFindsKeysThatMissARecordAndDamagedRecords) {
    AddUser("alice");
    AddPassword("alice", "Bank", false);
    Open();
    ConnectFrameProcedures(*frame_, *app_);
    QAction* check = Control<QAction>("CheckDataFiles");
    ASSERT_TRUE(check->isEnabled());
    check->trigger();
    // Undamaged files give exactly one information box, whose text frame.html must quote.
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].request.title, "Check Data Files");
    EXPECT_EQ(messages_.Shown()[0].request.icon, MessageIcon::Information);
    EXPECT_TRUE(HelpPageQuotes("frame.html", messages_.Shown()[0].request.text));

    const std::filesystem::path file = files_.folder / "QL_DATA.TPS";
    // The inserted row has no entry in the Pwd_KEYSERVICE key, so that key misses a record.
    testing::InsertBehindKey(file, files_.cipherKey, "Pwd_KEYSERVICE",
                             "INSERT INTO Pwd(USER, SERVICE, NAME) VALUES('alice', 'Mail', 'me')");
    // A fresh service empties the shown list and queues Yes for the rebuild question.
    messages_ = ScriptedMessageService();
    messages_.Answer(MessageButton::Yes);
    check->trigger();
    ASSERT_EQ(messages_.Shown().size(), 1u) << "one rebuild, and no all-clear";
    EXPECT_EQ(messages_.Shown()[0].request.title, "Invalid Key");
    EXPECT_EQ(messages_.Shown()[0].request.text,
              QString::fromStdString(file.string()) +
                  "!Pwd key file is invalid.  Do you want to rebuild the key?");
    FileManager& passwords = dictionary_.Access(DataFileId::Passwords);
    // After the rebuild the keys check out, and the inserted record is found through the key.
    EXPECT_TRUE(passwords.file().CheckKeys());
    Record mail = passwords.NewRecord();
    mail.SetText("P_:User", "alice");
    mail.SetText("P_:Service", "Mail");
    mail.SetText("P_:Name", "me");
    EXPECT_EQ(passwords.FetchSilently("P_:KEYSERVICE", mail), CompletionLevel::Benign);
    EXPECT_TRUE(HelpPageSays("frame.html",
                             "Yes builds the file anew from its records while \"Rebuilding Keys\" "
                             "shows how far it has got, and Quillock goes on."));

    // Damaging the root page of the records themselves gives one retrieval error, and the program
    // does not end.
    DamagePage(file, RootPage(file, files_.cipherKey, "Pwd"));
    messages_ = ScriptedMessageService();
    check->trigger();
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].request.title, "Record Retrieval Error");
    EXPECT_TRUE(messages_.Shown()[0].request.text.contains("the records of Passwords are damaged"));
    EXPECT_FALSE(messages_.Ended());
    EXPECT_TRUE(HelpPageSays("frame.html",
                             "Damaged records are told (\"Record Retrieval Error\"). A rebuild "
                             "cannot mend them"));
}

TEST_F(FrameTest, BackupRestoreTellsWhenTheProgramIsMissing) {
    Open();
    // The variable named by kBackupProgramSetting points the backup at a path that does not exist;
    // it is unset right after the trigger.
    qputenv(kBackupProgramSetting, QByteArray("/nonexistent/qlback"));
    Control<QAction>("BackupRestore")->trigger();
    qunsetenv(kBackupProgramSetting);
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].request.text,
              "The backup program \"/nonexistent/qlback\" was not found.");
}

// Edit > Options opens one Options window; its Make Backup runs the backup program with
// "BACKUP=ENCCHG.ZIP" in the data folder; a cipher change closes the other windows but not
// the frame, and the frame's settings take the new algorithm.
TEST_F(FrameTest, OptionsOpensOnceBacksUpAndClosesTheOtherWindowsForACipherChange) {
    Open();
    ConnectFrameProcedures(*frame_, *app_);
    AddUser("alice");
    AddPassword("alice", "mail", false);
    QAction* options = Control<QAction>("Options");
    ASSERT_TRUE(options->isEnabled());
    // Triggering twice must still leave only one visible OptionsWindow.
    options->trigger();
    options->trigger();
    Process();
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        windows += qobject_cast<OptionsWindow*>(w) != nullptr && w->isVisible() ? 1 : 0;
    }
    EXPECT_EQ(windows, 1);
    QPointer<OptionsWindow> window = Showing<OptionsWindow>();
    ASSERT_TRUE(window);

    QTemporaryDir programs;
    const QString program = programs.filePath("backup");
    const QString out = programs.filePath("arguments");
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes its working directory and arguments to a temporary file and then renames
    // it, so the test never reads a half-written file.
    script.write(QStringLiteral("#!/bin/sh\necho \"$PWD $*\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                     .arg(out)
                     .toLocal8Bit());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    qputenv(kBackupProgramSetting, program.toLocal8Bit());
    window->findChild<QPushButton*>("backupButton")->click();
    qunsetenv(kBackupProgramSetting);
    QElapsedTimer waited;
    waited.start();
    // The backup runs in another process; up to 10 s of real time are allowed for its file.
    while (!QFile::exists(out) && waited.elapsed() < 10000) {
        Process();
    }
    QFile arguments(out);
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    // The working directory is compared with the test process's current directory.
    EXPECT_EQ(arguments.readAll().trimmed(),
              (QDir::currentPath() + " BACKUP=ENCCHG.ZIP").toLocal8Bit());
    EXPECT_TRUE(messages_.Shown().empty());

    // An About window stands for the other windows that a cipher change must close.
    QPointer<About> about = OpenAbout(QStringLiteral("3.04"));
    ASSERT_TRUE(about);
    // Choosing encType3 and pressing OK converts the stored records and closes Options and About,
    // but not the frame.
    window->findChild<QRadioButton*>("encType3")->click();
    window->findChild<QPushButton*>("okButton")->click();
    waited.restart();
    while (window && waited.elapsed() < 20000) {
        Process();
    }
    EXPECT_FALSE(window);
    EXPECT_FALSE(about);
    ASSERT_TRUE(frame_);
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_EQ(app_->settings().encType, 3);
    EXPECT_EQ(app_->settingsStore().GetConfigValue("EncType"), "3");
    ASSERT_FALSE(messages_.Shown().empty());
    // The one stored password record is the one converted.
    EXPECT_EQ(messages_.Shown().back().request.text,
              "1 records converted from the old encryption type (Normal) to the new encryption "
              "type (DES).");
}

// About offers only what there is: no support address or home page exists to write to or open.
TEST_F(FrameTest, AboutShowsTheVersionAndOffersNoAddressThatIsNotThere) {
    QPointer<About> about = OpenAbout(QStringLiteral("3.04"));
    ASSERT_TRUE(about);
    EXPECT_EQ(about->findChild<QLabel*>("versionLabel")->text(), "Version 3.04");
    const QList<QPushButton*> buttons = about->findChildren<QPushButton*>();
    // Return is the only button About offers.
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->objectName(), "returnButton");
    EXPECT_FALSE(HelpPageText("about.html").contains("support"));
    EXPECT_FALSE(HelpPageText("about.html").contains("home page"));
    buttons.front()->click();
    Process();
    EXPECT_FALSE(about);
}

// Without its field cipher the frame could decipher no watched record: it does not open, and
// the program ends, rather than failing every send one by one.
TEST_F(FrameTest, AFieldCipherThatDoesNotStartKeepsTheFrameFromOpening) {
    // The failing library makes the named call fail, so the field cipher cannot start and Start
    // returns false.
    FailingCipherLibrary failing("InitLib");
    app_ = std::make_unique<Application>(dictionary_, clock_, desktop_, clipboard_, QString(),
                                         failing);
    frame_ = new Main(*app_);
    EXPECT_FALSE(frame_->Start());
    Process();
    // The frame may already be deleted or only hidden; either passes.
    EXPECT_TRUE(!frame_ || !frame_->isVisible());
}

TEST_F(FrameTest, GroupSettingsChangedInOptionsReachTheSendEngineOnOk) {
    Open();
    ConnectFrameProcedures(*frame_, *app_);
    Control<QAction>("Options")->trigger();
    Process();
    QPointer<OptionsWindow> window = Showing<OptionsWindow>();
    ASSERT_TRUE(window);
    // Group size 2 and interval 40 must reach the send engine through OK.
    window->findChild<QSpinBox*>("groupSize")->setValue(2);
    window->findChild<QSpinBox*>("sendInterval")->setValue(40);
    window->findChild<QPushButton*>("okButton")->click();
    Process();
    EXPECT_FALSE(window);

    Click("MonitorButton");
    desktop_.Focus(desktop_.AddWindow("Editor"));
    SendRecord record;
    record.paste = "abcdef[Tab]";
    ASSERT_TRUE(app_->queues().StartSend(record));
    Process();
    SendEngine& engine = app_->engine();
    std::vector<std::string> played;
    // After each step the typed text is collected, then the wait before the next step is recorded;
    // "abcdef" must go out two characters at a time, with 40 hundredths between groups.
    for (int steps = 0; engine.Sending() && steps < 1000; ++steps) {
        for (const std::string& line : desktop_.Log()) {
            if (line.starts_with("text ")) {
                played.push_back(line);
            }
        }
        desktop_.ClearLog();
        if (const auto wake = engine.WakeAt()) {
            const auto wait = static_cast<int32_t>(std::max<ClockInstant>(0, *wake - Now(clock_)));
            played.push_back("wait " + std::to_string(wait));
            clock_.Advance(wait);
        }
        engine.Step();
    }
    // Only the first six entries are compared.
    played.resize(std::min<size_t>(played.size(), 6));
    EXPECT_EQ(played, (std::vector<std::string>{"text ab", "wait 40", "text cd", "wait 40",
                                                "text ef", "wait 40"}));
}

// A repeat interval from the file is kept to what the form can set, so a hostile or damaged
// value can neither make a watched record due at every tick nor wrap around.
TEST(SendRecordOf, BoundsTheStoredRepeatInterval) {
    const struct {
        int64_t stored;
        int32_t loaded;
    } cases[] = {
        {60, 60}, {0, 0}, {-5, 0}, {30000000, kMostRepeatSeconds}, {INT32_MAX, kMostRepeatSeconds}};
    for (const auto& c : cases) {
        Record r(PasswordsSchema());
        r.SetNumber("P_:DoNotRepeatSeconds", c.stored);
        EXPECT_EQ(SendRecordOf(r).doNotRepeatSeconds, c.loaded) << c.stored;
    }
}

TEST(BackupProgram, IsFoundOnlyWhereItIsNamed) {
    QTemporaryDir programs;
    QTemporaryDir data;
    const QString here = programs.filePath(kDefaultBackupProgram);
    QFile file(here);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString elsewhere = data.filePath(kDefaultBackupProgram);
    // A second copy lies beside the data files and must not be the one found when no name is
    // given.
    QFile::copy(here, elsewhere);

    // An empty name looks in the given program folder; the file there is not executable yet, so
    // the problem names it.
    EXPECT_EQ(FindBackupProgram("", programs.path()).problem,
              "The backup program \"" + here + "\" cannot be run.");
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(FindBackupProgram("", programs.path()).path, here);
    // An absolute name is used as it stands, whatever folder is passed.
    EXPECT_EQ(FindBackupProgram(here, data.path()).path, here);
    // Beside the data files is not beside the program.
    EXPECT_EQ(FindBackupProgram("", data.path() + "/none").path, "");
    // A bare file name is refused, because the setting must be an absolute path.
    EXPECT_EQ(FindBackupProgram("QLBACK.EXE", programs.path()).problem,
              "The backup program \"QLBACK.EXE\" named by QUILLOCK_BACKUP is not an absolute "
              "path.");
}

}  // namespace
}  // namespace ql::testing
