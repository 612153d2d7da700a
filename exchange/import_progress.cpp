/*
 * Runs an import's lines in batches from a zero-interval timer behind a small window with a
 * percent text, a second text and Cancel. Begin stores the three callbacks, shows the window and
 * starts the timer. Each Tick stops the timer, calls the step up to kLinesPerTick times, then
 * always calls the batch end, and either restarts the timer or finishes. Cancel, from the button
 * or the close box, only sets a flag that the loop checks before the next step. Finish reports
 * that flag to done and then closes the window.
 */
#include "exchange/import_progress.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace ql {

ImportProgress::ImportProgress(QWidget* parent)
    : WindowManager(QStringLiteral("ImportProgress"), parent) {
    // With interval 0 a tick comes as soon as the event loop is idle, so the window repaints and
    // sees a Cancel click between batches.
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &ImportProgress::Tick);
}

int ImportProgress::Initialize() {
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    setWindowTitle(QStringLiteral("Importing Records"));
    percent_ = new QLabel(QStringLiteral("0% Completed"), this);
    percent_->setObjectName(QStringLiteral("percentText"));
    second_ = new QLabel(this);
    second_->setObjectName(QStringLiteral("secondText"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(percent_);
    layout->addWidget(second_);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    setMinimumWidth(240);
    return 0;
}

void ImportProgress::SetPercentText(const QString& text) {
    if (percent_ != nullptr) {
        percent_->setText(text);
    }
}

void ImportProgress::Begin(Step step, BatchEnd batchEnd, Done done) {
    step_ = std::move(step);
    batchEnd_ = std::move(batchEnd);
    done_ = std::move(done);
    // The callbacks are stored before the timer starts, because Tick calls step_ and batchEnd_
    // without checking them.
    Run(parentWidget(), {});
    timer_.start();
}

void ImportProgress::HandleAcceptedControl(QWidget* control) {
    if (control == cancel_) {
        cancelled_ = true;
        return;
    }
    WindowManager::HandleAcceptedControl(control);
}

bool ImportProgress::HandleWindowEvent(QEvent* event) {
    // The close box asks for Cancel; the window closes when the run has ended.
    if (event->type() == QEvent::Close && !finished_) {
        cancelled_ = true;
        event->ignore();
        return true;
    }
    return WindowManager::HandleWindowEvent(event);
}

void ImportProgress::Tick() {
    // A step that asks a question runs a nested event loop, and with the timer stopped no second
    // Tick can start inside it.
    timer_.stop();
    bool goOn = true;
    for (int i = 0; i < kLinesPerTick && goOn; ++i) {
        goOn = !cancelled_ && step_();
    }
    // batchEnd_ comes first in the condition, so it runs even after a failed step or a cancel. For
    // example, if the third line fails, goOn is false, the batch end still runs, and then Finish
    // runs.
    if (!batchEnd_() || !goOn || cancelled_) {
        Finish();
        return;
    }
    timer_.start();
}

void ImportProgress::Finish() {
    // This is set before Close so that HandleWindowEvent lets the close through instead of
    // treating it as Cancel.
    finished_ = true;
    SetPercentText(QStringLiteral("Process Completed"));
    if (done_) {
        done_(cancelled_);
    }
    Close(kRequestCompleted);
}

}  // namespace ql
