/*
 * Tests the direct send, where a script has its placeholders expanded from a record and is played
 * key by key onto the fake desktop while the fake clock moves through every wait. Run takes a
 * record's password, has ExpandSendTokens build the text, starts a KeyPlayer with the focus plan
 * that SendKeysToWindow gives for the window and focus mode, and has PlayAll collect the desktop's
 * log. Each test compares that log line by line, so an expected log shows the exact order of text,
 * key presses, button presses, activations and waits.
 */
#include <gtest/gtest.h>

#include "passwords/send/key_player.h"
#include "passwords/send/play.h"
#include "passwords/send/send_plan.h"
#include "passwords/send/send_text.h"

namespace ql {
namespace {

using Log = std::vector<std::string>;

// Holds one fake desktop and clock shared by every Run of a test, so the windows a test adds and
// focuses are the ones the send sees.
class DirectSendTest : public ::testing::Test {
  protected:
    // Plays the direct send of `script` (its value the password) with focus mode 0; returns
    // the log without the end every send has.
    Log Run(const char* script, const char* password = "", int focusMode = 0,
            WindowHandle window = 0) {
        SendRecord record;
        record.password = SecretString(password);
        // Expansion happens before playing, so a value's own brackets reach the player as plain
        // text and are typed, never parsed as tokens.
        const SendText text = ExpandSendTokens(script, record);
        KeyPlayer player(desktop, clock);
        // With window 0 and focus mode 0, as in the token cases, no activate line appears in the
        // log.
        player.Start(text, SendKeysToWindow(window, text, focusMode), window);
        Log log = testing::PlayAll(player, desktop, clock);
        // Each expected log below therefore ends just before that final wait 10.
        EXPECT_EQ(log.back(), "wait 10");  // the settle; the keyboard map is left bound
        log.pop_back();
        return log;
    }

    FakeDesktop desktop;
    // The same day number as the queue tests, 100 hundredths into it.
    FakeClock clock{80000, 100};
};

// Text runs are typed in one line; a key token is pressed as separate down and up lines. For
// example, "x[TAB 3]y" gives text x, then three down-up pairs of code 9, wait 5, text y, wait 5. A
// script that ends with a token shows two waits of 5 where one ending in text shows one.
TEST_F(DirectSendTest, PlaysTokensWithRepeatCountsAndTypesEverythingElse) {
    const struct {
        const char* what;
        const char* script;
        const char* password;
        Log expected;
    } cases[] = {
        {"plain text in one go", "ab c", "", {"text ab c", "wait 5"}},
        {"a key with a repeat count",
         "x[TAB 3]y",
         "",
         {"text x", "key-down 9", "key-up 9", "key-down 9", "key-up 9", "key-down 9", "key-up 9",
          "wait 5", "text y", "wait 5"}},
        {"a count below 1 counts 1", "[TAB 0]", "", {"key-down 9", "key-up 9", "wait 5", "wait 5"}},
        {"a bracketed 9 presses the 9 key once", "[9]", "", {"key-down 57", "key-up 57", "wait 5"}},
        {"a key whose code lies among the characters is still pressed as a key",
         "[F1][DELETE]",
         "",
         {"key-down 112", "key-up 112", "key-down 46", "key-up 46", "wait 5"}},
        {"PAUSE is the Pause key here",
         "[PAUSE]",
         "",
         {"key-down 19", "key-up 19", "wait 5", "wait 5"}},
        {"a modified key",
         "[CTRL-A]",
         "",
         {"key-down 17", "key-down 65", "key-up 65", "key-up 17", "wait 5", "wait 5"}},
        {"WAIT types nothing", "a[WAIT=30]b", "", {"text a", "wait 30", "text b", "wait 5"}},
        {"a name that is no key is typed with its brackets", "[FOO]", "", {"text [FOO]", "wait 5"}},
        {"a '[' without ']' within 33 characters is a character",
         "[abcdefghijklmnopqrstuvwxyz0123456789]",
         "",
         {"text [abcdefghijklmnopqrstuvwxyz0123456789]", "wait 5"}},
        {"mouse buttons double-click",
         "[MOUSELEFT2]",
         "",
         {"button-down 1", "button-up 1", "button-down 1", "button-up 1", "wait 5", "wait 5"}},
        {"a value's brackets are typed, never pressed",
         "[Password][Enter]",
         "p[TAB 3]w",
         {"text p[TAB 3]w", "key-down 13", "key-up 13", "wait 5", "wait 5"}},
        {"a placeholder inside a token's brackets is the token's argument",
         "[^[Password]][TAB [Password]]",
         "2",
         {"key-down 17", "key-down 50", "key-up 50", "key-up 17", "wait 5", "key-down 9",
          "key-up 9", "key-down 9", "key-up 9", "wait 5", "wait 5"}},
        {"characters above the keys' codes are typed as characters",
         "[Password]",
         "{|}~é€",
         {"text {|}~é€", "wait 5"}},
    };
    for (const auto& c : cases) {
        // The case's description names the failing row.
        EXPECT_EQ(Run(c.script, c.password), c.expected) << c.what;
    }
}

TEST_F(DirectSendTest, FocusModeOneGivesTheTargetTheFocus) {
    const WindowHandle before = desktop.AddWindow("Before");
    const WindowHandle target = desktop.AddWindow("Target");
    desktop.Focus(before);
    // The activation comes before anything is typed, and the target stays in front afterwards.
    EXPECT_EQ(Run("x", "", 1, target),
              (Log{"activate " + std::to_string(target), "text x", "wait 5"}));
    EXPECT_EQ(desktop.ForegroundWindow(), target);
}

TEST_F(DirectSendTest, FocusModeTwoGivesThePreviousWindowItsFocusBack) {
    const WindowHandle before = desktop.AddWindow("Before");
    const WindowHandle target = desktop.AddWindow("Target");
    desktop.Focus(before);
    // Mode 2 adds a second activation, of the window focused before the send, after the last wait.
    EXPECT_EQ(Run("x", "", 2, target), (Log{"activate " + std::to_string(target), "text x",
                                            "wait 5", "activate " + std::to_string(before)}));
    EXPECT_EQ(desktop.ForegroundWindow(), before);
}

}  // namespace
}  // namespace ql
