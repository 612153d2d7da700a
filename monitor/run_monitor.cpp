#include "monitor/run_monitor.h"

#include <QApplication>
#include <QPointer>

#include "monitor/monitor_window.h"
#include "passwords/termination_signals.h"

namespace ql {

MonitorWindow* OpenMonitorWindow(Dictionary& dictionary, const Clock& clock, Desktop& desktop,
                                 RecordLauncher* launcher) {
    // F1 opens the page of "Main": the window framework gives every window its help key.
    auto* window = new MonitorWindow(dictionary, clock, desktop, launcher);
    if (!window->Start()) {
        delete window;
        return nullptr;
    }
    return window;
}

int RunMonitor(Dictionary& dictionary, const Clock& clock, Desktop& desktop) {
    // The window lives in the tray while hidden; hiding it must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QPointer<MonitorWindow> window = OpenMonitorWindow(dictionary, clock, desktop);
    if (window == nullptr) {
        return 1;
    }
    QObject::connect(window, &QObject::destroyed, qApp, &QApplication::quit);
    // Whatever ends the program closes the window as Exit does, so what Exit saves is saved.
    // The closed window deletes itself, and with it the send engine, before the desktop goes,
    // which then gives back the key codes a send borrowed.
    return RunMainWindow(window, [] { return QApplication::exec(); });
}

}  // namespace ql
