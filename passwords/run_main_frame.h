#pragma once

#include <functional>

#include "core/dictionary/dictionary.h"
#include "platform/runtime/clock.h"

namespace ql {

class Application;
class Main;

// Runs quillock's frame on the application's event loop until it closes, and returns the
// program's exit code (1 when the frame could not open). Sets up what the frame's windows
// share: the desktop (the X display of $DISPLAY; without one, sends are refused with the
// reason), the clipboard and the application object. SIGTERM, SIGINT, SIGHUP and the end of
// the desktop session close the frame in order. `wire` (optional) connects the frame's menu items
// to the windows they start before the frame opens (ConnectFrameProcedures).
int RunMainFrame(Dictionary& dictionary, const Clock& clock,
                 const std::function<void(Main&, Application&)>& wire = {});

}  // namespace ql
