#include "passwords/send/due_time.h"

namespace ql {

ClockInstant InstantOf(int32_t day, int32_t hundredths) {
    return static_cast<ClockInstant>(day) * kHundredthsPerDay + hundredths;
}

ClockInstant Now(const Clock& clock) {
    const int32_t before = clock.Hundredths();
    const int32_t day = clock.Today();
    const int32_t after = clock.Hundredths();
    // The time ran back: midnight passed during the readings and `day` may be the old one.
    return InstantOf(after < before ? clock.Today() : day, after);
}

}  // namespace ql
