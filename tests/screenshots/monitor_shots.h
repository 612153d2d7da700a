#pragma once

#include <QDir>
#include <QWidget>

#include "core/dictionary/dictionary.h"
#include "platform/desktop/fake/fake_desktop.h"
#include "platform/runtime/error_manager.h"

namespace ql {

class Clock;

// The monitor program behind its window.
struct MonitorSamples {
    ErrorManager errors;
    Dictionary dictionary{DictionaryProgram::Monitor};
    FakeDesktop desktop;
};

// qlmon's main window over a data folder of its own in `scratch`: one user without a
// password, a watched, an expired and a plain record. Shown normally (no tray here).
QWidget* MakeMonitorWindow(MonitorSamples& samples, const QDir& scratch, const Clock& clock);
// The tray icon sets side by side: idle, then the animation's steps; blue, then red.
QWidget* MakeMonitorTrayIcons();

}  // namespace ql
