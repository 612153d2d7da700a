/*
 * Drives scripted sends end to end against a fake desktop and a fake clock, checking the exact log
 * of calls each script produces. Each run builds a record from name, password and service, and
 * expands the script's placeholders with ExpandSendTokens. It then plans the send with SendScript
 * using a group size and pause, starts a KeyPlayer and plays it to the end through PlayAll. The
 * table test covers commands, placeholders, modifiers and grouping. The separate tests cover focus
 * by window title, a clock set back, a missing window, Caps Lock, the characters bound at start,
 * and waits across midnight.
 */
#include <gtest/gtest.h>
#include <algorithm>

#include "passwords/send/key_player.h"
#include "passwords/send/play.h"
#include "passwords/send/send_plan.h"
#include "passwords/send/send_text.h"

namespace ql {
namespace {

using Log = std::vector<std::string>;

// Any field a case leaves out keeps these defaults, so {} plays with name bob, password pw1 and an
// empty service.
struct Fields {
    const char* name = "bob";
    const char* password = "pw1";
    const char* service = "";
};

struct ScriptCase {
    const char* what;
    const char* script;
    Fields fields;
    // Characters per typed text call, and the wait after each group and after each command; a
    // pause of 0 adds no wait at all, as the WAIT=200 case shows.
    int32_t groupSize;
    int32_t groupPause;
    Log expected;  // the end of every send ("wait 10") is left out
};

class ScriptTest : public ::testing::Test {
  protected:
    // Returns the log of one whole send minus its closing settle, after checking that the settle
    // is there and that no keymap restore happened anywhere in it.
    Log Run(const char* script, const Fields& fields, int32_t groupSize, int32_t groupPause) {
        SendRecord record;
        record.name = fields.name;
        record.password = SecretString(fields.password);
        record.service = fields.service;
        const SendText text = ExpandSendTokens(script, record);
        KeyPlayer player(desktop, clock);
        player.Start(text, SendScript(text, groupSize, groupPause), 0);
        Log log = testing::PlayAll(player, desktop, clock);
        // Every send ends with the keyboard settle; the keys bound for it stay bound (a target
        // that lags may still be reading them).
        EXPECT_GE(log.size(), 1u);
        EXPECT_EQ(log.back(), "wait 10");
        EXPECT_EQ(std::count(log.begin(), log.end(), "restore-keymap"), 0);
        // Dropped so the expected logs in the table need not each end with it.
        log.pop_back();
        return log;
    }

    FakeDesktop desktop;
    // Starts on day 80000 at 100 hundredths of that day; tests that need another time call Set.
    FakeClock clock{80000, 100};
};

TEST_F(ScriptTest, PlaysEachScriptAsTheExactSequenceOfCalls) {
    // In the logs, waits count hundredths of a second, and keys are codes such as 9 for Tab, 13
    // for Enter and 17 for Ctrl. A command is followed by the settle wait 10 and then the group
    // pause. For example, bob in groups of 2 with pause 20 gives text bo, wait 20, text b, wait
    // 20.
    const ScriptCase cases[] = {
        {"the usual log-in script",
         "[Name][Tab][Password][Enter]",
         {"bob", "pw1"},
         2,
         20,
         {"text bo", "wait 20", "text b", "wait 20", "key-down 9", "key-up 9", "wait 10", "wait 20",
          "text pw", "wait 20", "text 1", "wait 20", "key-down 13", "key-up 13", "wait 10",
          "wait 20"}},
        {"text after the last command goes in one go, without a wait",
         "[Tab]abcdef",
         {},
         2,
         20,
         {"key-down 9", "key-up 9", "wait 10", "wait 20", "text abcdef"}},
        {"groups of QL_BS run across script text and values alike",
         "ab[Name]c[Enter]",
         {"defgh", ""},
         3,
         5,
         {"text abd", "wait 5", "text efg", "wait 5", "text hc", "wait 5", "key-down 13",
          "key-up 13", "wait 10", "wait 5"}},
        {"WAIT waits half a second and types nothing",
         "[WAIT]x",
         {},
         1,
         20,
         {"wait 50", "wait 10", "wait 20", "text x"}},
        {"WAIT=200 waits two seconds", "[wait=200]x", {}, 1, 0, {"wait 200", "wait 10", "text x"}},
        {"PAUSE is only its own wait here",
         "[PAUSE]x",
         {},
         1,
         20,
         {"wait 10", "wait 20", "text x"}},
        {"PAUSE with trailing blanks is still only its wait, as the key names ignore them",
         "[pause  ]x",
         {},
         1,
         20,
         {"wait 10", "wait 20", "text x"}},
        {"MOUSE to a screen position; a MOUSE command has no wait of its own",
         "[MOUSE X=100 Y=200][MOUSELEFT2]",
         {},
         1,
         20,
         {"move 100 200", "wait 20", "button-down 1", "button-up 1", "button-down 1", "button-up 1",
          "wait 10", "wait 20"}},
        {"MOUSE by an offset from where the cursor is",
         "[MOUSE X=10 Y=20][mouse x+=5 y+=-3]",
         {},
         1,
         0,
         {"move 10 20", "move 15 17"}},
        {"modifier prefixes and words",
         "[CTRL-A][ALT-F4][SHIFT-TAB][CTRL+A]",
         {},
         1,
         0,
         {"key-down 17",  "key-down 65", "key-up 65", "key-up 17",   "wait 10",     "key-down 18",
          "key-down 115", "key-up 115",  "key-up 18", "wait 10",     "key-down 16", "key-down 9",
          "key-up 9",     "key-up 16",   "wait 10",   "key-down 16", "key-down 17", "key-down 65",
          "key-up 65",    "key-up 16",   "key-up 17", "wait 10"}},
        {"a modifier on a mouse button holds it around the click",
         "[^MOUSERIGHT]",
         {},
         1,
         0,
         {"key-down 17", "button-down 2", "button-up 2", "key-up 17", "wait 10"}},
        {"KEYTAB is Tab, KeyTab is text",
         "[KEYTAB][KeyTab]",
         {},
         1,
         0,
         {"key-down 9", "key-up 9", "wait 10", "text KeyTab", "wait 10"}},
        {"a modifier on a non-key presses nothing and is typed",
         "[+FOO]",
         {},
         1,
         0,
         {"text +FOO", "wait 10"}},
        {"an unclosed '[' makes the rest one command: a key name is pressed",
         "ab[Tab",
         {},
         5,
         0,
         {"text ab", "key-down 9", "key-up 9", "wait 10"}},
        {"an unclosed '[' that names no key is typed",
         "[hello [there",
         {},
         5,
         0,
         {"text hello [there", "wait 10"}},
        {"values holding brackets and placeholder names are typed as they stand",
         "[Name][Tab][Password]",
         {"[Password]", "a[Enter]b[WAIT=500]"},
         50,
         0,
         {"text [Password]", "key-down 9", "key-up 9", "wait 10", "text a[Enter]b[WAIT=500]"}},
        {"a placeholder inside a command's brackets is the command's argument",
         "[MOUSE [Name]]",
         {"x=1 y=2", ""},
         50,
         0,
         {"move 1 2"}},
        {"a placeholder as a key's argument presses the key it names",
         "[^[Name]]x",
         {"a", ""},
         50,
         0,
         {"key-down 17", "key-down 65", "key-up 65", "key-up 17", "wait 10", "text x"}},
        {"an argument's brackets neither close its command nor open another",
         "[WAIT=[Name]][Service]",
         {"3]0", "", "[Tab]"},
         50,
         0,
         {"wait 3", "wait 10", "text [Tab]"}},
        {"a placeholder after an unclosed '[' is still a value that ends the command",
         "[Tab [Name]",
         {"[Enter]", ""},
         50,
         0,
         {"key-down 9", "key-up 9", "wait 10", "text [Enter]"}},
        {"a password with blanks and non-ASCII characters",
         "[Password]",
         {"", "a b€ Ä"},
         50,
         0,
         {"text a b€ Ä"}},
    };
    for (const auto& c : cases) {
        // The case description is streamed into the failure message so a mismatch names its case.
        EXPECT_EQ(Run(c.script, c.fields, c.groupSize, c.groupPause), c.expected) << c.what;
    }
}

TEST_F(ScriptTest, MouseWithATitleFocusesThatWindowAndPutsTheCursorInIt) {
    // The rectangle reads as left, top, width, height, since the cursor lands at its centre: 100 +
    // 400 / 2 = 300 and 50 + 300 / 2 = 200.
    const WindowHandle notepad = desktop.AddWindow("Notes - Editor", "Fake", {100, 50, 400, 300});
    desktop.AddWindow("Other");
    desktop.SetActivationDelay(2);
    // The pattern notes* matches the title Notes - Editor despite the case. No settle follows the
    // MOUSE command, so Enter comes straight after the move.
    EXPECT_EQ(Run("[MOUSE notes*][Enter]", {}, 1, 0),
              (Log{"activate " + std::to_string(notepad), "wait 2", "wait 2", "move 300 200",
                   "key-down 13", "key-up 13", "wait 10"}));
    EXPECT_EQ(desktop.ForegroundWindow(), notepad);
}

TEST_F(ScriptTest, AClockSetBackNeverStretchesTheWaitForAWindowsFocus) {
    // A window that never takes focus keeps the player polling until its activation limit; the
    // clock starts at ten hours into the day.
    desktop.RefuseFocus(desktop.AddWindow("Notes"));
    clock.Set(80000, 10 * 360000);
    SendRecord record;
    const SendText text = ExpandSendTokens("[MOUSE Notes]x", record);
    KeyPlayer player(desktop, clock);
    player.Start(text, SendScript(text, 1, 0), 0);
    auto wake = player.Step();
    ASSERT_TRUE(wake);
    // The caller's timer runs for what was left when it started; the clock goes back meanwhile.
    int32_t step = static_cast<int32_t>(*wake - Now(clock));
    // Moves the clock back one hour between the Step that set the wake and the next one.
    clock.Set(80000, 9 * 360000);
    // The longest the rest of the send may take. The loop quits past it, so a wait stretched by
    // the hour the clock lost fails the expectation below instead of spinning on.
    const int32_t limit = step + kActivationLimit + kActivationPoll + kKeyboardSettle;
    int32_t waited = 0;
    while (wake && waited <= limit) {
        clock.Advance(step);
        waited += step;
        wake = player.Step();
        // With no wake left the player is done, and the loop ends without using the step of 0.
        step = wake ? static_cast<int32_t>(*wake - Now(clock)) : 0;
    }
    EXPECT_FALSE(player.Running()) << "still waiting after " << waited;
}

TEST_F(ScriptTest, MouseWithAMissingWindowStopsTheSend) {
    // Clearing after the focus keeps the focus call out of the log checked below.
    desktop.Focus(desktop.AddWindow("Editor"));
    desktop.ClearLog();
    SendRecord record;
    const SendText text = ExpandSendTokens("a[MOUSE no such window]b", record);
    KeyPlayer player(desktop, clock);
    player.Start(text, SendScript(text, 5, 0), 0);
    // The send stops at the window it cannot find, so b is never typed.
    EXPECT_EQ(testing::PlayAll(player, desktop, clock), (Log{"text a"}));
    EXPECT_FALSE(player.Running());
    EXPECT_EQ(player.MissingWindow(), "no such window");
    // The next run starts afresh.
    player.Start(text, SendScript(text, 5, 0), 0);
    EXPECT_EQ(player.MissingWindow(), "");
}

TEST_F(ScriptTest, CapsLockIsSwitchedOffAroundTextAndLeftOn) {
    desktop.SetCapsLock(true);
    desktop.ClearLog();
    // Caps Lock is off only while text is typed and is switched back on before the Tab press.
    EXPECT_EQ(Run("Ab[Tab]", {}, 5, 0),
              (Log{"caps off", "text Ab", "caps on", "key-down 9", "key-up 9", "wait 10"}));
    // Caps Lock is left on after the send.
    EXPECT_TRUE(desktop.CapsLockOn());
}

TEST_F(ScriptTest, BindsEveryCharacterItMayTypeBeforeTheFirstKey) {
    SendRecord record;
    // Holds a non-ASCII letter and a control character; of these, only b and é appear in the
    // prepared text.
    record.name = "bé\x01";
    const SendText text = ExpandSendTokens("[Name][mouse nowhere][Hello]", record);
    KeyPlayer player(desktop, clock);
    player.Start(text, SendScript(text, 1, 0), 0);
    // Start alone binds the characters: the log holds the one prepare call and nothing typed. Its
    // text holds the value without the control character, then the commands with their brackets,
    // then Hello bare, the form in which an unknown command may be typed.
    EXPECT_EQ(desktop.Log(), (Log{"prepare bé[mouse nowhere][Hello]Hello"}));
}

TEST_F(ScriptTest, WaitsCrossMidnightOnTime) {
    // Ten hundredths before midnight on day 80000, with the clock kept as a day number and
    // hundredths of that day.
    clock.Set(80000, kHundredthsPerDay - 10);
    Run("[WAIT=30]x", {}, 1, 0);
    EXPECT_EQ(clock.Today(), 80001);
    EXPECT_EQ(clock.Hundredths(), 40);  // 10 before midnight, then 30 + 10 + the settle of 10
}

}  // namespace
}  // namespace ql
