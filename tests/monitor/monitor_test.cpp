/*
 * Drives the qlmon monitor window end to end on the MonitorTest fixture: a Dictionary over a
 * temporary data folder, a fake clock, a fake desktop that logs activations and typed text, a fake
 * launcher and scripted messages. Each test fills the settings, users and passwords as quillock
 * would and opens the window. It then runs watch passes with Tick, which plays every send through
 * on the fake clock, and clicks controls found by object name, running events with WaitFor where
 * the window acts later. Checks read what the desktop log shows typed, what the files hold
 * afterwards, which messages were shown and what the help pages say. Some tests change records,
 * users or the field cipher from outside, or run quillock's browse on the same folder, to check
 * that the monitor takes up changes it was not told of.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QUrl>
#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "core/cipher/cipher_key.h"
#include "core/dictionary/dictionary.h"
#include "core/login/confirm_password.h"
#include "core/login/select_users.h"
#include "core/settings/settings_store.h"
#include "help/help_books.h"
#include "monitor/monitor_about.h"
#include "monitor/monitor_icons.h"
#include "monitor/monitor_options.h"
#include "monitor/monitor_settings.h"
#include "monitor/monitor_window.h"
#include "monitor/run_monitor.h"
#include "monitor_fixture.h"
#include "passwords/about.h"
#include "passwords/application.h"
#include "passwords/browse/password_list.h"
#include "passwords/browse_passwords.h"
#include "passwords/fake_clipboard.h"
#include "passwords/form/generate_password.h"
#include "passwords/form/update_passwords.h"
#include "passwords/program_names.h"
#include "passwords/send/due_time.h"
#include "passwords/watched_passwords.h"
#include "platform/desktop/fake/fake_desktop.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/ini_file_manager.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/scripted_message_service.h"
#include "platform/storage/view.h"
#include "support/child_windows.h"
#include "support/cipher_change.h"
#include "support/double_click.h"
#include "support/fake_launcher.h"
#include "support/help_page.h"
#include "support/help_shown.h"
#include "support/sample_data.h"
#include "support/showing.h"
#include "support/stored_user.h"
#include "support/test_application.h"
#include "support/typed_record.h"
#include "support/wide_characters.h"

namespace ql::testing {
namespace {

// Each pass opens the monitor over a data folder quillock has not set up, and expects a refusal
// message instead of a window.
TEST_F(MonitorTest, RefusesToRunBeforeTheMainProgramHas) {
    // A folder with no settings file at all, and one whose settings table is empty.
    for (bool fileExists : {false, true}) {
        if (fileExists) {
            // Only on the second pass: opening with true leaves a Configuration file in the
            // folder, still with no settings rows and no users.
            ASSERT_EQ(dictionary_.Access(DataFileId::Configuration).Open(true).code,
                      StorageErrorCode::None);
        }
        EXPECT_FALSE(Open());
        ASSERT_FALSE(messages_.Shown().empty());
        // The refusal names the folder it looked in, and how to name quillock's.
        const QString text = messages_.Shown().back().request.text;
        EXPECT_TRUE(text.startsWith(kRunMainProgramFirst));
        // The folder is the fixture's temporary one, put into the text as it stands, so the user
        // sees where the monitor looked.
        EXPECT_TRUE(text.contains("in the data folder " +
                                  QString::fromStdString(files_.folder.string()) +
                                  ". Start it "
                                  "with Data="))
            << text.toStdString();
        // Besides the message, the scripted service must report that the run was ended after it.
        EXPECT_TRUE(messages_.Ended());
    }
}

// With QL_GD stored as 5, no QL_BS and one user, the loaded settings come out above what was
// stored, and monitoring starts on.
TEST_F(MonitorTest, SettingsLoadRaisesLowLimitsAndSwitchesMonitoringOn) {
    MainProgramHasRun();
    ASSERT_TRUE(Open());
    // The stored pause of 5 is below the lowest accepted, so it is raised to 20.
    EXPECT_EQ(window_->settings().groupDelay, 20);
    // QL_BS is absent, and the group size still reads 7.
    EXPECT_EQ(window_->settings().groupSize, 7);
    EXPECT_TRUE(window_->Monitoring());
    // Without a tray the window shows normally and stays reachable.
    EXPECT_TRUE(window_->isVisible());
    // Alice is the only user, so she is current without being asked for.
    EXPECT_EQ(window_->CurrentUser(), "alice");
    // Nothing was written back.
    SettingsStore store(dictionary_.Access(DataFileId::Configuration));
    // The raised values live only in memory: the store keeps 5 and still has no QL_BS.
    EXPECT_EQ(store.GetConfigValue("QL_GD"), "5");
    EXPECT_EQ(store.GetConfigValue("QL_BS"), "");
}

TEST_F(MonitorTest, AWatchedWindowIsTypedIntoOnceAndAgainAfterItsInterval) {
    MainProgramHasRun();
    // Only Mail is watched (monitor on, repeat 60 seconds). Bank, with monitor off, gets no queue
    // entry although its window is present.
    AddPassword("Mail", true, 60);
    AddPassword("Bank", false, 0);
    desktop_.AddWindow("Mail log-in");
    desktop_.AddWindow("Bank log-in");
    ASSERT_TRUE(Open());
    ASSERT_EQ(window_->queues().Entries().size(), 1u);

    // The first pass finds Mail's window and types its name "me". Tick plays the whole send
    // through on the fake clock.
    Tick();
    EXPECT_EQ(Typed("me"), 1);
    // Ten passes 75 hundredths apart add 7.5 seconds, well within the 60-second repeat, so nothing
    // more is typed.
    for (int i = 0; i < 10; ++i) {
        clock_.Advance(75);
        Tick();
    }
    EXPECT_EQ(Typed("me"), 1) << "typed again before the interval";
    // 6100 hundredths more takes the time since the first typing past 60 seconds, so the next pass
    // types again.
    clock_.Advance(6100);
    Tick();
    EXPECT_EQ(Typed("me"), 2);
    // A repeating entry stays in the queue after it sends, unlike a one-shot Send entry.
    EXPECT_EQ(window_->queues().Entries().size(), 1u);
}

TEST_F(MonitorTest, MonitoringOffTypesNothing) {
    MainProgramHasRun();
    AddPassword("Mail", true, 60);
    desktop_.AddWindow("Mail log-in");
    ASSERT_TRUE(Open());
    // With monitoring off, five passes over an open Mail window type nothing.
    window_->SetMonitoring(false);
    for (int i = 0; i < 5; ++i) {
        clock_.Advance(75);
        Tick();
    }
    EXPECT_EQ(Typed("me"), 0);
    // Nothing was typed while off, so no repeat interval holds it back: the first pass after
    // turning it on types.
    window_->SetMonitoring(true);
    Tick();
    EXPECT_EQ(Typed("me"), 1);
}

TEST_F(MonitorTest, TheFiftyFirstTickRereadsTheSettings) {
    MainProgramHasRun();
    ASSERT_TRUE(Open());
    EXPECT_EQ(window_->settings().groupDelay, 20);
    // New values are written behind the monitor's back, as the main program would write them.
    PutSetting("QL_BS", "3");
    PutSetting("QL_ASK", "1");
    // Fifty passes still use the settings read when the window opened.
    for (int i = 0; i < 50; ++i) {
        Tick();
    }
    EXPECT_EQ(window_->settings().groupDelay, 20);
    EXPECT_EQ(window_->settings().groupSize, 7);
    // The 51st pass rereads the store, where QL_GD is still 5, QL_BS is now 3 and QL_ASK is 1.
    Tick();
    // The re-read's lowest pause is 25, not 20.
    EXPECT_EQ(window_->settings().groupDelay, 25);
    EXPECT_EQ(window_->settings().groupSize, 3);
    EXPECT_EQ(window_->settings().askEveryTime, 1);
    // The reread also passes the new pause and group size on to the send queues' own
    // configuration.
    EXPECT_EQ(window_->queues().Config().groupPause, 25);
    EXPECT_EQ(window_->queues().Config().groupSize, 3);
}

TEST_F(MonitorTest, SendQueuesAOneShotEntryThatTheNextPassSends) {
    MainProgramHasRun();
    AddPassword("Bank", false, 0);
    desktop_.AddWindow("Bank log-in");
    ASSERT_TRUE(Open());
    ASSERT_TRUE(window_->queues().Empty());
    // Name makes the send type the record's name, "me", rather than its preset keys.
    window_->findChild<QComboBox*>("SendChoice")->setCurrentText("Name");
    // Send queues the selected record at once, even though Bank is not watched, and types nothing
    // yet.
    window_->findChild<QPushButton*>("Send")->click();
    ASSERT_EQ(window_->queues().Entries().size(), 1u);
    // Immediate marks the entry as one-shot.
    EXPECT_TRUE(window_->queues().Entries().front().immediate);
    EXPECT_EQ(Typed("me"), 0);

    // This pass starts the entry's wait of a second but does not type. Once the clock has moved
    // 100 hundredths, the following pass types.
    Tick();
    EXPECT_EQ(Typed("me"), 0) << "sent before its second to wait";
    clock_.Advance(100);
    Tick();
    EXPECT_EQ(Typed("me"), 1);
    // Sent once, the one-shot entry is gone.
    EXPECT_TRUE(window_->queues().Empty());
}

// The monitor's window, where the user pressed Send, never gets the keys of a record without a
// window title: they go to the window the user was in before, brought back to the front.
TEST_F(MonitorTest, ASendWithoutTitleGoesToTheWindowTheUserWasInBefore) {
    MainProgramHasRun();
    AddPassword("Notes", false, 0);
    // Notes has no window title to locate, so its keys have no window of their own to go to.
    ChangeStored("Notes", [](Record& r) { r.SetText("P_:WindowTitleToLocate", ""); });
    const WindowHandle editor = desktop_.AddWindow("Notes - Editor");
    // The editor window has the focus before the monitor opens.
    desktop_.Focus(editor);
    ASSERT_TRUE(Open());
    // This pass sees the editor in front.
    Tick();
    // Then a window under the monitor's program name comes to the front, as when the user goes
    // there to press Send. The pass after sees it too, and the editor remains the window to go
    // back to.
    desktop_.Focus(desktop_.AddWindow("Quillock Monitor", kMonitorName));
    Tick();
    window_->findChild<QComboBox*>("SendChoice")->setCurrentText("Name");
    window_->findChild<QPushButton*>("Send")->click();
    // Only what this send does is left in the log to search.
    desktop_.ClearLog();
    clock_.Advance(100);
    Tick();
    const auto& log = desktop_.Log();
    // The typed text is searched from the activation onward, so the editor must be brought forward
    // before the keys arrive.
    const auto activated = std::find(log.begin(), log.end(), "activate " + std::to_string(editor));
    ASSERT_NE(activated, log.end());
    EXPECT_NE(std::find(activated, log.end(), "text me"), log.end());
    EXPECT_EQ(desktop_.ForegroundWindow(), editor);
    // No message is shown: the missing title is not treated as an error.
    EXPECT_TRUE(messages_.Shown().empty());
    EXPECT_TRUE(HelpPageSays("monitor.html",
                             "A record without a window title is typed into the window you were "
                             "in before the monitor"));
}

TEST_F(MonitorTest, WithTwoUsersNobodyIsWatchedUntilOneIsChosen) {
    MainProgramHasRun();
    // A second user means the monitor cannot pick one by itself.
    AddUser("bob");
    AddPassword("Mail", true, 60);
    desktop_.AddWindow("Mail log-in");
    ASSERT_TRUE(Open());
    // With nobody current nothing is queued, so a pass with Mail's window open types nothing.
    EXPECT_EQ(window_->CurrentUser(), kNoUserSelected);
    EXPECT_TRUE(window_->queues().Empty());
    Tick();
    EXPECT_EQ(Typed("me"), 0);
    // Choosing alice queues her watched record, and the next pass types it.
    window_->SetCurrentUser("alice");
    Tick();
    EXPECT_EQ(Typed("me"), 1);
}

// The tray menu's items, by name, with "!" marking a disabled one.
std::vector<std::string> MenuItems(QMenu& menu) {
    // Separators are skipped, and a disabled item's text gets a leading !, so a disabled Restore
    // would read "!Restore".
    std::vector<std::string> items;
    for (QAction* a : menu.actions()) {
        if (!a->isSeparator()) {
            items.push_back((a->isEnabled() ? "" : "!") + a->text().toStdString());
        }
    }
    return items;
}

TEST_F(MonitorTest, TheTrayMenuOffersWhatTheWindowStateAllows) {
    MainProgramHasRun();
    ASSERT_TRUE(Open());
    using Items = std::vector<std::string>;
    // While the window shows there is no Restore or Preferences, and Exit is plain.
    EXPECT_EQ(MenuItems(*window_->TrayMenu()),
              (Items{"&Turn Monitor Off", "&Refresh", "&About", "&Exit"}));
    EXPECT_TRUE(HelpPageSays("monitor.html",
                             "Tools opens a menu of Turn Monitor Off (or On), Refresh, About and "
                             "Exit"));
    // Turning monitoring off from the menu changes the first item's text to On.
    window_->TrayMenu()->findChild<QAction*>("ToggleMonitor")->trigger();
    EXPECT_FALSE(window_->Monitoring());
    window_->hide();
    // Hidden, the menu adds Restore and Preferences and names Exit in full. None carries a !, so
    // every item is enabled.
    EXPECT_EQ(MenuItems(*window_->TrayMenu()),
              (Items{"&Turn Monitor On", "&Refresh", "Restore", "&Preferences", "&About",
                     "&Exit Quillock Monitor"}));
    EXPECT_TRUE(HelpPageSays("monitor.html", "Exit Quillock Monitor ends it."));
}

TEST_F(MonitorTest, AskingForTheUserEveryTimeLeavesOnlyRestoreInTheTray) {
    MainProgramHasRun();
    // QL_ASK 1 means every restore asks for the user.
    PutSetting("QL_ASK", "1");
    ASSERT_TRUE(Open());
    window_->hide();
    // With the window hidden, the monitor toggle, Refresh and Preferences are left out, and Exit
    // keeps its short text.
    EXPECT_EQ(MenuItems(*window_->TrayMenu()),
              (std::vector<std::string>{"Restore", "&About", "&Exit"}));
}

TEST_F(MonitorTest, PresetSendWithNoProgramSendsTheRecordsOwnScript) {
    MainProgramHasRun();
    AddPassword("Bank", false, 0);
    // A record whose program is "n/a" starts nothing.
    ChangeStored("Bank", [](Record& r) {
        // A program of n/a starts nothing, and the paste keys type the name and then x.
        r.SetText("P_:Filename", "n/a");
        r.SetText("P_:Paste", "[NAME]x");
    });
    desktop_.AddWindow("Bank log-in");
    ASSERT_TRUE(Open());
    // The send choice is left at its first item, Preset, so the record's own keys are sent.
    window_->findChild<QPushButton*>("Send")->click();
    ASSERT_EQ(window_->queues().Entries().size(), 1u);
    clock_.Advance(100);
    Tick();
    // Name "me" followed by the x gives "mex", typed once.
    EXPECT_EQ(Typed("mex"), 1);
    // n/a is not reported as a missing program.
    EXPECT_TRUE(messages_.Shown().empty());
}

TEST_F(MonitorTest, TheWindowKeepsItsPlaceInQlmonIniUnderMain) {
    MainProgramHasRun();
    // QLMON.INI lives in the temporary folder, so the place written can be read back.
    GlobalIniManager().Initialize(dir_.filePath("QLMON.INI"));
    ASSERT_TRUE(Open());
    window_->move(40, 50);
    // The position is read after the move, so the comparison is with where the window really went.
    const QPoint placed = window_->pos();
    // Closing writes XPos under the Main section.
    window_->close();
    EXPECT_FALSE(GlobalIniManager().Get("Main", "XPos").isEmpty());
    // A fresh window reads the place back.
    ASSERT_TRUE(Open());
    EXPECT_EQ(window_->pos(), placed);
    // The ini manager is global to the program, so it is shut down before the test ends.
    GlobalIniManager().Shutdown();
}

TEST_F(MonitorTest, TheListKeepsItsLayoutInQlmonIniUnderMain) {
    MainProgramHasRun();
    GlobalIniManager().Initialize(dir_.filePath("QLMON.INI"));
    ASSERT_TRUE(Open());
    PasswordListExt& ext = window_->List()->Extension();
    const size_t designed = ext.ShownColumns().size();
    // The list opens with eight shown columns.
    EXPECT_EQ(designed, 8u);
    ext.SetCurrentColumn(4);
    // Column 4 is hidden, a layout change the ini must keep.
    ext.HideColumn();
    window_->close();
    // The window is closed and deleted before the file is read, so whatever it writes on going is
    // already there.
    delete window_.data();

    QFile ini(dir_.filePath("QLMON.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    EXPECT_TRUE(text.contains("[Main]"));
    // The list's layout is stored under a ?List key in the [Main] section, not under the main
    // program's BrowsePasswords name.
    EXPECT_TRUE(text.contains("?List"));
    EXPECT_FALSE(text.contains("BrowsePasswords"));

    ASSERT_TRUE(Open());
    // Reopened, the list shows one column fewer.
    EXPECT_EQ(window_->List()->Extension().ShownColumns().size(), designed - 1);
    GlobalIniManager().Shutdown();
}

// Runs events until `done` holds, for at most a few seconds.
template <typename F>
bool WaitFor(F done) {
    // At most 200 rounds of up to 20 ms of events each bound the wait near four seconds. done is
    // asked once more at the end, so a condition met in the last round still counts.
    for (int i = 0; i < 200 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

SelectUsers* ShowingSelectUsers(QWidget* owner) {
    // Only a visible dialog counts, so a waiter can tell a shown SelectUsers from one that still
    // exists but has gone from the screen.
    for (SelectUsers* w : owner->findChildren<SelectUsers*>()) {
        if (w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

TEST_F(MonitorTest, RestoreWithoutAUserAsksForOneFirst) {
    MainProgramHasRun();
    AddUser("bob");
    AddPassword("Mail", true, 60);
    ASSERT_TRUE(Open());
    // There are two users and none is chosen.
    ASSERT_EQ(window_->CurrentUser(), kNoUserSelected);

    // Cancelled: still nobody, and nothing watched.
    window_->Restore();
    ASSERT_TRUE(WaitFor([&] { return ShowingSelectUsers(window_) != nullptr; }));
    // Cancelling leaves nobody current, and the watch queue stays empty.
    ShowingSelectUsers(window_)->findChild<QPushButton*>("cancelButton")->click();
    ASSERT_TRUE(WaitFor([&] { return ShowingSelectUsers(window_) == nullptr; }));
    EXPECT_EQ(window_->CurrentUser(), kNoUserSelected);
    EXPECT_TRUE(window_->queues().Empty());

    // Chosen: that user's watched records are watched and listed.
    window_->Restore();
    ASSERT_TRUE(WaitFor([&] { return ShowingSelectUsers(window_) != nullptr; }));
    // Select takes the user the dialog has chosen, alice here. Her watched Mail is then queued and
    // listed, and the window shows.
    ShowingSelectUsers(window_)->findChild<QPushButton*>("selectButton")->click();
    ASSERT_TRUE(WaitFor([&] { return window_->CurrentUser() == "alice"; }));
    EXPECT_EQ(window_->queues().Entries().size(), 1u);
    EXPECT_EQ(Rows(), 1);
    EXPECT_TRUE(window_->isVisible());
}

// What ends a running qlmon besides Exit: kill's SIGTERM, Ctrl+C, the end of its terminal, and
// the end of the desktop session (the session manager has the application quit). Each closes
// the window as Exit does, so its list layout and place are saved, and the window (with the
// send engine) is gone before the program's desktop.
TEST_F(MonitorTest, SignalsAndTheSessionsEndCloseTheMonitorAsExitDoes) {
    MainProgramHasRun();
    AddPassword("Mail", false, 0);
    const QString ini = dir_.filePath("QLMON.INI");
    GlobalIniManager().Initialize(ini);
    // Four ways to end the run, each raised from inside the running event loop.
    const struct {
        const char* what;
        std::function<void()> end;
    } cases[] = {
        {"SIGTERM", [] { raise(SIGTERM); }},
        {"SIGINT", [] { raise(SIGINT); }},
        {"SIGHUP", [] { raise(SIGHUP); }},
        {"session end", [] { QCoreApplication::quit(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The ini is removed before each case, so each case must write its own layout and place.
        QFile::remove(ini);
        QPointer<MonitorWindow> running;
        // A zero-time shot fires once RunMonitor's event loop is running. It finds the monitor
        // among the top-level windows, then ends the run.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* monitor = dynamic_cast<MonitorWindow*>(w)) {
                    running = monitor;
                }
            }
            c.end();
        });
        // RunMonitor returns 0 each time, the same as a normal Exit.
        EXPECT_EQ(RunMonitor(dictionary_, clock_, desktop_), 0);
        // A null QPointer shows the window was deleted before RunMonitor returned.
        EXPECT_TRUE(running.isNull()) << "the window outlives the program's run";
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "nothing saved";
        const QString text = QString::fromUtf8(file.readAll());
        // Both the list layout and the window place were saved by the close.
        EXPECT_TRUE(text.contains("?List")) << text.toStdString();
        EXPECT_TRUE(text.contains("XPos")) << text.toStdString();
    }
    GlobalIniManager().Shutdown();
}

TEST_F(MonitorTest, RestoreAndExitRunOnlyOnceTheTrayMenuHasReturned) {
    // Both take the tray icon away; the menu and the icon's click are still on the stack
    // when an item is triggered.
    MainProgramHasRun();
    ASSERT_TRUE(Open());
    window_->hide();
    // Restore is deferred: right after the trigger the window is still hidden, and it shows only
    // once the event loop has run.
    window_->TrayMenu()->findChild<QAction*>("Restore")->trigger();
    EXPECT_FALSE(window_->isVisible());
    ASSERT_TRUE(WaitFor([&] { return window_->isVisible(); }));

    // Exit likewise leaves the window in sight at first, then hides or deletes it from the event
    // loop.
    window_->TrayMenu()->findChild<QAction*>("Exit")->trigger();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(WaitFor([&] { return window_.isNull() || !window_->isVisible(); }));
}

TEST_F(MonitorTest, AChildWithoutTextConfirmsAWindowAsAngleBrackets) {
    // Two windows of the record's title; only the second has a child without text.
    MainProgramHasRun();
    AddPassword("Mail", true, 0);
    // <> asks for a window that has a child without text.
    ChangeStored("Mail", [&](Record& r) { r.SetText("P_:WindowContents", "<>"); });
    const WindowHandle first = desktop_.AddWindow("Mail log-in");
    // The first window's only child has text, so it does not match; the second's untitled child
    // does.
    desktop_.AddChild(first, "User name");
    const WindowHandle second = desktop_.AddWindow("Mail log-in");
    desktop_.AddChild(second, "");
    ASSERT_TRUE(Open());
    Tick();
    // Typed once, into the second window only.
    EXPECT_EQ(Typed("me"), 1);
    const auto& log = desktop_.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "activate " + std::to_string(second)), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), "activate " + std::to_string(first)), log.end());
    // The main program's lists leave such a child out.
    EXPECT_TRUE(testing::ReadChildWindows(desktop_, second).empty());
    EXPECT_EQ(
        testing::ReadChildWindows(desktop_, second, UntitledChildren::ShownAsBrackets).front().text,
        "<>");
}

TEST_F(MonitorTest, LogInWindowsComeToTheFrontWhenTheyShow) {
    MainProgramHasRun();
    ASSERT_TRUE(Open());
    // Plain widgets carry the object names of the two log-in dialogs, and a third carries another
    // name.
    for (const char* name : {"SelectUsers", "ConfirmPassword", "Other"}) {
        SCOPED_TRACE(name);
        QWidget shown;
        shown.setObjectName(name);
        // Each starts minimized.
        shown.showMinimized();
        // Two rounds of events let the monitor's reaction to the show take effect.
        QApplication::processEvents();
        QApplication::processEvents();
        // The two log-in names come out restored, while Other stays minimized.
        EXPECT_EQ(shown.isMinimized(), std::string(name) == "Other");
    }
}

TEST_F(MonitorTest, F1InTheMainWindowOpensItsHelpPage) {
    // The monitor's help book is in use for this test and is reset at its end.
    UseHelpBook(MonitorHelp());
    MainProgramHasRun();
    AddPassword("Mail", false, 0);
    ASSERT_TRUE(Open());
    // The focus is on the list, so F1 starts from a child of the window.
    window_->List()->List()->setFocus();
    EXPECT_EQ(HelpPageAfterF1(window_), "monitor.html");
    UseHelpBook({});
}

TEST_F(MonitorTest, AboutIsTheMonitorsOwn) {
    MainProgramHasRun();
    ASSERT_TRUE(Open());
    window_->TrayMenu()->findChild<QAction*>("About")->trigger();
    MonitorAbout* about = Showing<MonitorAbout>();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About");
    EXPECT_EQ(about->findChild<QLabel*>("nameLabel")->text(), "<b>Quillock Monitor</b>");
    EXPECT_TRUE(HelpPageSays("about.html",
                             "The Quillock Monitor's window \"About\" shows the monitor's version "
                             "and what it does; OK closes it."));
    about->findChild<QPushButton*>("okButton")->click();
    // OK closes About once events have run.
    EXPECT_TRUE(WaitFor([&] { return Showing<MonitorAbout>() == nullptr; }));
}

// What quillock does to a record while the monitor runs: a plain update of the file.
void ChangeAsQuillockDoes(Dictionary& dictionary, const char* service, const char* name,
                          const char* notes) {
    // The record is read as stored, two text fields are changed, and it is written back silently,
    // so the monitor is not told.
    Record r = ReadPassword(dictionary, service);
    r.SetText("P_:Name", name);
    r.SetText("P_:Notes", notes);
    ASSERT_EQ(dictionary.Access(DataFileId::Passwords).UpdateRecordSilently(r),
              CompletionLevel::Benign);
}

template <class T>
T* WaitShowing() {
    T* shown = nullptr;
    // Returns null when nothing of type T shows within WaitFor's bound; callers check for that.
    WaitFor([&] { return (shown = Showing<T>()) != nullptr; });
    return shown;
}

TEST_F(MonitorTest, QuillocksChangesReachTheListAndEveryActionAndAreNeverOverwritten) {
    MainProgramHasRun();
    AddPassword("Bank", false, 0);
    desktop_.AddWindow("Bank log-in");
    ASSERT_TRUE(Open());
    // Column 2 shows the record's name.
    ASSERT_EQ(Cell(0, 2).toString(), "me");

    // The first change is made behind the monitor's back.
    ChangeAsQuillockDoes(dictionary_, "Bank", "newer", "from quillock");
    // The watch pass that re-reads the settings shows the change.
    for (int i = 0; i < kRereadEveryTicks; ++i) {
        Tick();
    }
    EXPECT_EQ(Cell(0, 2).toString(), "newer");

    // Changed again, with the list not yet refreshed: each action reads the record anew.
    ChangeAsQuillockDoes(dictionary_, "Bank", "newest", "changed again");
    auto* choice = window_->findChild<QComboBox*>("SendChoice");
    choice->setCurrentText("Notes");
    // Clipboard with Notes copies the notes as stored now, not as listed.
    window_->findChild<QPushButton*>("Clipboard")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "changed again");
    choice->setCurrentText("Name");
    // Send with Name types newest: the record is read when the action runs, not taken from the
    // list.
    window_->findChild<QPushButton*>("Send")->click();
    clock_.Advance(100);
    Tick();
    EXPECT_EQ(Typed("newest"), 1);
    // Neither the listed name nor the first one is typed.
    EXPECT_EQ(Typed("newer") + Typed("me"), 0);

    ChangeAsQuillockDoes(dictionary_, "Bank", "latest", "kept");
    // Edit also loads the stored record, so the form shows latest.
    window_->findChild<QPushButton*>("Edit")->click();
    auto* form = WaitShowing<UpdatePasswordsWindow>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->findChild<QLineEdit*>("nameEntry")->text(), "latest");
    // The confirmation must match the password entry for OK to save.
    form->findChild<QLineEdit*>("confirmPasswordEntry")->setText("pw");
    // Monitor is the only change the editor makes.
    form->findChild<QCheckBox*>("monitorCheck")->setChecked(true);
    form->findChild<QPushButton*>("okButton")->click();
    ASSERT_TRUE(WaitFor([&] { return Showing<UpdatePasswordsWindow>() == nullptr; }));
    const Record stored = ReadPassword(dictionary_, "Bank");
    // The save kept latest and kept, the values quillock wrote last, and added only Monitor 1.
    EXPECT_EQ(stored.Clipped("P_:Name"), "latest");
    EXPECT_EQ(stored.Clipped("P_:Notes"), "kept");
    EXPECT_EQ(stored.Number("P_:Monitor"), 1);
    EXPECT_TRUE(
        HelpPageSays("monitor.html", "Every button works on the record as it is stored now"));
}

// quillock's change of the field cipher: every record enciphered anew, then EncType.
void ChangeCipherAsQuillockDoes(Dictionary& dictionary, int32_t from, int32_t to) {
    // Every record is enciphered again from EncType from to EncType to, with the key
    // PrepareCipherKey gives.
    ChangeCipherElsewhere(dictionary, PrepareCipherKey(), from, to);
}

std::string StoredPassword(Dictionary& dictionary, const char* service, int32_t encType) {
    // The password is deciphered as the given EncType would have it. A failure gives "(not
    // deciphered)", so a mismatch shows up as text in the expectation.
    const SendRecord send = SendRecordOf(ReadPassword(dictionary, service));
    CipherPasswordDecipher decipher(PrepareCipherKey(), [encType] { return encType; });
    const DecipheredPassword plain = decipher.Decipher(*send.storedPassword);
    return plain.ok ? plain.password.str() : std::string("(not deciphered)");
}

// The password form of one of the two programs, once it shows over `owner`.
UpdatePasswordsWindow* FormOver(QWidget* owner) {
    UpdatePasswordsWindow* form = nullptr;
    WaitFor([&] {
        // Takes the last visible form among owner's own children; a form shown over the other
        // program's window is not one of them.
        for (UpdatePasswordsWindow* found : owner->findChildren<UpdatePasswordsWindow*>()) {
            if (found->isVisible()) {
                form = found;
            }
        }
        return form != nullptr;
    });
    return form;
}

void FillAndSave(UpdatePasswordsWindow* form, const char* service, const char* name) {
    ASSERT_NE(form, nullptr);
    // The form is held in a QPointer because it may be deleted as it closes; the wait accepts gone
    // or hidden.
    QPointer<UpdatePasswordsWindow> open(form);
    TypeRecord(form, service, name);
    form->findChild<QPushButton*>("okButton")->click();
    ASSERT_TRUE(WaitFor([&] { return open.isNull() || !open->isVisible(); }));
}

// Both programs remember the name of the record saved last in the user's row. A save in one
// while the other's window was open never makes the other's save look failed: each record is
// saved, no "Record Changed" appears, and the row holds the last name saved.
TEST_F(MonitorTest, SavesInQuillockAndTheMonitorNeverRefuseEachOthersUserRow) {
    MainProgramHasRun();
    // EncType 1, so both programs encipher the same way.
    PutSetting("EncType", "1");
    ASSERT_TRUE(Open());
    // quillock on the same data folder, with a browse of alice open.
    Dictionary quillock;
    quillock.Initialize(errors_, files_, clock_);
    FakeClipboard clipboard;
    Application app(quillock, clock_, desktop_, clipboard);
    ASSERT_TRUE(LoadSettings(app.settingsStore(), app.settings()));
    // The browse is given user 1 to log in, and is waited on until it has a session.
    app.autoLoginUser = 1;
    BrowseOptions options;
    options.launcher = &launcher_;
    QPointer<BrowsePasswords> browse = OpenBrowsePasswords(app, options);
    ASSERT_TRUE(WaitFor([&] { return browse && browse->Session().has_value(); }));
    // Reads alice's row through the monitor's own dictionary, by name, and returns the name of the
    // record saved last.
    const auto lastNameUsed = [this] {
        Record alice = dictionary_.Access(DataFileId::Users).NewRecord();
        alice.SetText("U_:Name", "alice");
        EXPECT_EQ(dictionary_.Access(DataFileId::Users).FetchSilently("U_:KEYNAME", alice),
                  CompletionLevel::Benign);
        return alice.Clipped("U_:LastNameUsed");
    };

    // The monitor's editor opens; quillock saves a record; then the editor saves.
    window_->findChild<QPushButton*>("Add")->click();
    UpdatePasswordsWindow* editor = FormOver(window_);
    browse->findChild<QPushButton*>("addButton")->click();
    FillAndSave(FormOver(browse), "Mail", "from quillock");
    EXPECT_EQ(lastNameUsed(), "from quillock");
    FillAndSave(editor, "Bank", "from the monitor");
    EXPECT_EQ(lastNameUsed(), "from the monitor");
    // The browse logged in before both saves, and saves once more.
    browse->findChild<QPushButton*>("addButton")->click();
    // The browse, logged in before both saves, saves again after the monitor changed the row.
    FillAndSave(FormOver(browse), "Shop", "again from quillock");
    EXPECT_EQ(lastNameUsed(), "again from quillock");

    // No message at all, Record Changed included; if one shows, its title is printed.
    EXPECT_TRUE(messages_.Shown().empty()) << messages_.Shown().front().request.title.toStdString();
    for (const char* service : {"Mail", "Bank", "Shop"}) {
        // All three records were saved, and each belongs to alice.
        EXPECT_EQ(ReadPassword(dictionary_, service).Clipped("P_:User"), "alice") << service;
    }
    browse->close();
    WaitFor([&] { return browse.isNull(); });
    // The browse is closed and gone before quillock's dictionary shuts down.
    quillock.Shutdown();
}

// A user deleted in quillock is not the monitor's any more: an editor open on his records saves
// nothing, and from the next re-read on nobody is current, so nothing of his is watched, listed
// or sent.
TEST_F(MonitorTest, AUserDeletedInQuillockIsNoLongerWatchedOrWrittenFor) {
    MainProgramHasRun();
    AddUser("bob");
    PutSetting("EncType", "1");
    // Bank is watched, so alice's queue will not be empty.
    AddPassword("Bank", true, 0);
    desktop_.AddWindow("Bank log-in");
    ASSERT_TRUE(Open());
    // bob exists too, so alice is chosen by hand.
    window_->SetCurrentUser("alice");
    ASSERT_FALSE(window_->queues().Empty());
    window_->findChild<QPushButton*>("Add")->click();
    // An Add editor is open when she is deleted.
    UpdatePasswordsWindow* editor = FormOver(window_);
    ASSERT_NE(editor, nullptr);
    // Alice is deleted through the same data files, so the monitor is not told.
    DeleteUserElsewhere(files_, clock_, "alice");  // quillock's User Setup

    TypeRecord(editor, "Shop", "me");
    // The save is refused under Record Not Saved, and the editor stays open.
    editor->findChild<QPushButton*>("okButton")->click();
    ASSERT_FALSE(messages_.Shown().empty());
    EXPECT_EQ(messages_.Shown().back().request.title, "Record Not Saved");
    EXPECT_TRUE(editor->isVisible());
    editor->findChild<QPushButton*>("cancelButton")->click();
    ASSERT_TRUE(WaitFor([&] { return Showing<UpdatePasswordsWindow>() == nullptr; }));

    // The very next pass types nothing of hers.
    Tick();
    EXPECT_EQ(window_->CurrentUser(), kNoUserSelected);
    EXPECT_TRUE(window_->queues().Empty());
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Typed("me"), 0);
    int64_t count = -1;
    // The file holds no records: Bank went with alice, and Shop was never saved.
    ASSERT_TRUE(dictionary_.Access(DataFileId::Passwords).file().Count(count));
    EXPECT_EQ(count, 0);
    // Add and Edit act for nobody.
    window_->findChild<QPushButton*>("Add")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Showing<UpdatePasswordsWindow>(), nullptr);
    EXPECT_TRUE(HelpPageSays("monitor.html", "a user deleted in Quillock is no longer watched."));
}

TEST_F(MonitorTest, AfterACipherChangeTheMonitorDeciphersAndSavesWithTheNewCipher) {
    MainProgramHasRun();
    // EncType is 0 at the start.
    PutSetting("EncType", "0");
    AddPassword("Bank", false, 0);
    ChangeStored("Bank", [&](Record& r) { r.SetText("P_:ConfirmPassword", "pw"); });
    ASSERT_TRUE(Open());
    // The cipher changes to 1 while the monitor runs; the stored Bank now deciphers as pw only
    // with 1.
    ChangeCipherAsQuillockDoes(dictionary_, 0, 1);
    ASSERT_EQ(StoredPassword(dictionary_, "Bank", 1), "pw");

    window_->findChild<QComboBox*>("SendChoice")->setCurrentText("Password");
    // Clipboard with Password deciphers with the new cipher.
    window_->findChild<QPushButton*>("Clipboard")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "pw");

    window_->findChild<QPushButton*>("Edit")->click();
    auto* form = WaitShowing<UpdatePasswordsWindow>();
    ASSERT_NE(form, nullptr);
    // The editor shows the plain password, deciphered the same way.
    EXPECT_EQ(form->findChild<QLineEdit*>("passwordEntry")->text(), "pw");
    form->findChild<QLineEdit*>("passwordEntry")->setText("new pw");
    form->findChild<QLineEdit*>("confirmPasswordEntry")->setText("new pw");
    form->findChild<QPushButton*>("okButton")->click();
    ASSERT_TRUE(WaitFor([&] { return Showing<UpdatePasswordsWindow>() == nullptr; }));
    // Saved under cipher 1.
    EXPECT_EQ(StoredPassword(dictionary_, "Bank", 1), "new pw");

    // Changed again while the editor is open: the editor's cipher is the old one, so nothing
    // is written and the user is told.
    window_->findChild<QPushButton*>("Edit")->click();
    form = WaitShowing<UpdatePasswordsWindow>();
    ASSERT_NE(form, nullptr);
    // Changed to 2 after the editor opened with 1.
    ChangeCipherAsQuillockDoes(dictionary_, 1, 2);
    form->findChild<QLineEdit*>("passwordEntry")->setText("lost");
    form->findChild<QLineEdit*>("confirmPasswordEntry")->setText("lost");
    form->findChild<QPushButton*>("okButton")->click();
    ASSERT_FALSE(messages_.Shown().empty());
    // The save is refused, and the form stays open.
    EXPECT_EQ(messages_.Shown().back().request.title, "Cannot Save Changes");
    EXPECT_TRUE(form->isVisible());
    // The stored password is still new pw, now under 2: the editor wrote nothing.
    EXPECT_EQ(StoredPassword(dictionary_, "Bank", 2), "new pw");
    form->findChild<QPushButton*>("cancelButton")->click();
    ASSERT_TRUE(WaitFor([&] { return Showing<UpdatePasswordsWindow>() == nullptr; }));
    window_->findChild<QComboBox*>("SendChoice")->setCurrentText("Password");
    window_->findChild<QPushButton*>("Clipboard")->click();
    // After Cancel, the clipboard deciphers with 2.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "new pw");
}

// quillock changes the field cipher while a watched record waits: whatever reads the records
// again next (the window activated long before the settings are re-read, or the watch pass
// itself) takes up the new cipher first, so the password typed is the record's own.
TEST_F(MonitorTest, AfterACipherChangeTheWatchedPasswordIsTypedRightOnEveryPath) {
    MainProgramHasRun();
    PutSetting("EncType", "0");
    // Monitor on, repeat 60 and keys [PASSWORD], so the typed text is the password itself.
    AddPasswordRecord(dictionary_, {.service = "Bank",
                                    .password = "pw",
                                    .windowTitle = "Bank log-in",
                                    .paste = "[PASSWORD]",
                                    .monitor = true,
                                    .repeatSeconds = 60});
    desktop_.AddWindow("Bank log-in");
    ASSERT_TRUE(Open());
    Tick();
    // Typed once under cipher 0.
    ASSERT_EQ(Typed("pw"), 1);

    ChangeCipherAsQuillockDoes(dictionary_, 0, 1);
    QEvent activate(QEvent::WindowActivate);
    // The cipher changes, then the monitor's window is activated before any reread.
    QCoreApplication::sendEvent(window_, &activate);
    // The clock goes past the 60-second repeat, so the next pass types again, deciphering with 1.
    clock_.Advance(6100);
    Tick();
    EXPECT_EQ(Typed("pw"), 2) << "after the window was activated";

    // Changed again, this time with no activation, so only the watch passes can take it up.
    ChangeCipherAsQuillockDoes(dictionary_, 1, 2);
    clock_.Advance(6100);
    Tick();
    Tick();
    EXPECT_EQ(Typed("pw"), 3) << "on the watch pass alone";
    // The pass read EncType 2 into the settings.
    EXPECT_EQ(window_->settings().encType, 2);
}

TEST_F(MonitorTest, StartUrlOpensOnlyWhatThePasswordBrowseOpens) {
    MainProgramHasRun();
    AddPassword("Bank", false, 0);
    ASSERT_TRUE(Open());
    // An empty file in the temporary folder gives a document with a real full path.
    const QString document = dir_.filePath("statement.doc");
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const std::pair<QString, QString> cases[] = {
        {"https://bank.example/login", "https://bank.example/login"},
        {"ftp://files.example/x", "ftp://files.example/x"},
        {"mailto:me@example.com", "mailto:me@example.com"},
        {"www.example.com", "http://www.example.com"},
        {document, QUrl::fromLocalFile(document).toString()},
        {"statement.doc", {}},
        {"/bin/sh -c 'rm -rf ~'", {}},
        {"javascript:alert(1)", {}},
        {"smb://server/share", {}},
    };
    for (const auto& [text, opened] : cases) {
        SCOPED_TRACE(text.toStdString());
        // Each case stores its address in Bank, which is read anew at the click.
        ChangeStored("Bank", [&](Record& r) { r.SetText("P_:URL", text.toStdString()); });
        launcher_.urls.clear();
        const size_t told = messages_.Shown().size();
        window_->findChild<QPushButton*>("StartUrl")->click();
        if (!opened.isEmpty()) {
            EXPECT_EQ(launcher_.urls, std::vector<QString>{opened});
            EXPECT_EQ(messages_.Shown().size(), told);
        } else {
            // Refused: nothing is launched, and one message titled Start URL is shown.
            EXPECT_TRUE(launcher_.urls.empty());
            ASSERT_EQ(messages_.Shown().size(), told + 1);
            EXPECT_EQ(messages_.Shown().back().request.title, "Start URL");
        }
    }
    // No case started a program, only URLs.
    EXPECT_TRUE(launcher_.programs.empty());
}

// An address that nothing on the computer can open: no opener or browser to start, or the
// opener gives up a moment later. Either way the user is told, naming the address.
TEST_F(MonitorTest, StartUrlTellsWhenNothingCanOpenTheAddress) {
    MainProgramHasRun();
    AddPassword("Bank", false, 0);
    ChangeStored("Bank", [&](Record& r) { r.SetText("P_:URL", "https://bank.example/login"); });
    ASSERT_TRUE(Open());
    for (const auto outcome :
         {FakeLauncher::Outcome::NothingStarts, FakeLauncher::Outcome::OpenerGivesUp}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        // The fake launcher either starts nothing or reports a failure a moment later.
        launcher_.outcome = outcome;
        const size_t told = messages_.Shown().size();
        window_->findChild<QPushButton*>("StartUrl")->click();
        // The message may come after the click returns, so events are run until it shows.
        ASSERT_TRUE(WaitFor([&] { return messages_.Shown().size() > told; }));
        const MessageRequest& shown = messages_.Shown().back().request;
        EXPECT_EQ(shown.title, "Start URL");
        EXPECT_TRUE(shown.text.contains("https://bank.example/login")) << shown.text.toStdString();
        if (outcome == FakeLauncher::Outcome::OpenerGivesUp) {
            // When the opener gives up, its failure text is part of the message.
            EXPECT_TRUE(shown.text.contains(launcher_.failure)) << shown.text.toStdString();
        }
        // Exactly one message per click.
        EXPECT_EQ(messages_.Shown().size(), told + 1);
    }
    EXPECT_TRUE(HelpPageSays("monitor.html",
                             "as Start URL in Quillock's password list does: an http, https, ftp "
                             "or mailto address, or a document given by its full path. Anything "
                             "else is not opened, and a message says why; so does a desktop where "
                             "nothing can open the address."));
}

TEST_F(MonitorTest, TheTrayIconAnimatesOnlyWhileItWatches) {
    MainProgramHasRun();
    AddPassword("Mail", true, 60);
    ASSERT_TRUE(Open());
    std::vector<QString> shown;
    // Nine passes walk the icon frames up from 1 to 5 and back to 1.
    for (int i = 0; i < 9; ++i) {
        Tick();
        shown.push_back(window_->TrayIconName());
    }
    EXPECT_EQ(shown,
              (std::vector<QString>{"bar1_ico", "bar2_ico", "bar3_ico", "bar4_ico", "bar5_ico",
                                    "bar4_ico", "bar3_ico", "bar2_ico", "bar1_ico"}));
    // Monitoring off: it stands still.
    window_->SetMonitoring(false);
    Tick();
    Tick();
    EXPECT_EQ(window_->TrayIconName(), "bar1_ico");
    // Nothing to watch: the idle icon, red while every restore asks for the user.
    window_->SetMonitoring(true);
    // An empty user leaves nothing to watch.
    window_->SetCurrentUser({});
    Tick();
    EXPECT_EQ(window_->TrayIconName(), "QL_ICO");
    PutSetting("QL_ASK", "1");
    // QL_ASK 1 takes effect only at the reread.
    for (int i = 0; i < kRereadEveryTicks; ++i) {
        Tick();
    }
    EXPECT_EQ(window_->TrayIconName(), "RED_ICO");
    // With alice chosen, the animation resumes in its red frames, at frame 2.
    window_->SetCurrentUser("alice");
    Tick();
    EXPECT_EQ(window_->TrayIconName(), AnimationIconName(2, true));
    EXPECT_EQ(AnimationIconName(2, true), "rbar2_ico");
}

TEST_F(MonitorTest, RowsShowTheirIconAndDatesInTheProgramsPicture) {
    MainProgramHasRun();
    AddPassword("Expired", false, 0);
    AddPassword("Plain", false, 0);
    AddPassword("Watched", true, 0);
    // Expired's expiry date is yesterday.
    ChangeStored("Expired", [&](Record& r) { r.SetNumber("P_:ExpiryDate", clock_.Today() - 1); });
    ASSERT_TRUE(Open());
    ASSERT_EQ(Rows(), 3);
    // Icons are compared as 16-pixel images, since QIcon has no equality.
    const auto iconOf = [](RowIconKind kind) { return RowIcon(kind).pixmap(16).toImage(); };
    const auto rowIcon = [&](int row) {
        return Cell(row, 0, Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
    };
    // The rows list Expired, Plain and Watched in that order.
    EXPECT_EQ(rowIcon(0), iconOf(RowIconKind::Expired));
    EXPECT_EQ(rowIcon(1), iconOf(RowIconKind::Blank));
    EXPECT_EQ(rowIcon(2), iconOf(RowIconKind::Watched));
    // The first column shows only the icon.
    EXPECT_TRUE(Cell(0, 0).toString().isEmpty());
    // Column 5 shows the expiry date formatted with the @d17 picture and clipped on the right.
    EXPECT_EQ(Cell(0, 5).toString().toStdString(),
              ClipRight(Format(double(clock_.Today() - 1), "@d17").value_or("")));
    // Watched wins over expired; a record without an expiry date never expires.
    EXPECT_EQ(RowIconOf(1, clock_.Today() - 1, clock_.Today()), RowIconKind::Watched);
    EXPECT_EQ(RowIconOf(0, 0, clock_.Today()), RowIconKind::Blank);
    // An expiry of today still shows blank: only a date before today counts as expired.
    EXPECT_EQ(RowIconOf(0, clock_.Today(), clock_.Today()), RowIconKind::Blank);
}

TEST_F(MonitorTest, AddStoresTheUsersRecordEncipheredAndCancelStoresNothing) {
    MainProgramHasRun();
    PutSetting("EncType", "1");
    ASSERT_TRUE(Open());
    // The first pass ends with Cancel, the second with OK, over the same entries.
    for (const bool ok : {false, true}) {
        window_->findChild<QPushButton*>("Add")->click();
        UpdatePasswordsWindow* form = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (form = Showing<UpdatePasswordsWindow>()) != nullptr; }));
        EXPECT_EQ(form->windowTitle(), "Add Password Information");
        // The main program's extras are out of sight; the notes keep their buttons.
        for (const char* extra :
             {"pasteServiceButton", "copyServiceButton", "pasteUrlButton", "copyUrlButton",
              "pasteNameButton", "copyNameButton", "pastePasswordButton", "copyPasswordButton",
              "listKeysButton", "addDefaultsButton", "directSendCheck", "clipboardBox",
              "lastChangedLabel"}) {
            // Each of the main program's extras exists in the form but is hidden.
            EXPECT_TRUE(form->findChild<QWidget*>(extra)->isHidden()) << extra;
        }
        for (const char* kept : {"pasteNotesButton", "copyNotesButton", "pasteMoreNotesButton",
                                 "copyMoreNotesButton"}) {
            EXPECT_FALSE(form->findChild<QWidget*>(kept)->isHidden()) << kept;
        }
        auto* sheet = form->findChild<QTabWidget*>("sheet");
        std::vector<std::string> pages;
        for (int i = 0; i < sheet->count(); ++i) {
            // Only visible tabs are listed.
            if (sheet->isTabVisible(i)) {
                pages.push_back(sheet->tabText(i).toStdString());
            }
        }
        EXPECT_EQ(pages, (std::vector<std::string>{"General", "Notes", "More Notes",
                                                   "Settings for Send"}));
        EXPECT_TRUE(HelpPageSays(
            "password_form.html",
            "The Quillock Monitor's form has the General, Notes, More Notes and Settings for Send "
            "pages"));
        EXPECT_TRUE(HelpPageSays(
            "password_form.html",
            "It has no copy and paste buttons beside Service, URL, Name and Password (Notes and "
            "More Notes keep theirs), no List All Keys, Add to Defaults or Direct Send, no Expiry "
            "and Files pages, no clipboard box and no last-changed line"));
        form->findChild<QLineEdit*>("serviceEntry")->setText("Bank");
        form->findChild<QLineEdit*>("nameEntry")->setText("bob");
        form->findChild<QLineEdit*>("passwordEntry")->setText("s3cret pw");
        form->findChild<QLineEdit*>("confirmPasswordEntry")->setText("s3cret pw");
        form->findChild<QPushButton*>(ok ? "okButton" : "cancelButton")->click();
        ASSERT_TRUE(WaitFor([&] { return Showing<UpdatePasswordsWindow>() == nullptr; }));
        int64_t count = -1;
        ASSERT_TRUE(dictionary_.Access(DataFileId::Passwords).file().Count(count));
        // The count is 0 after Cancel and 1 after OK.
        EXPECT_EQ(count, ok ? 1 : 0);
    }
    EXPECT_TRUE(messages_.Shown().empty());
    const Record stored = ReadPassword(dictionary_, "Bank");
    // The record belongs to the current user, alice.
    EXPECT_EQ(stored.Clipped("P_:User"), "alice");
    const SendRecord send = SendRecordOf(stored);
    CipherPasswordDecipher decipher(PrepareCipherKey(), [] { return 1; });
    // The stored password deciphers with EncType 1 to the text entered, while the field itself
    // does not hold it in plain.
    const DecipheredPassword plain = decipher.Decipher(*send.storedPassword);
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(plain.password.str(), "s3cret pw");
    EXPECT_NE(stored.Clipped("P_:Password"), "s3cret pw");
    // The list picks up the new row.
    EXPECT_TRUE(WaitFor([&] { return Rows() == 1; }));
}

TEST_F(MonitorTest, EditKeepsDirectSendAndRebuildsTheWatchQueue) {
    MainProgramHasRun();
    AddPassword("Mail", false, 60);
    {
        FileManager& passwords = dictionary_.Access(DataFileId::Passwords);
        Record r = ReadPassword(dictionary_, "Mail");
        // DirectSend is 1, and the monitor's form has no visible control for it.
        r.SetNumber("P_:DirectSend", 1);
        r.SetText("P_:ConfirmPassword", "pw");
        ASSERT_EQ(passwords.UpdateRecordSilently(r), CompletionLevel::Benign);
    }
    ASSERT_TRUE(Open());
    // Monitor is off, so nothing is queued.
    ASSERT_TRUE(window_->queues().Empty());
    ASSERT_TRUE(window_->List()->SelectRow(0));
    window_->findChild<QPushButton*>("Edit")->click();
    UpdatePasswordsWindow* form = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (form = Showing<UpdatePasswordsWindow>()) != nullptr; }));
    EXPECT_EQ(form->windowTitle(), "Change Password Information");
    // Monitor is turned on in the editor.
    form->findChild<QCheckBox*>("monitorCheck")->setChecked(true);
    form->findChild<QPushButton*>("okButton")->click();
    ASSERT_TRUE(WaitFor([&] { return Showing<UpdatePasswordsWindow>() == nullptr; }));
    EXPECT_TRUE(messages_.Shown().empty());
    const Record stored = ReadPassword(dictionary_, "Mail");
    EXPECT_EQ(stored.Number("P_:Monitor"), 1);
    // DirectSend survives the save even though the form hides it.
    EXPECT_EQ(stored.Number("P_:DirectSend"), 1);
    // Now watched, Mail is queued once the save has run through.
    EXPECT_TRUE(WaitFor([&] { return window_->queues().Entries().size() == 1u; }));
}

TEST_F(MonitorTest, TheEditorKeepsItsReducedFormThroughout) {
    // Mail with a 60-second repeat, with its editor open.
    ASSERT_TRUE(PressEditOnMail(60));
    auto* form = WaitShowing<UpdatePasswordsWindow>();
    ASSERT_NE(form, nullptr);
    // Its own updates (a control accepted, the focus regained) leave the clipboard box away.
    form->findChild<QCheckBox*>("monitorCheck")->click();
    form->findChild<QLineEdit*>("serviceEntry")->setFocus();
    QApplication::processEvents();
    // The clipboard box stays hidden through these updates.
    EXPECT_FALSE(form->findChild<QLineEdit*>("clipboardBox")->isVisibleTo(form));

    // The generator offers no fast generate.
    form->findChild<QPushButton*>("generateButton")->click();
    auto* generator = WaitShowing<GeneratePasswordWindow>();
    ASSERT_NE(generator, nullptr);
    // Fast Generate is absent, not merely hidden.
    EXPECT_EQ(generator->findChild<QPushButton*>("fastGenerateButton"), nullptr);
    generator->findChild<QPushButton*>("cancelButton")->click();
    ASSERT_TRUE(WaitFor([&] { return Showing<GeneratePasswordWindow>() == nullptr; }));

    form->findChild<QLineEdit*>("passwordEntry")->setText("one");
    // With mismatched entries, OK is refused.
    form->findChild<QLineEdit*>("confirmPasswordEntry")->setText("other");
    form->findChild<QPushButton*>("okButton")->click();
    ASSERT_FALSE(messages_.Shown().empty());
    EXPECT_EQ(messages_.Shown().back().request.title, "Cannot Save Changes");
    EXPECT_EQ(messages_.Shown().back().request.text, "Passwords do not match.");
    // The form stays open after the refusal.
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(HelpPageSays("password_form.html",
                             "Passwords that do not match are told under \"Cannot Save "
                             "Changes\", and its Generate Password has no Fast Generate."));
    form->findChild<QPushButton*>("cancelButton")->click();
}

// Add and Edit are the list's insert and change buttons: Insert adds, Enter, keypad Enter and a
// double-click on a row edit, as in quillock's browse.
TEST_F(MonitorTest, TheListsKeysAndDoubleClickOpenTheEditor) {
    MainProgramHasRun();
    AddPassword("Mail", false, 0);
    ASSERT_TRUE(Open());
    QTableView* list = window_->List()->List();
    // key(k) gives an action that clicks k on the list.
    const auto key = [list](Qt::Key k) { return [list, k] { QTest::keyClick(list, k); }; };
    const struct {
        const char* what;
        std::function<void()> act;
        const char* formTitle;
    } cases[] = {
        {"double-click", [list] { DoubleClickCell(*list, 0, 1); }, "Change Password Information"},
        {"Enter", key(Qt::Key_Return), "Change Password Information"},
        {"keypad Enter", key(Qt::Key_Enter), "Change Password Information"},
        {"Insert", key(Qt::Key_Insert), "Add Password Information"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with row 0 selected and the list focused, so the keys reach the list.
        ASSERT_TRUE(window_->List()->SelectRow(0));
        list->setFocus();
        c.act();
        auto* form = WaitShowing<UpdatePasswordsWindow>();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), c.formTitle);
        // The change cases must load Mail into the form.
        if (std::string(c.formTitle) == "Change Password Information") {
            EXPECT_EQ(form->findChild<QLineEdit*>("serviceEntry")->text(), "Mail");
        }
        form->findChild<QPushButton*>("cancelButton")->click();
        ASSERT_TRUE(WaitFor([&] { return Showing<UpdatePasswordsWindow>() == nullptr; }));
    }
    EXPECT_TRUE(
        HelpPageSays("monitor.html", "Insert, Enter and a double-click on a row do the same."));
}

// The editor's entries take what their fields store whole, in any alphabet (the form's own
// test goes through every field; here the editor's reduced form).
TEST_F(MonitorTest, TheEditorsEntriesTakeWhatTheirFieldsStoreWhole) {
    ASSERT_TRUE(PressEditOnMail(0));
    auto* form = WaitShowing<UpdatePasswordsWindow>();
    ASSERT_NE(form, nullptr);
    // Each entry is paired with the width its field stores.
    const std::pair<QLineEdit*, int> entries[] = {
        {form->findChild<QLineEdit*>("serviceEntry"), 128},
        {form->findChild<QLineEdit*>("passwordEntry"), 128},
        {form->findChild<QComboBox*>("windowTitleCombo")->lineEdit(), 100},
    };
    for (const WideCharacter& c : WideCharacters()) {
        for (const auto& [entry, width] : entries) {
            entry->clear();
            // Filling(width) fills the field's width with letters of this size. The extra letter
            // must be refused, leaving exactly the filling.
            TypeCharacters(entry, c.Filling(width) + c.letter);
            EXPECT_EQ(entry->text(), c.Filling(width))
                << c.bytes << "-byte letters in " << entry->objectName().toStdString();
        }
    }
    form->findChild<QPushButton*>("cancelButton")->click();
    ASSERT_TRUE(WaitFor([] { return Showing<UpdatePasswordsWindow>() == nullptr; }));
}

// The editor checks Wait Before Send and Locate Window as they are left for another of its
// controls; Cancel closes it without checking, and a field left for Cancel is not checked.
TEST_F(MonitorTest, TheEditorChecksFieldsAsTheyAreLeftAndCancelClosesWithoutChecking) {
    MainProgramHasRun();
    AddPassword("Mail", false, 0);
    ASSERT_TRUE(Open());
    // Opens Edit, makes the form the active window so focus changes are real, and turns to the
    // Settings for Send page, where the checked controls are.
    const auto openEditor = [this]() -> UpdatePasswordsWindow* {
        window_->findChild<QPushButton*>("Edit")->click();
        auto* form = WaitShowing<UpdatePasswordsWindow>();
        if (form == nullptr) {
            return nullptr;
        }
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        auto* sheet = form->findChild<QTabWidget*>("sheet");
        for (int i = 0; i < sheet->count(); ++i) {
            if (sheet->tabText(i) == "Settings for Send") {
                sheet->setCurrentIndex(i);
            }
        }
        return form;
    };
    // A real mouse click on Cancel, so the field being left loses its focus to Cancel.
    const auto cancel = [this](UpdatePasswordsWindow* form) {
        QTest::mouseClick(form->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        return WaitFor([] { return Showing<UpdatePasswordsWindow>() == nullptr; });
    };

    // A wait out of range, left for another field: the range message, the focus back.
    UpdatePasswordsWindow* form = openEditor();
    ASSERT_NE(form, nullptr);
    auto* wait = form->findChild<QSpinBox*>("waitSpin");
    auto* title = form->findChild<QComboBox*>("windowTitleCombo");
    wait->setFocus();
    // 250 is outside the wait's range.
    wait->setValue(250);
    // Tab focus to another field runs the check: one Range Error, and the focus back on the wait.
    title->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown().back().request.title, "Range Error");
    EXPECT_TRUE(wait->hasFocus());
    // Cancel closes without a word, the wait still out of range.
    EXPECT_TRUE(cancel(form));
    EXPECT_EQ(messages_.Shown().size(), 1u);

    // Monitor on and no window title: told as the title is left, and the focus stays there.
    form = openEditor();
    ASSERT_NE(form, nullptr);
    title = form->findChild<QComboBox*>("windowTitleCombo");
    // Monitor is on, with an empty title.
    form->findChild<QCheckBox*>("monitorCheck")->setChecked(true);
    title->setEditText("");
    title->setFocus();
    // Left for the interval, the title is required, and the focus returns to it.
    form->findChild<QSpinBox*>("intervalSpin")->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(messages_.Shown().size(), 2u);
    EXPECT_EQ(messages_.Shown().back().request.title, "Information Required");
    EXPECT_EQ(messages_.Shown().back().request.text,
              "If you check the Monitor checkbox, you must enter a Window Title.");
    EXPECT_TRUE(title->hasFocus());
    // Left for the Monitor box, which lifts the need, and for Cancel: no word.
    form->findChild<QCheckBox*>("monitorCheck")->setFocus(Qt::TabFocusReason);
    title->setFocus();
    EXPECT_TRUE(cancel(form));
    EXPECT_EQ(messages_.Shown().size(), 2u);
    // Nothing was saved: Monitor is still 0 in the store.
    EXPECT_EQ(ReadPassword(dictionary_, "Mail").Number("P_:Monitor"), 0);
}

// The monitor's own texts where its windows are builds of quillock's: the editor's prompts
// and buttons, the order of the send choices, the Security Check's button.
TEST_F(MonitorTest, TheMonitorsWindowsShowTheirOwnTexts) {
    MainProgramHasRun();
    AddPassword("Mail", false, 0);
    ASSERT_TRUE(Open());
    std::vector<std::string> choices;
    auto* sendChoice = window_->findChild<QComboBox*>("SendChoice");
    // The send choices in their order, Preset first.
    for (int i = 0; i < sendChoice->count(); ++i) {
        choices.push_back(sendChoice->itemText(i).toStdString());
    }
    EXPECT_EQ(choices, (std::vector<std::string>{"Preset", "Password", "Name", "URL", "Service",
                                                 "Notes", "More Notes"}));

    window_->findChild<QPushButton*>("Edit")->click();
    auto* form = WaitShowing<UpdatePasswordsWindow>();
    ASSERT_NE(form, nullptr);
    // A control's prompt is the label whose buddy it is; a missing control or label gives "(no
    // prompt)".
    const auto promptOf = [form](const char* control) {
        const QWidget* entry = form->findChild<QWidget*>(control);
        for (const QLabel* label : form->findChildren<QLabel*>()) {
            if (entry != nullptr && label->buddy() == entry) {
                return label->text().toStdString();
            }
        }
        return std::string("(no prompt)");
    };
    const std::pair<const char*, const char*> prompts[] = {
        {"serviceEntry", "&Service:"},
        {"urlEntry", "&URL:"},
        {"nameEntry", "&Name:"},
        {"passwordEntry", "&Password:"},
        {"confirmPasswordEntry", "&Confirm:"},
        {"pasteCombo", "Keys to Send:"},
        {"waitSpin", "Wait Before &Send:"},
        {"windowTitleCombo", "&Locate Window:"},
        {"intervalSpin", "Monitor interval:"},
    };
    for (const auto& [control, text] : prompts) {
        EXPECT_EQ(promptOf(control), text) << control;
    }
    const std::pair<const char*, const char*> texts[] = {
        {"generateButton", "Gener&ate"},
        {"monitorCheck", "Monito&r"},
        {"advancedButton", "Advanced"},
        {"tipButton", "Tip"},
        {"okButton", "&OK"},
        {"cancelButton", "Cancel"},
    };
    for (const auto& [control, text] : texts) {
        EXPECT_EQ(form->findChild<QAbstractButton*>(control)->text().toStdString(), text)
            << control;
    }
    // The interval's note.
    EXPECT_EQ(form->findChild<QLabel*>("intervalNote")->text(), "0=disable after found");
    EXPECT_TRUE(HelpPageSays("password_form.html",
                             "with prompts of its own: \"Service\" and \"Name\" without the *, "
                             "\"Confirm\", \"Generate\", \"Keys to Send\", \"Wait Before "
                             "Send\", \"Locate Window\" and \"0=disable after found\"."));
    form->findChild<QPushButton*>("cancelButton")->click();
    ASSERT_TRUE(WaitFor([] { return Showing<UpdatePasswordsWindow>() == nullptr; }));

    Record user = dictionary_.Access(DataFileId::Users).NewRecord();
    user.SetText("U_:Name", "bob");
    user.SetText("U_:Password", "hash of a password");
    // Opens a Security Check for a user bob with a stored password; the callback ignores the
    // answer.
    ConfirmUserPassword(window_, user, [](int) {});
    QWidget* check = nullptr;
    // The check is found among all widgets by its object name, since it need not be a child of the
    // monitor window.
    ASSERT_TRUE(WaitFor([&] {
        for (QWidget* w : QApplication::allWidgets()) {
            if (w->objectName() == "ConfirmPassword" && w->isVisible()) {
                check = w;
            }
        }
        return check != nullptr;
    }));
    EXPECT_EQ(check->windowTitle(), "Security Check");
    EXPECT_EQ(check->findChild<QPushButton*>("okButton")->text(), "&OK");
    // Cancel closes it.
    check->findChild<QPushButton*>("cancelButton")->click();
}

std::string Setting(Dictionary& dictionary, const char* key) {
    // Reads a value as stored now, through a fresh settings store.
    SettingsStore store(dictionary.Access(DataFileId::Configuration));
    return store.GetConfigValue(key);
}

TEST_F(MonitorTest, OptionsCorrectsAtOnceAndOkWritesTheFiveSettings) {
    MainProgramHasRun();  // QL_GD 5
    PutSetting("QL_BS", "0");
    PutSetting("QL_SOT", "1");
    ASSERT_TRUE(Open());
    window_->findChild<QPushButton*>("Options")->click();
    MonitorOptions* options = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (options = Showing<MonitorOptions>()) != nullptr; }));
    EXPECT_EQ(options->windowTitle(), "Options");
    // The form opens on the raised values, 20 and 7.
    EXPECT_EQ(options->findChild<QSpinBox*>("sendIntervalSpin")->value(), 20);
    EXPECT_EQ(options->findChild<QSpinBox*>("groupSizeSpin")->value(), 7);
    // Opening Options already wrote the corrected values, with QL_BS 0 becoming 7.
    EXPECT_EQ(Setting(dictionary_, "QL_GD"), "20");
    EXPECT_EQ(Setting(dictionary_, "QL_BS"), "7");

    options->findChild<QSpinBox*>("sendIntervalSpin")->setValue(30);
    options->findChild<QSpinBox*>("groupSizeSpin")->setValue(9);
    options->findChild<QCheckBox*>("askEveryTimeCheck")->setChecked(true);
    options->findChild<QCheckBox*>("stayOnTopCheck")->setChecked(false);
    // OK writes pause, group size, both ask boxes and stay on top; QL_ASKIMM, left untouched, is
    // written as 0.
    options->findChild<QPushButton*>("okButton")->click();
    ASSERT_TRUE(WaitFor([&] { return Showing<MonitorOptions>() == nullptr; }));
    EXPECT_EQ(Setting(dictionary_, "QL_GD"), "30");
    EXPECT_EQ(Setting(dictionary_, "QL_BS"), "9");
    EXPECT_EQ(Setting(dictionary_, "QL_ASK"), "1");
    EXPECT_EQ(Setting(dictionary_, "QL_ASKIMM"), "0");
    EXPECT_EQ(Setting(dictionary_, "QL_SOT"), "0");
    // The window's settings take the new pause and group size at once.
    EXPECT_EQ(window_->settings().groupDelay, 30);
    EXPECT_EQ(window_->settings().groupSize, 9);
    // Stay on top was cleared: it lasts until the next session, and the user is told.
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown().back().request.title, "Information");
    EXPECT_EQ(messages_.Shown().back().request.text,
              "The removal of the \"Stay On Top\" attribute will not take effect until your "
              "next Quillock Monitor session.");
    EXPECT_TRUE(HelpPageSays("monitor_options.html",
                             "Turned off, it takes effect at the monitor's next start, as a "
                             "message says."));
    EXPECT_TRUE(HelpPageSays("monitor_options.html", "the monitor pauses at least 20 hundredths."));
}

TEST_F(MonitorTest, OptionsCancelledWritesNothingButKeepsTheCheckBoxesInMemory) {
    MainProgramHasRun();
    PutSetting("QL_GD", "40");
    PutSetting("QL_BS", "5");
    ASSERT_TRUE(Open());
    // The window is hidden, so Options comes from the tray menu's Preferences.
    window_->hide();
    window_->TrayMenu()->findChild<QAction*>("Preferences")->trigger();
    MonitorOptions* options = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (options = Showing<MonitorOptions>()) != nullptr; }));
    options->findChild<QSpinBox*>("sendIntervalSpin")->setValue(90);
    options->findChild<QCheckBox*>("askImmediatelyCheck")->setChecked(true);
    options->findChild<QCheckBox*>("stayOnTopCheck")->setChecked(true);
    options->findChild<QPushButton*>("cancelButton")->click();
    ASSERT_TRUE(WaitFor([&] { return Showing<MonitorOptions>() == nullptr; }));
    // Cancel writes nothing: the stored pause and group size stay 40 and 5, and the two boxes have
    // no rows.
    EXPECT_EQ(Setting(dictionary_, "QL_GD"), "40");
    EXPECT_EQ(Setting(dictionary_, "QL_BS"), "5");
    EXPECT_EQ(Setting(dictionary_, "QL_ASKIMM"), "");
    EXPECT_EQ(Setting(dictionary_, "QL_SOT"), "");
    // In memory the pause keeps 40, while both ticked boxes read 1.
    EXPECT_EQ(window_->settings().groupDelay, 40);
    EXPECT_EQ(window_->settings().askImmediately, 1);
    EXPECT_EQ(window_->settings().stayOnTop, 1);
    // No message: stay on top was turned on, not off.
    EXPECT_TRUE(messages_.Shown().empty());
}

// "Stay on top when not minimized", stored or ticked in Options: every road that shows the
// window or applies the setting leaves it in sight and on top, never hidden with no icon.
TEST_F(MonitorTest, StayOnTopKeepsTheWindowInSightAndOnTop) {
    MainProgramHasRun();
    for (const char* stored : {"1", "0"}) {
        SCOPED_TRACE(std::string("QL_SOT ") + stored);
        // Each pass opens a new window, first on QL_SOT 1, then on 0.
        PutSetting("QL_SOT", stored);
        ASSERT_TRUE(Open());
        const auto inSightOnTop = [this] {
            return window_->isVisible() && !window_->TrayIconShown() &&
                   window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        };
        // At start it is in sight (there is no tray here); a double-click on the icon restores.
        EXPECT_TRUE(window_->isVisible() || window_->TrayIconShown());
        // Restore puts the window in sight. With QL_SOT 1 it is also on top without a tray icon;
        // with 0 it is not on top.
        window_->Restore();
        EXPECT_EQ(inSightOnTop(), std::string(stored) == "1");
        EXPECT_TRUE(window_->isVisible());

        window_->findChild<QPushButton*>("Options")->click();
        auto* options = WaitShowing<MonitorOptions>();
        ASSERT_NE(options, nullptr);
        // Stay on top is ticked and confirmed with OK.
        options->findChild<QCheckBox*>("stayOnTopCheck")->setChecked(true);
        options->findChild<QPushButton*>("okButton")->click();
        ASSERT_TRUE(WaitFor([&] { return Showing<MonitorOptions>() == nullptr; }));
        // The window applies the setting once the Options window has gone.
        EXPECT_TRUE(WaitFor(inSightOnTop)) << "after Options OK";

        // The tray menu's Refresh keeps it in sight and on top.
        window_->TrayMenu()->findChild<QAction*>("Refresh")->trigger();
        EXPECT_TRUE(inSightOnTop()) << "after the tray menu's Refresh";
        window_->Restore();
        EXPECT_TRUE(inSightOnTop()) << "after Restore";
        window_->close();
        // The window is deleted so the next pass opens a fresh one.
        delete window_.data();
    }
}

}  // namespace
}  // namespace ql::testing
