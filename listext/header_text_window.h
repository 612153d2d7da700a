#pragma once

#include <QFont>
#include <QPoint>
#include <QString>
#include <functional>

#include "platform/ui/window_manager.h"

class QLineEdit;

namespace ql {

// The "Header Text" window: changes the caption of one list column. An accepted entry
// (Enter, leaving it, or "OK") is applied at once through `apply`; closing the window
// any other way leaves the caption as it was last applied.
class HeaderTextWindow : public WindowManager {
    Q_OBJECT

  public:
    // Longest caption the entry takes.
    static constexpr int kMaxLength = 25;
    // Longest window title.
    static constexpr int kMaxTitle = 20;

    HeaderTextWindow(const QString& header, const QString& caption, const QFont& font,
                     const QPoint& position, std::function<void(const QString&)> apply,
                     QWidget* parent = nullptr);

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;

  private:
    void Apply();

    QString header_;
    QString caption_;
    QFont font_;
    QPoint position_;
    std::function<void(const QString&)> apply_;
    QLineEdit* entry_ = nullptr;
    QString applied_;
};

}  // namespace ql
