#include "platform/runtime/title_bar.h"

#include <QFontMetrics>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace ql {
namespace {

// Room beside the title for the window manager's buttons and the icon of the title bar.
constexpr int kTitleBarExtras = 120;

}  // namespace

int TitleBarWidth(const QWidget& window) {
    const QString title = window.windowTitle();
    if (title.isEmpty()) {
        return 0;
    }
    // Window managers commonly set the title in bold.
    QFont font = window.font();
    font.setBold(true);
    const int width = QFontMetrics(font).horizontalAdvance(title) + kTitleBarExtras;
    const QScreen* screen = window.screen();
    return screen != nullptr ? std::min(width, screen->availableGeometry().width()) : width;
}

}  // namespace ql
