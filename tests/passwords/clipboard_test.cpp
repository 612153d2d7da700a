/*
 * Tests the clipboard text filter and the watcher that wipes the clipboard once a set delay has
 * passed since its contents last changed. The filter tests feed input and expected-output pairs,
 * then check that the help page describes the same rules. The watcher tests drive a fake clock and
 * a fake clipboard. Each `Tick` hands the watcher the current time and the delay in seconds, so a
 * clock advance followed by a tick stands for one polling round. The fake counts its own writes,
 * which lets a test prove a clearing happened exactly once.
 */
#include <gtest/gtest.h>

#include "fake_clipboard.h"
#include "passwords/clipboard_filter.h"
#include "passwords/clipboard_watcher.h"
#include "passwords/send/due_time.h"
#include "platform/runtime/clock.h"
#include "support/help_page.h"

namespace ql::testing {
namespace {

TEST(ClipboardFilter, KeepsLettersDigitsAndSingleBlanks) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("Ab\tc  d[e]"), QStringLiteral("Abc de")},
        {QStringLiteral("   user@example.com   "), QStringLiteral("user@example.com")},
        {QStringLiteral("a     b"), QStringLiteral("a b")},
        {QStringLiteral("pass word!#$%&()*+,-./:;<=>?"),
         QStringLiteral("pass word!#$%&()*+,-./:;<=>?")},
        {QStringLiteral("it's \"quoted\""), QStringLiteral("it's \"quoted\"")},
        {QStringLiteral("x_y^z`{|}~\\"), QStringLiteral("xyz")},
        {QStringLiteral("line one\r\nline two"), QStringLiteral("line oneline two")},
        {QStringLiteral("caf\u00e9 \u20ac5"), QStringLiteral("caf 5")},
        {QString::fromUtf16(u"ab\0cd", 5), QStringLiteral("ab")},
        {QStringLiteral("ends with blanks \t  "), QStringLiteral("ends with blanks")},
        {QStringLiteral(" \t "), QString()},
        {QString(), QString()},
    };
    // Streaming the input into the failure message shows which case failed.
    for (const auto& c : cases) {
        EXPECT_EQ(FilterClipboardContents(c.in), c.out) << c.in.toStdString();
    }
    // The help text must state the same rules, so a change to the filter also needs the help page
    // changed.
    EXPECT_TRUE(HelpPageSays("frame.html",
                             "keeps of the clipboard's text only unaccented letters, digits, "
                             "blanks and the signs ! \" # $ % & ' ( ) * + , - . / : ; < = > ? @. "
                             "Brackets, underscores, accented letters, tabs and line breaks are "
                             "removed, and doubled blanks become one"));
}

// The input is the limit's worth of 'a' followed by "bcd". Only the 'a's come back, so characters
// past the limit are dropped, not filtered.
TEST(ClipboardFilter, WorksOnTheFirstTenThousandCharacters) {
    const QString text = QString(kClipboardFilterLimit, QLatin1Char('a')) + QStringLiteral("bcd");
    EXPECT_EQ(FilterClipboardContents(text), QString(kClipboardFilterLimit, QLatin1Char('a')));
}

class ClipboardWatcherTest : public ::testing::Test {
  protected:
    // The watcher gets the time and the delay on every call, so a test can change `clearSeconds_`
    // before any tick.
    void Tick() { watcher_.Tick(Now(clock_), clearSeconds_); }
    // Advances are in hundredths of a second: 20 is 0.2 s and 3000 is the full 30-second delay.
    void Advance(int32_t hundredths) {
        clock_.Advance(hundredths);
        Tick();
    }

    FakeClock clock_{DayNumberFromDate({2026, 3, 14}), 4000000};
    FakeClipboard clipboard_;
    // The watcher is built over `clipboard_`, which is declared just above it and so is
    // constructed first.
    ClipboardWatcher watcher_{clipboard_};
    // A value of 0 turns clearing off, as the last test shows.
    int32_t clearSeconds_ = 30;
};

// Trace: the change is first seen at the tick 0.2 s after the copy, and that tick starts the 30 s.
// After 29.7 s, 0.3 s remain and `SecondsLeft` reads 0, so it counts whole seconds rounded down.
// The clearing comes at exactly 30 s.
TEST_F(ClipboardWatcherTest, ClearsOnceTheDelayHasPassedSinceTheLastChange) {
    Tick();
    EXPECT_FALSE(watcher_.Deadline());  // an empty clipboard has nothing to clear
    clipboard_.Copy("secret");
    Advance(20);
    EXPECT_EQ(watcher_.SecondsLeft(Now(clock_)), 30);
    Advance(2000);
    clipboard_.Copy("another secret");  // a change restarts the whole delay
    Advance(20);
    EXPECT_EQ(watcher_.SecondsLeft(Now(clock_)), 30);
    Advance(2970);
    EXPECT_EQ(clipboard_.Text(), "another secret");
    EXPECT_EQ(watcher_.SecondsLeft(Now(clock_)), 0);
    Advance(30);
    EXPECT_EQ(clipboard_.Text(), "");
    // Only one write by this program: the clearing itself.
    EXPECT_EQ(clipboard_.Sets(), 1);
    EXPECT_FALSE(watcher_.Deadline());
    // An empty clipboard is left alone: no clearing every 30 seconds.
    Advance(10000);
    EXPECT_EQ(clipboard_.Sets(), 1);
}

// Trace: the first copy is seen at 0 s and the second, identical copy at 25.2 s. Because the fake
// bumps its change count on every copy, the delay restarts at 25.2 s. The text is still there at
// 35.2 s and gone at 55.2 s.
TEST_F(ClipboardWatcherTest, TheSameTextCopiedAgainAndOtherFormatsAreChanges) {
    clipboard_.Copy("secret");
    Tick();
    Advance(2500);
    clipboard_.Copy("secret");
    Advance(20);
    Advance(1000);
    EXPECT_EQ(clipboard_.Text(), "secret");  // 35 s after the first copy, 10 s after the second
    Advance(2000);
    EXPECT_EQ(clipboard_.Text(), "");

    // After the clearing another program puts an image there: it is not wiped unseen at the
    // next round, but a full delay after it came.
    Advance(1000);
    // An image makes `IsEmpty` false, so the watcher treats it as content to clear.
    clipboard_.CopyImage();
    Advance(20);
    Advance(2970);
    EXPECT_TRUE(clipboard_.HoldsImage());
    Advance(30);
    EXPECT_FALSE(clipboard_.HoldsImage());
}

// Content already on the clipboard at the first tick gets a full delay from that tick: it is still
// there after 29.99 s and gone at 30 s.
TEST_F(ClipboardWatcherTest, WhatIsThereAtStartIsClearedAfterTheDelay) {
    clipboard_.Copy("left over");
    Tick();
    Advance(2999);
    EXPECT_EQ(clipboard_.Text(), "left over");
    Advance(1);
    EXPECT_EQ(clipboard_.Text(), "");
}

TEST_F(ClipboardWatcherTest, ADeadlinePastMidnightFiresAfterItOnTime) {
    // The test comments make 999 hundredths before the day's end ten seconds before midnight. That
    // means the clock reads the day's last hundredth as `kHundredthsPerDay` and midnight as 1.
    clock_.Set(clock_.Today(), kHundredthsPerDay - 999);  // ten seconds before midnight
    const int32_t day = clock_.Today();
    clipboard_.Copy("secret");
    Tick();
    EXPECT_EQ(watcher_.SecondsLeft(Now(clock_)), 30);
    Advance(999);  // the last moment before midnight
    EXPECT_EQ(clipboard_.Text(), "secret");
    Advance(1);  // midnight
    EXPECT_EQ(clock_.Today(), day + 1);
    // The deadline sits 20.01 s past midnight, which reads as 20 whole seconds. This only holds if
    // the deadline combines the day with the time of day.
    EXPECT_EQ(watcher_.SecondsLeft(Now(clock_)), 20);
    Advance(1999);
    EXPECT_EQ(clipboard_.Text(), "secret");
    Advance(1);
    // Thirty seconds in all have passed (999 + 1 + 1999 + 1 hundredths), and the clipboard is
    // cleared exactly then.
    EXPECT_EQ(clock_.Hundredths(), 2001);  // twenty seconds after midnight
    EXPECT_EQ(clipboard_.Text(), "");
}

TEST_F(ClipboardWatcherTest, ALongSuspendClearsOnceAtTheFirstTick) {
    clipboard_.Copy("secret");
    Tick();
    // Two days later, a single tick finds the deadline long past and clears once. A clock that
    // jumped ahead does not cause repeated writes.
    clock_.Set(clock_.Today() + 2, 500);
    Tick();
    EXPECT_EQ(clipboard_.Text(), "");
    EXPECT_EQ(clipboard_.Sets(), 1);
}

TEST_F(ClipboardWatcherTest, ClearingOffNeverTouchesTheClipboard) {
    clearSeconds_ = 0;
    clipboard_.Copy("secret");
    Tick();
    Advance(100000);
    EXPECT_EQ(clipboard_.Text(), "secret");
    EXPECT_FALSE(watcher_.Deadline());
}

}  // namespace
}  // namespace ql::testing
