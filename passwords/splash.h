#pragma once

#include "platform/ui/window_manager.h"

class QLabel;

namespace ql {

// The program's logo, shown while the frame opens. It goes away by itself after five seconds,
// at a click on it, when it loses the focus, or when the frame closes it at the first control
// the user chooses there.
class Splash : public WindowManager {
    Q_OBJECT

  public:
    // The splash's lifetime in hundredths of a second.
    static constexpr int kLifetime = 500;

    explicit Splash(QWidget* parent = nullptr);

  protected:
    int Initialize() override;
    bool HandleWindowEvent(QEvent* event) override;
    bool HandleFieldEvent(QWidget* control, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int timer_ = 0;
    bool wasActive_ = false;
};

}  // namespace ql
