#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

namespace ql::bench {

// Turns the event loop until `condition` holds; false once `timeoutMs` have passed.
template <class Condition>
bool Until(Condition condition, int timeoutMs = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

}  // namespace ql::bench
