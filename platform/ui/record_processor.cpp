#include "platform/ui/record_processor.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace ql {

RecordProcessor::RecordProcessor(QWidget* parent, const QString& title)
    : QDialog(parent),
      text_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
    setObjectName(QStringLiteral("RecordProcessor"));
    setWindowTitle(title);
    text_->setObjectName(QStringLiteral("progressText"));
    bar_->setObjectName(QStringLiteral("progressBar"));
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    bar_->setRange(0, 100);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    connect(cancel_, &QPushButton::clicked, this, &RecordProcessor::Cancel);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &RecordProcessor::Tick);
}

void RecordProcessor::SetText(const QString& text) {
    text_->setText(text);
}

void RecordProcessor::Start(StepFunction step, DoneHandler done) {
    step_ = std::move(step);
    done_ = std::move(done);
    if (total_ <= 0) {
        bar_->setRange(0, 0);
    }
    open();
    timer_.start();
}

void RecordProcessor::Cancel() {
    cancelled_ = true;
}

int RecordProcessor::Percent() const {
    if (total_ <= 0) {
        return 0;
    }
    return int(std::min<int64_t>(100, processed_ * 100 / total_));
}

void RecordProcessor::Tick() {
    for (int i = 0; i < batchSize_; ++i) {
        if (cancelled_) {
            Finish(Outcome::Cancelled);
            return;
        }
        const Step result = step_();
        if (result == Step::Finished) {
            Finish(Outcome::Completed);
            return;
        }
        if (result == Step::Failed) {
            Finish(Outcome::Failed);
            return;
        }
        ++processed_;
    }
    if (total_ > 0) {
        bar_->setValue(Percent());
    }
}

void RecordProcessor::Finish(Outcome outcome) {
    if (finished_) {
        return;
    }
    finished_ = true;
    timer_.stop();
    hide();
    if (done_) {
        done_(outcome, processed_);
    }
    deleteLater();
}

}  // namespace ql
