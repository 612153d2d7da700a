#pragma once

#include <QElapsedTimer>
#include <QTest>

namespace ql::testing {

// Turns the event loop until `condition` holds; false when it still does not after
// `timeoutMs`.
template <class Condition>
bool WaitUntil(Condition condition, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QTest::qWait(5);
    }
    return true;
}

}  // namespace ql::testing
