#pragma once

#include <QDir>
#include <QPointer>
#include <QWidget>

#include "core/dictionary/dictionary.h"
#include "platform/desktop/fake/fake_desktop.h"
#include "platform/runtime/error_manager.h"

namespace ql {

class Clock;

// The monitor program behind its windows.
struct MonitorSamples {
    MonitorSamples() = default;
    MonitorSamples(const MonitorSamples&) = delete;
    MonitorSamples& operator=(const MonitorSamples&) = delete;
    // The window behind the editor goes before the data files it works on.
    ~MonitorSamples();

    ErrorManager errors;
    Dictionary dictionary{DictionaryProgram::Monitor};
    FakeDesktop desktop;
    bool filled = false;  // the data folder holds its sample user and records
    QPointer<QWidget> editorOwner;
};

// qlmon's main window over a data folder of its own in `scratch` (made on first use): one user
// without a password, a watched, an expired and a plain record. Shown normally (no tray here).
QWidget* MakeMonitorWindow(MonitorSamples& samples, const QDir& scratch, const Clock& clock);
// qlmon's record editor, as its Edit button opens it for the highlighted record, on the sheet's
// page `page`.
QWidget* MakeMonitorEditor(MonitorSamples& samples, const QDir& scratch, const Clock& clock,
                           int page);
// The tray icon sets side by side: idle, then the animation's steps; blue, then red.
QWidget* MakeMonitorTrayIcons();

}  // namespace ql
