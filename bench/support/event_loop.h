#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

namespace ql::bench {

// Turns the event loop until `condition` holds; false once `timeoutMs` have passed. With
// `sleep` the loop waits for the next event rather than polling, so that the process's CPU
// time is its work.
template <class Condition>
bool Until(Condition condition, int timeoutMs = 60000, bool sleep = false) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        if (sleep) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        } else {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
    return true;
}

}  // namespace ql::bench
