/*
 * Checks the date picker from its arithmetic up to its window. LayoutMonth places a month on a
 * grid of day buttons, and StepYear and StepMonth move the shown month, wrapping between 1801 and
 * 2099. SelectDate opens a SelectDateWindow under the caller, which answers a day number through
 * its callback. The window tests fix today with a FakeClock, so the month opened for a zero date
 * is known.
 */
#include "core/helpers/select_date.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "platform/runtime/clock.h"

namespace ql {
namespace {

TEST(SelectDate, MonthLayouts) {
    struct Case {
        PickerMonth month;
        int firstButton, days, rows;
    };
    // firstButton is the weekday of the 1st, counted from Sunday as 0, and rows is enough weeks to
    // hold firstButton + days cells. October 2022 gives 6 + 31 = 37 cells, so 6 rows; February
    // 2026 gives 0 + 28 = 28 cells, exactly 4 rows; February 2024 gives 4 + 29 = 33 cells, so 5
    // rows.
    const Case cases[] = {
        {{2022, 10}, 6, 31, 6},  // 31 days from a Saturday: all six rows
        {{2020, 8}, 6, 31, 6},  {{2021, 5}, 6, 31, 6},
        {{2026, 2}, 0, 28, 4},  // non-leap February from a Sunday: four rows
        {{2024, 2}, 4, 29, 5},  {{1801, 1}, 4, 31, 5},
    };
    for (const Case& c : cases) {
        const MonthLayout layout = LayoutMonth(c.month);
        EXPECT_EQ(layout.firstButton, c.firstButton) << c.month.year << "-" << c.month.month;
        EXPECT_EQ(layout.days, c.days);
        EXPECT_EQ(layout.rows, c.rows);
    }
}

TEST(SelectDate, StepsWrapBetween1801And2099) {
    // Years wrap in both directions at the ends of the range. A month step past January or
    // December carries into the year and wraps the same way at 1801 and 2099.
    EXPECT_EQ(StepYear({1801, 5}, -1), (PickerMonth{2099, 5}));
    EXPECT_EQ(StepYear({2099, 5}, 1), (PickerMonth{1801, 5}));
    EXPECT_EQ(StepYear({1950, 5}, 1), (PickerMonth{1951, 5}));
    EXPECT_EQ(StepMonth({2000, 1}, -1), (PickerMonth{1999, 12}));
    EXPECT_EQ(StepMonth({2000, 12}, 1), (PickerMonth{2001, 1}));
    EXPECT_EQ(StepMonth({1801, 1}, -1), (PickerMonth{2099, 12}));
    EXPECT_EQ(StepMonth({2099, 12}, 1), (PickerMonth{1801, 1}));
}

TEST(SelectDate, WindowShowsTheMonthAndReturnsThePickedDay) {
    QWidget caller;
    caller.show();
    const FakeClock clock(DayNumberFromDate({2026, 2, 14}), 100);
    int32_t picked = -1;
    // A given date of 0 opens the picker on today's month from the clock, and an empty title gives
    // the default caption.
    SelectDate(&caller, "", 0, clock, [&](int32_t date) { picked = date; });
    auto* window = caller.findChild<SelectDateWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Select Date");
    EXPECT_EQ(window->findChild<QLabel*>("monthCaption")->text(), "February 2026");
    // The buttons are named day1 to day42, six rows of seven. The button at firstButton + d shows
    // day d, and the cells past the month's last day are hidden.
    auto day = [&](int n) { return window->findChild<QPushButton*>(QString("day%1").arg(n)); };
    EXPECT_EQ(day(1)->text(), "1");
    EXPECT_EQ(day(28)->text(), "28");
    EXPECT_FALSE(day(29)->isVisible());
    EXPECT_FALSE(day(42)->isVisible());

    QTest::mouseClick(window->findChild<QPushButton*>("nextMonthButton"), Qt::LeftButton);
    EXPECT_EQ(window->findChild<QLabel*>("monthCaption")->text(), "March 2026");
    EXPECT_EQ(day(1)->text(), "1");  // 1 March 2026 is a Sunday, as 1 February was
    // With March 2026 starting on a Sunday this clicks day10, picking 10 March. The answer comes
    // through the callback, so the comparison polls until it arrives.
    QTest::mouseClick(day(LayoutMonth({2026, 3}).firstButton + 10), Qt::LeftButton);
    QTRY_COMPARE(picked, DayNumberFromDate({2026, 3, 10}));
}

TEST(SelectDate, CancelAnswersTheGivenDateAndYearsWrap) {
    QWidget caller;
    caller.show();
    const FakeClock clock(DayNumberFromDate({2026, 2, 14}), 100);
    const int32_t given = DayNumberFromDate({1801, 6, 3});
    int32_t answer = -1;
    // The title loses its trailing blanks. A non-zero given date opens the picker on that date's
    // month, here June 1801.
    SelectDate(&caller, "Expiry Date  ", given, clock, [&](int32_t date) { answer = date; });
    auto* window = caller.findChild<SelectDateWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Expiry Date");
    // One year back from 1801 wraps to 2099 and keeps the month; Shown and the caption both
    // follow.
    QTest::mouseClick(window->findChild<QPushButton*>("previousYearButton"), Qt::LeftButton);
    EXPECT_EQ(window->Shown(), (PickerMonth{2099, 6}));
    EXPECT_EQ(window->findChild<QLabel*>("monthCaption")->text(), "June 2099");
    // Cancel answers the date that was given, not the month being shown.
    QTest::mouseClick(window->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    QTRY_COMPARE(answer, given);
}

}  // namespace
}  // namespace ql
