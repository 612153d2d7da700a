#include "monitor/run_monitor.h"

#include <QApplication>

#include "monitor/monitor_window.h"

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
    MonitorWindow* window = OpenMonitorWindow(dictionary, clock, desktop);
    if (window == nullptr) {
        return 1;
    }
    QObject::connect(window, &QObject::destroyed, qApp, &QApplication::quit);
    return QApplication::exec();
}

}  // namespace ql
