/*
 * Showing the window fixes the deadline and starts a timer, and each of its timer events updates
 * the seconds label. Once the deadline is reached, the close-down callback runs and the window
 * closes as completed. Cancel closes it as cancelled without calling the callback.
 */
#include "passwords/countdown.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace ql {

Countdown::Countdown(const Clock& clock, std::function<void()> closeDown, QWidget* parent)
    : WindowManager(QStringLiteral("Countdown"), parent),
      clock_(clock),
      closeDown_(std::move(closeDown)) {}

int Countdown::Initialize() {
    WindowManager::Initialize();
    setWindowTitle(QStringLiteral("Automatic Close Down"));
    setWindowIcon(QIcon(QStringLiteral(":/quillock/quillock.png")));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Due to inactivity, Quillock will shut down in"), this);
    text->setObjectName(QStringLiteral("Text"));
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    seconds_ = new QLabel(QStringLiteral("10 Seconds."), this);
    seconds_->setObjectName(QStringLiteral("Seconds"));
    row->addWidget(seconds_, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setDefault(true);
    row->addWidget(cancel);
    layout->addLayout(row);
    // Cancel is the window's close button, so pressing it ends the window with kRequestCancelled.
    SetCloseButton(cancel, kRequestCancelled);
    resize(279, 68);
    return 0;
}

bool Countdown::HandleWindowEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            // Only the first Show sets the deadline and timer, so showing the window again does
            // not restart the count.
            if (timer_ == 0) {
                deadline_ = Now(clock_) + kDuration;
                // startTimer takes milliseconds: 5 hundredths times 10 gives a 50 ms period.
                timer_ = startTimer(kTimerPeriod * 10);
            }
            return false;
        case QEvent::Timer:
            // Events of other timers pass on unhandled.
            if (static_cast<QTimerEvent*>(event)->timerId() != timer_) {
                return false;
            }
            Tick();
            return true;
        case QEvent::Move:
            // A window pushed off the screen would reopen out of sight.
            if (!isMaximized() && (x() < 0 || y() < 0)) {
                move(std::max(x(), 1), std::max(y(), 1));
            }
            return false;
        default:
            return false;
    }
}

void Countdown::Tick() {
    const ClockInstant now = Now(clock_);
    if (now >= deadline_) {
        // The callback runs before the window closes itself.
        closeDown_();
        Close(kRequestCompleted);
        return;
    }
    // Whole seconds left, truncated: 730 hundredths shows as 7.
    seconds_->setText(QString::number((deadline_ - now) / 100) + QStringLiteral(" seconds."));
}

}  // namespace ql
