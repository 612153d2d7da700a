#pragma once

class QWidget;

namespace ql {

// The width the desktop's title bar needs to show the window's whole title beside its icon and
// buttons, at most the width of the window's screen; 0 for a window without a title. A window
// narrower than this has its title cut by the window manager.
int TitleBarWidth(const QWidget& window);

}  // namespace ql
