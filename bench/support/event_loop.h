#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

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

// The first visible top-level window of a kind, waiting for it (sleeping between events);
// nullptr when none came within `timeoutMs`.
template <class Window>
Window* Awaited(int timeoutMs) {
    Window* found = nullptr;
    Until(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if ((found = qobject_cast<Window*>(w)) != nullptr && found->isVisible()) {
                    return true;
                }
            }
            found = nullptr;
            return false;
        },
        timeoutMs, true);
    return found;
}

}  // namespace ql::bench
