#pragma once

#include "core/dictionary/dictionary.h"
#include "platform/desktop/desktop.h"
#include "platform/runtime/clock.h"

namespace ql {

class MonitorWindow;
class RecordLauncher;

// qlmon's main window as the program opens it: started, and in the tray unless there is
// none. nullptr when the program must end (MonitorWindow::Start); the window deletes itself
// once it has closed. `launcher` opens records' web addresses (nullptr: the desktop's).
MonitorWindow* OpenMonitorWindow(Dictionary& dictionary, const Clock& clock, Desktop& desktop,
                                 RecordLauncher* launcher = nullptr);

// Runs qlmon on the application's event loop until its main window closes, and returns the
// program's exit code (1 when the window could not open). SIGTERM, SIGINT, SIGHUP and the end
// of the desktop session close the window as Exit does; the window is gone when this returns.
// `desktop` must outlive the call.
int RunMonitor(Dictionary& dictionary, const Clock& clock, Desktop& desktop);

}  // namespace ql
