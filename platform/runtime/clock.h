#pragma once

#include <cstdint>

namespace ql {

// Hundredths of a second in one day; clock values run from 1 to this.
inline constexpr int32_t kHundredthsPerDay = 8640000;

// Calendar date as the user sees it.
struct CivilDate {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Day numbers count days since 28 December 1800: day 4 is 1 January 1801 and a
// day number mod 7 gives the weekday with 0 for Sunday. 0 means "no date".
int32_t DayNumberFromDate(const CivilDate& date);
CivilDate DateFromDayNumber(int32_t dayNumber);
bool IsValidDate(const CivilDate& date);
int DaysInMonth(int year, int month);

// Time of day as hundredths of a second since midnight plus one (1..8640000),
// and today's day number. Every window and engine takes a Clock so that tests
// can drive time, midnight included.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual int32_t Hundredths() const = 0;
    virtual int32_t Today() const = 0;
};

// The local wall clock.
class SystemClock final : public Clock {
  public:
    int32_t Hundredths() const override;
    int32_t Today() const override;
};

// A clock that only moves when told to. Advance() rolls over midnight into the next day.
class FakeClock final : public Clock {
  public:
    FakeClock(int32_t today, int32_t hundredths) : today_(today), hundredths_(hundredths) {}
    int32_t Hundredths() const override { return hundredths_; }
    int32_t Today() const override { return today_; }
    void Set(int32_t today, int32_t hundredths) {
        today_ = today;
        hundredths_ = hundredths;
    }
    void Advance(int32_t hundredths);

  private:
    int32_t today_;
    int32_t hundredths_;
};

}  // namespace ql
