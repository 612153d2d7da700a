#pragma once

#include <functional>

#include "passwords/send/due_time.h"
#include "platform/runtime/clock.h"
#include "platform/ui/window_manager.h"

class QLabel;
class QPushButton;

namespace ql {

// "Automatic Close Down": started by the frame after a time without user activity, it counts
// ten seconds down and then closes the program (closeDown), unless the user presses Cancel.
class Countdown : public WindowManager {
    Q_OBJECT

  public:
    // The seconds counted down, in hundredths.
    static constexpr int kDuration = 1000;
    // The period of the window's timer, in hundredths.
    static constexpr int kTimerPeriod = 5;

    Countdown(const Clock& clock, std::function<void()> closeDown, QWidget* parent = nullptr);

    // When the program closes; set when the window opens.
    ClockInstant Deadline() const { return deadline_; }

  protected:
    int Initialize() override;
    bool HandleWindowEvent(QEvent* event) override;

  private:
    void Tick();

    const Clock& clock_;
    std::function<void()> closeDown_;
    QLabel* seconds_ = nullptr;
    ClockInstant deadline_ = 0;
    int timer_ = 0;
};

}  // namespace ql
