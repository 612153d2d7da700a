#pragma once

#include <QDir>
#include <QWidget>

namespace ql {

class Clock;

// qlmon's main window over a data folder of its own in `scratch`: one user without a
// password, a watched, an expired and a plain record. Shown normally (no tray here).
QWidget* MakeMonitorWindow(const QDir& scratch, const Clock& clock);
// The tray icon sets side by side: idle, then the animation's steps; blue, then red.
QWidget* MakeMonitorTrayIcons();

}  // namespace ql
