#pragma once

#include <QSize>

class QWidget;

namespace ql {

// Window layouts are measured in dialog units: a quarter of the average character width
// and an eighth of the character height of the window's font.
QSize DialogUnitsToPixels(const QWidget& window, QSize dialogUnits);

// Keeps a window's controls in place as it is sized. The window's Qt layout anchors the
// controls; the resizer holds the window's minimum size, given in dialog units.
class WindowResizer {
  public:
    void Init(QWidget& window, QSize minimumDialogUnits);
    // The minimum size in pixels (for the current font).
    QSize MinimumSize() const { return minimum_; }

  private:
    QSize minimum_;
};

}  // namespace ql
