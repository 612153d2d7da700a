/*
 * Converts calendar dates to and from day numbers counted from 28 December 1800. It goes through a
 * count of days since 1970-01-01 and shifts by one epoch constant, so both directions agree.
 * SystemClock reads local wall time, while FakeClock holds values that tests set;
 * FakeClock::Advance works on them minus one so the day wraps at exactly kHundredthsPerDay.
 */
#include "platform/runtime/clock.h"

#include <chrono>
#include <ctime>

namespace ql {
namespace {

// Days from 1970-01-01 to a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and the
    // leap day falls at its end.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

CivilDate CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// 28 December 1800, day number 0. A constant, so that dates computed while other files'
// globals are set up (before this file's) count from it too.
constexpr int64_t kEpoch = DaysFromCivil(1800, 12, 28);

}  // namespace

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    // Gregorian leap rule: 1900 divides by 100 but not by 400, so February 1900 has 28 days, while
    // February 2000 gets 29.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool IsValidDate(const CivilDate& date) {
    return date.month >= 1 && date.month <= 12 && date.day >= 1 &&
           date.day <= DaysInMonth(date.year, date.month);
}

int32_t DayNumberFromDate(const CivilDate& date) {
    // Example: 1 January 1801 is four days after the epoch and gives 4.
    return static_cast<int32_t>(DaysFromCivil(date.year, static_cast<unsigned>(date.month),
                                              static_cast<unsigned>(date.day)) -
                                kEpoch);
}

CivilDate DateFromDayNumber(int32_t dayNumber) {
    return CivilFromDays(kEpoch + dayNumber);
}

int32_t SystemClock::Hundredths() const {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // The whole seconds come from local time, while the fraction is the last three digits of the
    // epoch milliseconds cut to hundredths.
    const auto centis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
    // Plus one: midnight gives 1, and 23:59:59.99 gives 86399 * 100 + 99 + 1 = 8640000.
    return static_cast<int32_t>((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 100 +
                                centis + 1);
}

int32_t SystemClock::Today() const {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // struct tm counts years from 1900 and months from 0.
    return DayNumberFromDate({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
}

void FakeClock::Advance(int32_t hundredths) {
    // Example: at 8639901, advancing 200 gives a total of 8640100, which moves one day forward and
    // leaves hundredths at 101. A negative step goes back whole days the same way.
    int64_t total = static_cast<int64_t>(hundredths_) - 1 + hundredths;
    while (total >= kHundredthsPerDay) {
        total -= kHundredthsPerDay;
        ++today_;
    }
    while (total < 0) {
        total += kHundredthsPerDay;
        --today_;
    }
    hundredths_ = static_cast<int32_t>(total) + 1;
}

}  // namespace ql
