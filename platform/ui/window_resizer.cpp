/*
 * Converts dialog units to pixels with the window's font and sets a window's minimum size from
 * them.
 */
#include "platform/ui/window_resizer.h"

#include <QFontMetrics>
#include <QWidget>

namespace ql {

QSize DialogUnitsToPixels(const QWidget& window, QSize dialogUnits) {
    const QFontMetrics metrics(window.font());
    // Average character width, rounded down: a 364-pixel run of the 52 letters gives 7.
    const int charWidth = metrics.horizontalAdvance(QStringLiteral(
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                          52;
    // Rounds to nearest: 10 units at width 7 give (70 + 2) / 4 = 18 pixels.
    return QSize((dialogUnits.width() * charWidth + 2) / 4,
                 (dialogUnits.height() * metrics.height() + 4) / 8);
}

void WindowResizer::Init(QWidget& window, QSize minimumDialogUnits) {
    minimum_ = DialogUnitsToPixels(window, minimumDialogUnits);
    window.setMinimumSize(minimum_);
}

}  // namespace ql
