#pragma once

#include <cstdint>

#include "platform/runtime/clock.h"

namespace ql {

// A moment as one number: day number × kHundredthsPerDay + the clock. Deadlines of the send
// engine are kept this way, so they are met exactly once, on time, whatever day they fall on.
using ClockInstant = int64_t;

ClockInstant InstantOf(int32_t day, int32_t hundredths);
// The clock's current moment, read so that a midnight between its two readings does not mix
// one day's date with the next day's time.
ClockInstant Now(const Clock& clock);

// An entry is due once the clock has reached its due moment.
inline bool IsDue(ClockInstant dueAt, ClockInstant now) {
    return now >= dueAt;
}

}  // namespace ql
