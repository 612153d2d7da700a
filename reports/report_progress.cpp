/*
 * Shows the walk's progress and paces it. A 10 ms single-shot timer calls the run's tick, and it
 * is rearmed only after the tick returns and only if Finish was not called. The Cancel button,
 * Escape and the close box all lead to AskCancel, which stops the timer while the run asks its
 * question. Initialize builds the widgets, Begin opens the window and starts ticking, and Finish
 * stops the timer and closes the window.
 */
#include "reports/report_progress.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/window_resizer.h"

namespace ql {

ReportProgress::ReportProgress(const report::ReportStrings& strings, bool preview, QWidget* parent)
    : WindowManager(QStringLiteral("ReportProgress"), parent),
      strings_(strings),
      preview_(preview) {
    // Single-shot, so a slow step is never overlapped: the next 10 ms are counted from the end of
    // the last step.
    timer_.setInterval(10);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ReportProgress::Tick);
}

int ReportProgress::Initialize() {
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    setWindowTitle(preview_ ? strings_.progWinTitlePrvw : strings_.progWinTitlePrnt);
    upper_ = new QLabel(strings_.progWinUsrText, this);
    upper_->setObjectName(QStringLiteral("upperText"));
    upper_->setAlignment(Qt::AlignCenter);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progressBar"));
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    percent_ = new QLabel(strings_.progWinPctText, this);
    percent_->setObjectName(QStringLiteral("percentText"));
    percent_->setAlignment(Qt::AlignCenter);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(upper_);
    layout->addWidget(bar_);
    layout->addWidget(percent_);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    // 162 by 64 dialog units, widened to the size hint when the widgets need more room.
    setFixedSize(DialogUnitsToPixels(*this, QSize(162, 64)).expandedTo(sizeHint()));
    return 0;
}

bool ReportProgress::Begin(Handler tick, Handler cancel) {
    tick_ = std::move(tick);
    cancelHandler_ = std::move(cancel);
    if (!Start()) {
        return false;
    }
    timer_.start();
    return true;
}

void ReportProgress::ShowPercent(int percent) {
    percent = std::clamp(percent, 0, 100);
    // shown_ starts at -1, so the first call draws even 0. Before Initialize, bar_ is null and
    // nothing is recorded.
    if (percent == shown_ || bar_ == nullptr) {
        return;
    }
    shown_ = percent;
    bar_->setValue(percent);
    // The number is padded to three places, so 7 shows as "  7" in front of the percent text.
    percent_->setText(QStringLiteral("%1").arg(percent, 3) + strings_.progWinPctText);
}

void ReportProgress::Finish() {
    // Set before Close, so the close event passes on to WindowManager instead of asking to cancel.
    finished_ = true;
    timer_.stop();
    Close(kRequestCompleted);
}

void ReportProgress::Tick() {
    if (finished_) {
        return;
    }
    // While busy_ is set, AskCancel ignores cancel requests that arrive during the step.
    busy_ = true;
    tick_();
    busy_ = false;
    if (!finished_) {
        timer_.start();
    }
}

void ReportProgress::AskCancel() {
    if (finished_ || busy_) {
        return;
    }
    // The walk stands still while the user is asked.
    timer_.stop();
    busy_ = true;
    cancelHandler_();
    busy_ = false;
    // The cancel handler may have ended the walk through Finish, and the timer then stays stopped.
    if (!finished_) {
        timer_.start();
    }
}

void ReportProgress::HandleAcceptedControl(QWidget* control) {
    if (control == cancel_) {
        AskCancel();
        return;
    }
    WindowManager::HandleAcceptedControl(control);
}

bool ReportProgress::HandleWindowEvent(QEvent* event) {
    // Escape and the close box ask for Cancel; the window closes when the run says so.
    if (event->type() == QEvent::Close && !finished_) {
        event->ignore();
        // Queued, so the question is asked only after the ignored close event has been handled.
        QMetaObject::invokeMethod(
            this, [this] { AskCancel(); }, Qt::QueuedConnection);
        return true;
    }
    return WindowManager::HandleWindowEvent(event);
}

}  // namespace ql
