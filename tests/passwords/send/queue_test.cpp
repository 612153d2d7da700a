#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <map>

#include "core/cipher/cipher_key.h"
#include "core/cipher/failing_cipher_library.h"
#include "passwords/send/password_decipher.h"
#include "passwords/send/send_engine.h"
#include "passwords/send/send_events.h"
#include "passwords/send/send_queues.h"
#include "platform/desktop/fake/fake_desktop.h"
#include "platform/runtime/scripted_message_service.h"
#include "support/help_page.h"
#include "support/test_application.h"

namespace ql {
namespace {

using Log = std::vector<std::string>;

constexpr int32_t kDay = 80000;
constexpr int32_t kHour = 360000;

// Passwords "enciphered" by this stand-in are their text; bytes starting "BAD" fail.
class StubDecipher final : public PasswordDecipher {
  public:
    DecipheredPassword Decipher(const PasswordFields& stored) override {
        const std::string text(stored.password.begin(), stored.password.end());
        DecipheredPassword result;
        if (text.starts_with("BAD")) {
            result.failure = "_CPH_DecryptBuf -2";
            return result;
        }
        result.ok = true;
        result.password = SecretString(text.substr(0, text.find_last_not_of(' ') + 1));
        return result;
    }
};

PasswordFields Stored(const std::string& text) {
    PasswordFields fields;
    fields.password.fill(' ');
    std::copy(text.begin(), text.end(), fields.password.begin());
    return fields;
}

class RecordsByUser final : public WatchedRecordSource {
  public:
    std::vector<SendRecord> WatchedRecords(std::string_view user) override {
        ++reads[std::string(user)];
        return records[std::string(user)];
    }
    std::map<std::string, std::vector<SendRecord>> records;
    std::map<std::string, int> reads;
};

// Records the numbers of the events posted to the frame.
class FrameStub final : public QObject {
  public:
    bool event(QEvent* e) override {
        events.push_back(static_cast<int>(e->type()));
        return true;
    }
    std::vector<int> events;
};

SendRecord Record(const std::string& title, const std::string& script,
                  const std::string& password = "pw") {
    SendRecord r;
    r.service = "Mail";
    r.name = "bob";
    r.password = SecretString(password);
    r.windowTitle = title;
    r.paste = script;
    return r;
}

class QueueTest : public ::testing::Test {
  protected:
    // The user works in another application's window, where entries without a title go.
    QueueTest() {
        testing::TestApplication();
        desktop.Focus(desktop.AddWindow("Work"));
    }

    // Runs a pass to its end, moving the clock through its waits.
    void Pass(bool sendNow) {
        engine.MonitorSendDue(sendNow);
        while (engine.Sending()) {
            clock.Advance(static_cast<int32_t>(*engine.WakeAt() - Now(clock)));
            engine.Step();
        }
    }
    // What was typed or pressed since the last call (activations and waits left out).
    Log Typed() {
        Log out;
        for (const auto& line : desktop.Log()) {
            if (line.starts_with("text ") || line.starts_with("key-")) {
                out.push_back(line);
            }
        }
        desktop.ClearLog();
        return out;
    }
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const auto& m : messages.Shown()) {
            out.push_back(m.request.title.toStdString() + ": " + m.request.text.toStdString());
        }
        return out;
    }
    // Every "Cannot Send" told so far, as the password list's help page quotes it.
    void ExpectTheHelpQuotesWhatWasTold() {
        for (const auto& m : messages.Shown()) {
            EXPECT_TRUE(testing::HelpPageQuotes("browse_passwords.html", m.request.text))
                << m.request.text.toStdString();
        }
    }

    FakeDesktop desktop;
    FakeClock clock{kDay, 10 * kHour};
    ScriptedMessageService messages;
    ScopedMessageService scoped{messages};
    StubDecipher decipher;
    RecordsByUser watched;
    FrameStub frame;
    SendQueues queues{clock, SendConfig{20, 0, true}, decipher, watched, &frame};
    SendEngine engine{queues, desktop, clock};
};

TEST_F(QueueTest, OneShotGoesToItsWindowOnceAndIsRemoved) {
    const WindowHandle target = desktop.AddWindow("Login - App");
    desktop.AddWindow("Other");
    ASSERT_TRUE(queues.StartSend(Record("Login*", "[Name][Tab][Password][Enter]")));
    Pass(false);
    EXPECT_EQ(desktop.ForegroundWindow(), target);
    EXPECT_EQ(Typed(),
              (Log{"text bob", "key-down 9", "key-up 9", "text pw", "key-down 13", "key-up 13"}));
    EXPECT_TRUE(queues.Empty());
    Pass(true);
    EXPECT_TRUE(Typed().empty());
}

TEST_F(QueueTest, MissingOneShotWindowIsReportedAndTheRequestDropped) {
    ASSERT_TRUE(queues.StartSend(Record("Login*  ", "[Password]")));
    Pass(false);
    EXPECT_EQ(
        Messages(),
        (std::vector<std::string>{"Cannot Send: The associated window does not exist (Login*)."}));
    EXPECT_EQ(messages.Shown()[0].request.icon, MessageIcon::Information);
    EXPECT_TRUE(queues.Empty());
    EXPECT_TRUE(Typed().empty());
    ExpectTheHelpQuotesWhatWasTold();
}

// Keys meant for a script's MOUSE window never go to whatever has the focus instead.
TEST_F(QueueTest, AMissingMouseWindowStopsTheSendAndIsReported) {
    for (const bool watched : {false, true}) {
        SCOPED_TRACE(watched);
        SendRecord r = Record("", "[Name][MOUSE No Such*][Password]");
        r.user = "alice";
        r.doNotRepeatSeconds = 60;
        ASSERT_TRUE(watched ? queues.AddWatched(r, false) : queues.StartSend(r));
        Pass(false);
        EXPECT_EQ(Typed(), (Log{"text bob"}));
        EXPECT_EQ(Messages().back(),
                  "Cannot Send: The associated window does not exist (No Such*).");
        EXPECT_TRUE(queues.Empty());
    }
    EXPECT_TRUE(testing::HelpPageSays("browse_passwords.html",
                                      "or no window has the title that a [MOUSE title] command "
                                      "of the send script names."));
}

// An entry without a window title is typed into the window that has the focus, unless that is
// one of the program's own, where the user asked for the send: a one-shot request then goes to
// the window he was in before, brought back to the front, and a watched entry waits.
TEST_F(QueueTest, AnEntryWithoutTitleGoesToTheFocusButNeverIntoTheProgramsOwnWindows) {
    desktop.SetProgramClasses({"Quillock"});
    const WindowHandle editor = desktop.AddWindow("Notes - Editor");
    const WindowHandle list = desktop.AddWindow("Passwords - alice", "Quillock");
    const auto userIn = [&](WindowHandle window) {
        desktop.Focus(window);
        engine.NoteForegroundWindow();
        desktop.ClearLog();
    };

    userIn(editor);
    ASSERT_TRUE(queues.StartSend(Record("", "[Password]")));
    Pass(false);
    EXPECT_EQ(desktop.Log(), (Log{"prepare pw", "text pw"}));
    desktop.ClearLog();

    userIn(list);
    ASSERT_TRUE(queues.StartSend(Record("", "[Password]")));
    Pass(false);
    EXPECT_EQ(desktop.Log(), (Log{"activate " + std::to_string(editor), "prepare pw", "text pw"}));
    EXPECT_EQ(desktop.ForegroundWindow(), editor);
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(queues.Empty());

    userIn(list);
    SendRecord watchedRecord = Record("", "[Name]");
    watchedRecord.user = "alice";
    watchedRecord.doNotRepeatSeconds = 60;
    ASSERT_TRUE(queues.AddWatched(watchedRecord, false));
    Pass(false);
    EXPECT_TRUE(desktop.Log().empty());
    userIn(editor);
    Pass(false);
    EXPECT_EQ(Typed(), (Log{"text bob"}));
    queues.RemoveWatched();

    desktop.RemoveWindow(editor);
    userIn(list);
    ASSERT_TRUE(queues.StartSend(Record("", "[Password]")));
    Pass(false);
    EXPECT_TRUE(desktop.Log().empty());
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Cannot Send: There is no window to type into: no other "
                                        "application's window had the focus before."}));
    EXPECT_TRUE(queues.Empty());
    ExpectTheHelpQuotesWhatWasTold();
}

TEST_F(QueueTest, OneShotWhoseWindowRefusesTheFocusIsNotTypedAnywhereElse) {
    const WindowHandle target = desktop.AddWindow("Login");
    desktop.RefuseFocus(target);
    ASSERT_TRUE(queues.StartSend(Record("Login", "[Password]")));
    Pass(false);
    EXPECT_TRUE(Typed().empty());
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "Cannot Send: The associated window could not be activated (Login)."}));
    EXPECT_TRUE(queues.Empty());
    ExpectTheHelpQuotesWhatWasTold();
}

TEST_F(QueueTest, WatchedEntryWaitsSilentlyForItsWindowAndRepeatsAfterItsInterval) {
    SendRecord r = Record("Login", "[Password]");
    r.user = "alice";
    r.doNotRepeatSeconds = 60;
    ASSERT_TRUE(queues.AddWatched(r, false));
    Pass(false);
    EXPECT_TRUE(Typed().empty());
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(queues.Entries().size(), 1u);

    const WindowHandle target = desktop.AddWindow("Login");
    Pass(false);
    EXPECT_EQ(Typed(), (Log{"text pw"}));
    EXPECT_EQ(queues.Entries().size(), 1u);
    desktop.Focus(desktop.AddWindow("Elsewhere"));
    clock.Advance(60 * 100);
    Pass(false);
    EXPECT_TRUE(Typed().empty());  // 60 seconds and the half second margin are not over
    clock.Advance(50);
    Pass(false);
    EXPECT_EQ(Typed(), (Log{"text pw"}));
    EXPECT_EQ(desktop.ForegroundWindow(), target);
}

TEST_F(QueueTest, AWatchedWindowShowingOtherContentsIsLookedAtAgainASecondLater) {
    const WindowHandle window = desktop.AddWindow("Mail");
    desktop.AddChild(window, "Sign In");
    SendRecord r = Record("Mail", "[Name]");
    r.user = "alice";
    r.windowContents = "Register";
    r.doNotRepeatSeconds = 60;
    ASSERT_TRUE(queues.AddWatched(r, false));
    Pass(false);
    EXPECT_TRUE(Typed().empty());
    desktop.AddChild(window, "Register");
    clock.Advance(99);
    Pass(false);
    EXPECT_TRUE(Typed().empty());  // its controls are not read on every tick
    clock.Advance(1);
    Pass(false);
    EXPECT_EQ(Typed(), (Log{"text bob"}));
}

// A window that must show a contents text is found by reading other applications' controls:
// the engine steps through the reading rather than waiting for it, and a one-shot request whose
// window is not taken says why: it does not exist, does not answer, or its contents cannot be
// read (with the reason), never the first when the window is there.
TEST_F(QueueTest, AContentsSearchIsSteppedAndAMissedWindowIsToldAsItIs) {
    const char* const problem = "Window contents cannot be read: the service is not running.";
    struct Case {
        const char* what;
        std::function<void(WindowHandle)> arrange;
        std::vector<std::string> told;
        Log typed;
    };
    const Case cases[] = {
        {"read a moment later",
         [&](WindowHandle) { desktop.SetReadingDelay(3); },
         {},
         {"text bob"}},
        {"shows other contents",
         [&](WindowHandle) {},
         {"Cannot Send: The associated window does not exist (Mail)."},
         {}},
        {"does not answer",
         [&](WindowHandle mail) { desktop.StopAnswering(mail); },
         {"Cannot Send: The associated window does not answer (Mail)."},
         {}},
        {"contents unreadable",
         [&](WindowHandle) { desktop.SetWindowContentsProblem(problem); },
         {std::string("Cannot Send: The contents of the associated window cannot be read "
                      "(Mail).\n") +
          problem},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop = FakeDesktop();
        desktop.Focus(desktop.AddWindow("Work"));
        const WindowHandle mail = desktop.AddWindow("Mail");
        desktop.AddChild(mail, c.typed.empty() ? "Register" : "Sign In");
        c.arrange(mail);
        const size_t toldBefore = Messages().size();
        SendRecord r = Record("Mail", "[Name]");
        r.windowContents = "Sign In";
        ASSERT_TRUE(queues.StartSend(r));
        engine.MonitorSendDue(false);
        int steps = 0;
        while (engine.Sending()) {
            ++steps;
            clock.Advance(static_cast<int32_t>(*engine.WakeAt() - Now(clock)));
            engine.Step();
        }
        const std::vector<std::string> told = Messages();
        EXPECT_EQ(
            std::vector<std::string>(told.begin() + static_cast<ptrdiff_t>(toldBefore), told.end()),
            c.told);
        EXPECT_EQ(Typed(), c.typed);
        EXPECT_TRUE(queues.Empty());
        EXPECT_EQ(desktop.ReadingsOpen(), 0u);
        if (std::string(c.what) == "read a moment later") {
            EXPECT_GE(steps, 3);  // a step for each look at the reading
        }
    }
    ExpectTheHelpQuotesWhatWasTold();
}

// A watched entry's window that cannot have its contents read is explained once, not on every
// look; the entry keeps waiting for its window silently.
TEST_F(QueueTest, UnreadableContentsOfAWatchedWindowAreExplainedOnce) {
    desktop.SetWindowContentsProblem("Window contents cannot be read.");
    desktop.AddWindow("Mail");
    SendRecord r = Record("Mail", "[Name]");
    r.user = "alice";
    r.windowContents = "Sign In";
    r.doNotRepeatSeconds = 60;
    ASSERT_TRUE(queues.AddWatched(r, false));
    for (int look = 0; look < 3; ++look) {
        Pass(false);
        clock.Advance(100);
    }
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Cannot Send: Window contents cannot be read."}));
    EXPECT_EQ(queues.Entries().size(), 1u);
    EXPECT_TRUE(Typed().empty());
}

// Characters the keyboard lacks go through a few key codes, each bound anew only once the
// window has told that it read the keys typed through it: typing waits for that (stepped, never
// blocking), and what cannot be typed exactly is never typed wrong. A window that cannot tell
// is refused the text before anything is typed; one that does not tell in time stops the send.
TEST_F(QueueTest, CharactersTheKeyboardLacksWaitForTheirWindowToReadTheKeysBefore) {
    const std::string password = "αβγδεζ";
    struct Case {
        const char* what;
        bool windowTells;
        int readDelay;
        Log typed;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"the window tells", true, 2, {"text bob", "text αβγ", "keys read", "text δεζ"}, {}},
        {"the window cannot tell",
         false,
         0,
         {},
         {"Cannot Send: The text holds more characters that the keyboard layout lacks than can "
          "be typed exactly into the associated window (Mail)."}},
        {"the window does not tell in time",
         true,
         10000,
         {"text bob", "text αβγ"},
         {"Cannot Send: The associated window did not read the keys typed into it in time "
          "(Mail). The rest of the text was not typed."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop = FakeDesktop();
        desktop.Focus(desktop.AddWindow("Work"));
        desktop.AddWindow("Mail");
        desktop.LimitKeyCodes(3, c.windowTells, c.readDelay);
        const size_t toldBefore = Messages().size();
        ASSERT_TRUE(queues.StartSend(Record("Mail", "[Name][Tab][Password]", password)));
        Pass(false);
        Log typed;
        for (const std::string& line : desktop.Log()) {
            if (line.starts_with("text ") || line == "keys read") {
                typed.push_back(line);
            }
        }
        EXPECT_EQ(typed, c.typed);
        const std::vector<std::string> told = Messages();
        EXPECT_EQ(
            std::vector<std::string>(told.begin() + static_cast<ptrdiff_t>(toldBefore), told.end()),
            c.told);
        EXPECT_TRUE(queues.Empty());
    }
    ExpectTheHelpQuotesWhatWasTold();
}

TEST_F(QueueTest, EntriesWithIntervalZeroGoOnceWatchedOrNot) {
    desktop.AddWindow("Login");
    SendRecord r = Record("Login", "[Name]");
    r.user = "alice";
    ASSERT_TRUE(queues.AddWatched(r, false));
    ASSERT_TRUE(queues.AddWatched(Record("", "x"), false));
    Pass(false);
    EXPECT_EQ(Typed(), (Log{"text x", "text bob"}));  // pass 1 sends the untitled one first
    EXPECT_TRUE(queues.Empty());
}

TEST_F(QueueTest, MonitoringOff) {
    desktop.AddWindow("Login");
    SendRecord watchedRecord = Record("Login", "[Name]");
    watchedRecord.user = "alice";
    watchedRecord.doNotRepeatSeconds = 10;
    ASSERT_TRUE(queues.AddWatched(watchedRecord, false));
    queues.SetMonitoring(false);
    // Without sendNow a pass does nothing at all.
    Pass(false);
    EXPECT_TRUE(Typed().empty());
    EXPECT_EQ(queues.Entries().size(), 1u);
    // A send request asks for a send now; the pass removes the watched entry.
    ASSERT_TRUE(queues.StartSend(Record("Login", "[Password]")));
    QCoreApplication::sendPostedEvents(&frame);
    EXPECT_EQ(frame.events, (std::vector<int>{kSendNowEvent, kMinimizeFrameEvent}));
    Pass(true);
    EXPECT_EQ(Typed(), (Log{"text pw"}));
    EXPECT_TRUE(queues.Empty());
}

TEST_F(QueueTest, SendWithMonitoringOnOnlyMinimizesTheFrame) {
    ASSERT_TRUE(queues.StartSend(Record("", "x")));
    QCoreApplication::sendPostedEvents(&frame);
    EXPECT_EQ(frame.events, (std::vector<int>{kMinimizeFrameEvent}));
}

TEST_F(QueueTest, PasswordThatFailsToDecipherIsNeitherQueuedNorTyped) {
    SendRecord r = Record("", "[Name][Password]");
    r.storedPassword = Stored("BAD");
    r.service = "Bank   ";
    EXPECT_FALSE(queues.StartSend(r));
    EXPECT_TRUE(queues.Empty());
    EXPECT_EQ(
        Messages(),
        (std::vector<std::string>{"Bank: Error decrypting for this service.|_CPH_DecryptBuf -2."}));
    EXPECT_EQ(messages.Shown()[0].request.icon, MessageIcon::Stop);

    r.storedPassword = Stored("opened");
    ASSERT_TRUE(queues.StartSend(r));
    Pass(false);
    EXPECT_EQ(Typed(), (Log{"text bobopened"}));
}

TEST_F(QueueTest, UserQueueAddsChangesAndRemovesWatchedEntries) {
    desktop.AddWindow("Login");
    SendRecord a = Record("Nowhere", "a");
    a.storedPassword = Stored("x");
    SendRecord bad = Record("Nowhere", "bad");
    bad.storedPassword = Stored("BAD");
    bad.service = "Broken";
    watched.records["alice"] = {a, bad, a};
    watched.records["bob"] = {a};
    ASSERT_TRUE(queues.StartSend(Record("Nowhere", "one-shot")));  // no user of its own

    queues.NoteUserOpened("alice");
    queues.NoteUserOpened("bob");
    queues.MonitorProcessQueue();
    EXPECT_EQ(queues.Entries().size(), 1u + 2 + 1);  // the failing record is left out
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "Broken: Error decrypting for this service.|_CPH_DecryptBuf -2."}));
    for (const auto& u : queues.Users()) {
        EXPECT_EQ(u.status, ' ') << u.user;
    }

    // Opening again counts as a change: the entries are rebuilt, not doubled.
    queues.NoteUserOpened("alice");
    EXPECT_EQ(queues.Users()[0].status, 'C');
    queues.MonitorProcessQueue();
    EXPECT_EQ(queues.Entries().size(), 4u);
    EXPECT_EQ(watched.reads["alice"], 2);

    queues.NoteUserClosed("alice");
    queues.MonitorProcessQueue();
    EXPECT_EQ(queues.Entries().size(), 2u);
    ASSERT_EQ(queues.Users().size(), 1u);
    EXPECT_EQ(queues.Users()[0].user, "bob");

    // With no open user every watched entry goes; the one-shot request stays.
    queues.NoteUserClosed("bob");
    queues.MonitorProcessQueue();
    queues.MonitorProcessQueue();
    ASSERT_EQ(queues.Entries().size(), 1u);
    EXPECT_TRUE(queues.Entries().front().immediate);

    QCoreApplication::sendPostedEvents(&frame);
    EXPECT_EQ(std::count(frame.events.begin(), frame.events.end(), kOpenUsersChangedEvent), 5);
}

TEST_F(QueueTest, MonitorStartRebuildsEveryOpenUserAndStopKeepsOneShotRequests) {
    SendRecord a = Record("Nowhere", "a");
    a.user = "alice";
    watched.records["alice"] = {a};
    queues.NoteUserOpened("alice");
    queues.MonitorProcessQueue();
    SendRecord pending = Record("", "later");
    pending.secondsToWait = 30;
    ASSERT_TRUE(queues.StartSend(pending));

    QCoreApplication::sendPostedEvents(&frame);
    frame.events.clear();
    queues.MonitorStop();
    EXPECT_FALSE(queues.Monitoring());
    ASSERT_EQ(queues.Entries().size(), 1u);
    EXPECT_TRUE(queues.Entries().front().immediate);
    QCoreApplication::sendPostedEvents(&frame);
    EXPECT_EQ(frame.events, (std::vector<int>{kSendNowEvent}));  // the request still goes

    queues.MonitorStart();
    EXPECT_TRUE(queues.Monitoring());
    EXPECT_EQ(queues.Users()[0].status, 'A');
    queues.MonitorProcessQueue();
    EXPECT_EQ(queues.Entries().size(), 2u);

    clock.Advance(30 * 100);
    Pass(true);
    EXPECT_EQ(Typed(), (Log{"text later"}));
}

TEST_F(QueueTest, APassIsNeverStartedAgainWhileItRuns) {
    desktop.AddWindow("Login");
    ASSERT_TRUE(queues.StartSend(Record("Login", "[Password]")));
    queues.SetGroupSettings(1, 10);
    engine.MonitorSendDue(true);
    ASSERT_TRUE(engine.Sending());
    // Ticks and send-now events during the send do nothing; a request queued meanwhile goes
    // in the pass's second half. Each goes exactly once.
    ASSERT_TRUE(queues.StartSend(Record("Login", "[Name]")));
    engine.MonitorSendDue(true);
    engine.Step();
    while (engine.Sending()) {
        clock.Advance(static_cast<int32_t>(*engine.WakeAt() - Now(clock)));
        engine.MonitorSendDue(true);
        engine.Step();
    }
    EXPECT_EQ(Typed(), (Log{"text pw", "text bob"}));
    Pass(true);
    EXPECT_TRUE(Typed().empty());
    EXPECT_TRUE(queues.Empty());
}

TEST_F(QueueTest, ASendWhoseEntryGoesStopsAndTypesNoMore) {
    SendRecord r = Record("", "[Password]");
    r.password = SecretString("abcdef");
    r.user = "alice";
    queues.NoteUserOpened("alice");
    queues.SetGroupSettings(2, 10);
    ASSERT_TRUE(queues.AddWatched(r, false));
    // "[Password]" alone is typed in one go: a script that pauses is needed.
    queues.RemoveWatched();
    r.paste = "[Password][Enter]";
    ASSERT_TRUE(queues.AddWatched(r, false));
    engine.MonitorSendDue(false);
    ASSERT_TRUE(engine.Sending());
    EXPECT_EQ(Typed(), (Log{"text ab"}));
    queues.NoteUserClosed("alice");
    queues.MonitorProcessQueue();
    clock.Advance(10);
    engine.Step();
    EXPECT_FALSE(engine.Sending());
    EXPECT_EQ(desktop.Log(), Log{});
}

// The keys bound for the send stay bound until their windows have read them (a lagging target
// may still be reading them): an engine that goes mid-send types no more and leaves the map to
// the desktop.
TEST_F(QueueTest, AnEngineDestroyedMidSendTypesNoMoreAndLeavesTheMapToTheDesktop) {
    queues.SetGroupSettings(1, 10);
    ASSERT_TRUE(queues.StartSend(Record("", "[Password]x")));
    {
        SendEngine second{queues, desktop, clock};
        second.MonitorSendDue(true);
        ASSERT_TRUE(second.Sending());
        desktop.ClearLog();
    }
    EXPECT_EQ(desktop.Log(), Log{});
}

TEST_F(QueueTest, SecondLookSendsOnlyWhenTheSameWindowIsStillThere) {
    const WindowHandle first = desktop.AddWindow("Login");
    SendRecord r = Record("Login", "[Password]");
    r.user = "alice";
    r.secondsToWait = 2;
    ASSERT_TRUE(queues.AddWatched(r, true));
    clock.Advance(200);
    engine.MonitorSendDue(false);
    ASSERT_TRUE(engine.Sending());
    EXPECT_EQ(*engine.WakeAt(), Now(clock) + 200);
    desktop.RemoveWindow(first);
    desktop.AddWindow("Login");  // another window of that title
    clock.Advance(200);
    engine.Step();
    EXPECT_FALSE(engine.Sending());
    EXPECT_TRUE(Typed().empty());
    EXPECT_EQ(queues.Entries().size(), 1u);

    Pass(false);  // the new window stays put through the wait
    EXPECT_EQ(Typed(), (Log{"text pw"}));
}

// The wall clock may be set back (by the user, or an hour at the end of summer time) while a
// send waits for its window. No wait of the engine lasts longer than it was meant to then.
TEST_F(QueueTest, AClockSetBackNeverStretchesAWaitForAWindow) {
    const WindowHandle refusing = desktop.AddWindow("Refusing");
    desktop.RefuseFocus(refusing);
    desktop.AddWindow("Login");
    SendRecord watchedLogin = Record("Login", "[Password]");
    watchedLogin.user = "alice";
    watchedLogin.secondsToWait = 3;
    const struct {
        const char* what;
        SendRecord record;
        bool watched;
        int32_t longest;  // hundredths the wait may take again once the clock has gone back
    } cases[] = {
        {"activation of a window that never takes the focus", Record("Refusing", "[Password]"),
         false, kActivationLimit + kActivationPoll},
        {"the seconds before the second look", watchedLogin, true, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clock.Set(kDay, 10 * kHour);
        if (c.watched) {
            ASSERT_TRUE(queues.AddWatched(c.record, true));
            clock.Advance(300);
        } else {
            ASSERT_TRUE(queues.StartSend(c.record));
        }
        engine.MonitorSendDue(true);
        ASSERT_TRUE(engine.Sending());
        // The timer runs for what was left when it was started; the clock goes back meanwhile.
        int32_t step = static_cast<int32_t>(*engine.WakeAt() - Now(clock));
        clock.Set(kDay, 9 * kHour);
        const int32_t limit = step + c.longest;
        int32_t waited = 0;
        while (engine.Sending() && waited <= limit) {
            clock.Advance(step);
            waited += step;
            engine.Step();
            step = engine.Sending() ? static_cast<int32_t>(*engine.WakeAt() - Now(clock)) : 0;
        }
        EXPECT_FALSE(engine.Sending()) << "still waiting after " << waited;
        while (!queues.Empty()) {
            queues.Remove(queues.Entries().front().id);
        }
        while (engine.Sending()) {
            engine.Step();
        }
    }
}

// The due rule: an entry is due from its due moment on, whatever the day, and only then. A
// sent entry is due again its interval and half a second after its send has ended (each send
// here lasts the 10 hundredths of its final settle).
TEST_F(QueueTest, DueRuleAcrossMidnightAndLongIntervals) {
    struct Check {
        int32_t at;  // clock of the day after the first send (negative: the first send's day)
        bool sent;
    };
    const struct {
        const char* what;
        int32_t firstSendAt;  // clock of the first send on day kDay
        int32_t interval;     // seconds
        std::vector<Check> checks;
    } cases[] = {
        {"three hours from 22:00 fall at 01:00:00.60 the next day",
         22 * kHour,
         3 * 3600,
         {{-(22 * kHour + 100), false},
          {-(23 * kHour + 1), false},
          {-(kHundredthsPerDay), false},
          {1, false},
          {kHour + 59, false},
          {kHour + 60, true},
          {kHour + 70, false}}},
        {"one minute from 23:59:30 falls just after midnight",
         kHundredthsPerDay - 3000,
         60,
         {{-(kHundredthsPerDay - 1), false}, {3059, false}, {3060, true}, {3100, false}}},
        {"three hours from 10:00 fall at 13:00:00.60 the same day",
         10 * kHour,
         3 * 3600,
         {{-(13 * kHour + 59), false},
          {-(13 * kHour + 60), true},
          {-(16 * kHour + 119), false},
          {-(16 * kHour + 120), true}}},
        {"an interval whose hundredths pass 32 bits is not due again for days",
         10 * kHour,
         30000000,
         {{-(10 * kHour + 100), false}, {-(kHundredthsPerDay), false}, {kHour, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        while (!queues.Empty()) {
            queues.Remove(queues.Entries().front().id);
        }
        clock.Set(kDay, c.firstSendAt);
        SendRecord r = Record("", "x");
        r.user = "alice";
        r.doNotRepeatSeconds = c.interval;
        ASSERT_TRUE(queues.AddWatched(r, false));
        Pass(false);
        EXPECT_EQ(Typed(), (Log{"text x"}));
        for (const auto& check : c.checks) {
            if (check.at < 0) {
                clock.Set(kDay, -check.at);
            } else {
                clock.Set(kDay + 1, check.at);
            }
            Pass(false);
            EXPECT_EQ(Typed().size(), check.sent ? 1u : 0u) << check.at;
        }
    }
}

TEST_F(QueueTest, OneShotMadeJustBeforeMidnightWaitsItsSecondsAfterIt) {
    clock.Set(kDay, kHundredthsPerDay - 200);
    SendRecord r = Record("", "x");
    r.secondsToWait = 5;
    ASSERT_TRUE(queues.StartSend(r));
    for (const int32_t step : {150, 100, 249}) {
        clock.Advance(step);
        Pass(true);
        EXPECT_TRUE(Typed().empty()) << clock.Hundredths();
    }
    clock.Advance(1);
    Pass(true);
    EXPECT_EQ(Typed(), (Log{"text x"}));
}

TEST(CipherPasswordDecipher, DeciphersTheStoredFieldAndReportsAFailingStep) {
    const std::string key = PrepareCipherKey("seed for the tests");
    PasswordFields fields;
    fields.password.fill(' ');
    fields.confirmPassword.fill(' ');
    const std::string secret = "Ünïcode pass!";
    std::copy(secret.begin(), secret.end(), fields.password.begin());
    ASSERT_TRUE(EncryptPassword(key, 1, fields.password, fields.confirmPassword).Succeeded());

    CipherPasswordDecipher decipher(key, [] { return 1; });
    const DecipheredPassword plain = decipher.Decipher(fields);
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(plain.password.str(), secret);

    testing::FailingCipherLibrary failing("DecryptBuf", 0, -2);
    CipherPasswordDecipher broken(
        key, [] { return 1; }, failing);
    const DecipheredPassword failed = broken.Decipher(fields);
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.password.empty());
    EXPECT_NE(failed.failure.find("-2"), std::string::npos) << failed.failure;
}

}  // namespace
}  // namespace ql
