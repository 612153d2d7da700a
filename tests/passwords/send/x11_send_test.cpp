#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <set>

#include "passwords/send/send_engine.h"
#include "passwords/send/send_queues.h"
#include "passwords/send/send_text.h"
#include "platform/desktop/x11/x11_desktop.h"
#include "platform/runtime/scripted_message_service.h"
#include "support/send_rig.h"
#include "support/test_application.h"

// Xlib's macros must come after the test framework's headers.
#include <X11/keysym.h>

#include "x_session.h"

namespace ql {
namespace {

using testing::NoDecipher;
using testing::NoWatchedRecords;
using testing::Recorder;
using testing::XServer;

XServer& Server() {
    static std::unique_ptr<XServer> server = [] {
        std::string error;
        auto s = XServer::Start(false, &error);
        EXPECT_NE(s, nullptr) << error;
        return s;
    }();
    return *server;
}

class X11SendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::TestApplication();
        std::string error;
        desktop_ = X11Desktop::Open(Server().display(), &error);
        ASSERT_NE(desktop_, nullptr) << error;
        queues_ = std::make_unique<SendQueues>(clock_, SendConfig{4, 2, false}, decipher_, none_);
        engine_ = std::make_unique<SendEngine>(*queues_, *desktop_, clock_);
    }

    // Queues the record as a Send button does and lets the engine's own timer run the pass;
    // what the user was told.
    std::vector<std::string> Run(const SendRecord& record) {
        EXPECT_TRUE(queues_->StartSend(record));
        engine_->MonitorSendDue(true);
        QElapsedTimer elapsed;
        elapsed.start();
        while (engine_->Sending() && elapsed.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        EXPECT_FALSE(engine_->Sending());
        EXPECT_TRUE(queues_->Empty());
        std::vector<std::string> told;
        for (const auto& shown : messages_.Shown()) {
            told.push_back(shown.request.text.toStdString());
        }
        return told;
    }
    // The same, for a send that goes without a word.
    void Send(const SendRecord& record) {
        const auto told = Run(record);
        EXPECT_TRUE(told.empty()) << told.front();
    }

    SystemClock clock_;
    ScriptedMessageService messages_;
    ScopedMessageService scoped_{messages_};
    NoDecipher decipher_;
    NoWatchedRecords none_;
    std::unique_ptr<X11Desktop> desktop_;
    std::unique_ptr<SendQueues> queues_;
    std::unique_ptr<SendEngine> engine_;
};

TEST_F(X11SendTest, LogInScriptArrivesExactlyWithTabAndReturnAsKeys) {
    auto recorder = Recorder::Start(Server(), "Bank Log-in");
    ASSERT_TRUE(recorder);
    auto other = Recorder::Start(Server(), "Something Else");  // holds the focus at first
    ASSERT_TRUE(other && desktop_->ActivateAndWait(other->window(), 5000));

    SendRecord record;
    record.service = "Bank";
    record.name = "Alice Ümlaut";
    record.password = SecretString("P@ss~W0rd!{|}\"<>?ÄÖÜ€ßЖ é^&*()_+:");
    record.windowTitle = "Bank*";
    record.paste = "[Name][Tab][Password][Enter]";
    Send(record);

    const std::string expected = "Alice Ümlaut\t" + record.password.str() + "\r";
    EXPECT_EQ(recorder->WaitForText(testing::CharacterCount(expected), 10000), expected);
    std::vector<unsigned long> keys;
    for (const auto& e : recorder->events()) {
        if (e.kind == "key-press" && (e.detail == XK_Tab || e.detail == XK_Return)) {
            keys.push_back(e.detail);
        }
    }
    EXPECT_EQ(keys, (std::vector<unsigned long>{XK_Tab, XK_Return}));
    EXPECT_TRUE(other->events().empty() ||
                std::none_of(other->events().begin(), other->events().end(),
                             [](const auto& e) { return e.kind == "key-press"; }));
}

// A target that lags a second behind reads the keyboard map only when it gets to the keys:
// characters the layout lacks must still be bound to their spare key codes then, long after
// the send has ended.
TEST_F(X11SendTest, ATargetThatLagsASecondBehindReadsEveryCharacterRight) {
    auto recorder = Recorder::Start(Server(), "Slow Log-in", "Recorder", "", false, 1000);
    ASSERT_TRUE(recorder);
    SendRecord record;
    record.windowTitle = "Slow Log-in";
    // Twelve characters the layout lacks (fewer than the spare key codes), each typed thrice.
    record.password = SecretString("ÄÖÜßé€ЖЗΩΨλπ€ЖÄλΨÖЗéπΩßÜπλΨΩЗЖ€éßÜÖÄ");
    record.paste = "[Password]";
    Send(record);

    const std::string expected = record.password.str();
    EXPECT_EQ(recorder->WaitForText(testing::CharacterCount(expected), 30000), expected);
}

// Forty distinct letters the keyboard map lacks, twice as many as there are spare key codes:
// a code is bound anew only once the target has told (answering _NET_WM_PING) that it read the
// keys typed through it, so a target that reads its events a second late, or at once, gets every
// character right.
TEST_F(X11SendTest, FortyCharactersTheKeyboardLacksArriveExactlyIntoATargetLaggingASecond) {
    const std::u32string letters = U"αβγδεζηθικλμνξοπρστυφχψωБГДЖЗИЙЛПФЦЧШЩЫЬ";
    ASSERT_EQ(letters.size(), 40u);
    ASSERT_EQ(std::set<char32_t>(letters.begin(), letters.end()).size(), 40u);
    const std::string password = EncodeUtf8(letters);
    for (const int lagMs : {1000, 0}) {
        SCOPED_TRACE("the target lags " + std::to_string(lagMs) + " ms");
        const std::string title = "Letters Log-in " + std::to_string(lagMs);
        auto recorder = Recorder::Start(Server(), title, "Recorder", "", false, lagMs);
        ASSERT_TRUE(recorder);
        SendRecord record;
        record.windowTitle = title;
        record.password = SecretString(password);
        record.paste = "[Password]";
        Send(record);
        const std::u32string arrived = DecodeUtf8(recorder->WaitForText(letters.size(), 30000));
        ASSERT_EQ(arrived.size(), letters.size());
        for (size_t i = 0; i < letters.size(); ++i) {
            EXPECT_EQ(arrived[i], letters[i]) << "character " << i + 1;
        }
    }
}

// A window that does not tell when it has read its keys could read a code bound anew under its
// new character: a text that needs more codes than there are is refused before anything is
// typed, never typed wrong.
TEST_F(X11SendTest, TooManyMissingCharactersForAWindowThatCannotTellAreRefusedUntyped) {
    auto recorder = Recorder::Start(Server(), "Old Log-in", "Recorder", "", false, 0, false);
    ASSERT_TRUE(recorder);
    SendRecord record;
    record.windowTitle = "Old Log-in";
    record.name = "jsmith";
    record.password = SecretString("αβγδεζηθικλμνξοπρστυφχψωБГДЖЗИЙЛПФЦЧШЩЫЬ");
    record.paste = "[Name][Tab][Password]";
    EXPECT_EQ(Run(record), (std::vector<std::string>{
                               "The text holds more characters that the keyboard layout lacks "
                               "than can be typed exactly into the associated window (Old "
                               "Log-in)."}));
    EXPECT_EQ(recorder->WaitForText(1, 1000), "");

    // A few go, through codes of their own.
    record.password = SecretString("αβγ");
    EXPECT_EQ(Run(record).size(), 1u);  // only the message above
    EXPECT_EQ(recorder->WaitForText(9, 10000), "jsmith\tαβγ");
}

TEST_F(X11SendTest, MouseCommandDoubleClicksAtTheScreenPoint) {
    auto recorder = Recorder::Start(Server(), "Click Target");  // at 40,40 without a manager
    ASSERT_TRUE(recorder);
    SendRecord record;
    record.windowTitle = "Click Target";
    record.paste = "[MOUSE X=100 Y=200][MOUSELEFT2]";
    Send(record);

    ASSERT_TRUE(recorder->WaitFor(
        [](const auto& events) {
            return std::count_if(events.begin(), events.end(),
                                 [](const auto& e) { return e.kind == "button-release"; }) >= 2;
        },
        5000));
    std::vector<std::string> clicks;
    for (const auto& e : recorder->events()) {
        if (e.kind.starts_with("button-")) {
            clicks.push_back(e.kind + " " + std::to_string(e.detail) + " " + std::to_string(e.x) +
                             "," + std::to_string(e.y));
        }
    }
    EXPECT_EQ(clicks,
              (std::vector<std::string>{"button-press 1 60,160", "button-release 1 60,160",
                                        "button-press 1 60,160", "button-release 1 60,160"}));
    EXPECT_EQ(desktop_->MousePosition(), (ScreenPoint{100, 200}));
}

TEST_F(X11SendTest, CapsLockOnTypesTheRightCaseAndStaysOn) {
    auto recorder = Recorder::Start(Server(), "Caps Target");
    ASSERT_TRUE(recorder);
    desktop_->SetCapsLock(true);
    SendRecord record;
    record.name = "MixedCase";
    record.password = SecretString("aBcD€é");
    record.windowTitle = "Caps Target";
    record.paste = "[Name] [Password]";
    Send(record);

    const std::string expected = "MixedCase aBcD€é";
    EXPECT_EQ(recorder->WaitForText(testing::CharacterCount(expected), 10000), expected);
    EXPECT_TRUE(desktop_->CapsLockOn());
    desktop_->SetCapsLock(false);
}

}  // namespace
}  // namespace ql
