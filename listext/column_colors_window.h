#pragma once

#include <QFont>
#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "platform/ui/window_manager.h"

class QComboBox;

namespace ql {

// The "Column Colors" window: four drop lists of the named colours for one list column's
// normal and selected text and background. A chosen colour (and "&Reset", which sets all
// four to "None") is applied at once through `apply`; "&OK" closes.
class ColumnColorsWindow : public WindowManager {
    Q_OBJECT

  public:
    // The four colours in the order nfg, nbg, sfg, sbg; -1 none.
    using Colors = std::array<int32_t, 4>;

    ColumnColorsWindow(const QString& description, const Colors& colors, const QFont& font,
                       const QPoint& position, std::function<void(const Colors&)> apply,
                       QWidget* parent = nullptr);

  protected:
    int Initialize() override;
    bool HandleFieldEvent(QWidget* control, QEvent* event) override;
    void HandleAcceptedControl(QWidget* control) override;

  private:
    void ShowColors();

    QString description_;
    Colors colors_;
    QFont font_;
    QPoint position_;
    std::function<void(const Colors&)> apply_;
    std::array<QComboBox*, 4> lists_{};
};

}  // namespace ql
