/*
 * Tests the conversion between civil dates and day numbers, the check that a date is valid, and
 * the fake and system clocks. A day number must convert back to the same date, and day % 7 gives
 * the weekday, with 0 for Sunday. Clock time is counted in hundredths from 1 to kHundredthsPerDay,
 * and the count rolls over to 1 on the next day.
 */
#include "platform/runtime/clock.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

TEST(DayNumbers, KnownDaysAndWeekdays) {
    struct Case {
        CivilDate date;
        int32_t day;
        int weekday;  // 0 = Sunday
    };
    // Day 0 is 28 December 1800, a Sunday. The leap day of 2000 and the end of 2099 test both ends
    // of the range.
    const Case cases[] = {
        {{1800, 12, 28}, 0, 0},     {{1801, 1, 1}, 4, 4},      {{1900, 3, 1}, 36222, 4},
        {{1959, 10, 31}, 58015, 6}, {{2000, 2, 29}, 72746, 2}, {{2099, 12, 31}, 109211, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(DayNumberFromDate(c.date), c.day);
        EXPECT_EQ(DateFromDayNumber(c.day), c.date);
        EXPECT_EQ(c.day % 7, c.weekday);
    }
}

TEST(DayNumbers, RoundTripAcrossTwoCenturies) {
    // A step of 13 varies the weekday and the day of the month, and 110000 runs beyond the end of
    // 2099.
    for (int32_t d = 1; d < 110000; d += 13) {
        ASSERT_EQ(DayNumberFromDate(DateFromDayNumber(d)), d);
    }
}

TEST(DayNumbers, Validity) {
    EXPECT_TRUE(IsValidDate({2000, 2, 29}));
    // 1900 is not a leap year, because it is a century year that is not divisible by 400.
    EXPECT_FALSE(IsValidDate({1900, 2, 29}));
    EXPECT_FALSE(IsValidDate({2023, 13, 1}));
    EXPECT_FALSE(IsValidDate({2023, 4, 31}));
}

TEST(FakeClock, AdvanceRollsOverMidnight) {
    // The clock starts on day 1000, 1000 hundredths before the end of the day.
    FakeClock clock(1000, kHundredthsPerDay - 1000);
    clock.Advance(999);
    EXPECT_EQ(clock.Hundredths(), kHundredthsPerDay - 1);
    EXPECT_EQ(clock.Today(), 1000);
    clock.Advance(1);
    // kHundredthsPerDay is itself a valid reading on the same day. The next hundredth gives 1, not
    // 0, and moves to the next day.
    EXPECT_EQ(clock.Hundredths(), kHundredthsPerDay);
    clock.Advance(1);
    EXPECT_EQ(clock.Hundredths(), 1);
    EXPECT_EQ(clock.Today(), 1001);
}

TEST(SystemClock, InRange) {
    SystemClock clock;
    const int32_t h = clock.Hundredths();
    EXPECT_GE(h, 1);
    EXPECT_LE(h, kHundredthsPerDay);
    EXPECT_GT(clock.Today(), DayNumberFromDate({2020, 1, 1}));
}

}  // namespace
}  // namespace ql
