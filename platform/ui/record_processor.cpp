/*
 * Runs a pass over records in a window-modal progress dialog driven by a zero-interval timer.
 * Start stores the step and done functions and opens the dialog. Each Tick then calls the step up
 * to batchSize_ times, counts the processed records and updates the bar. Cancel only sets a flag
 * that the next Tick checks, and Finish stops the timer, runs done once and deletes the dialog.
 * StartOverView builds a step that reads a view in batches.
 */
#include "platform/ui/record_processor.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <utility>

#include "platform/runtime/title_bar.h"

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
    // The range 0 to 100 matches Percent; Start swaps it for 0 to 0, a busy bar, when the total is
    // unknown.
    bar_->setRange(0, 100);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    // A short progress text under a longer title would leave the title cut in the title bar.
    layout->addItem(
        new QSpacerItem(TitleBarWidth(*this), 0, QSizePolicy::Minimum, QSizePolicy::Fixed));
    connect(cancel_, &QPushButton::clicked, this, &RecordProcessor::Cancel);
    // A zero interval fires whenever the event loop is idle, so input and Cancel are handled
    // between ticks.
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

void RecordProcessor::StartOverView(View& view, std::function<bool(const Record&)> action,
                                    DoneHandler done) {
    int64_t count = 0;
    if (!view.Count(count)) {
        // If the count fails, the pass ends before the dialog opens: done gets Failed with 0
        // processed.
        done(Outcome::Failed, 0);
        deleteLater();
        return;
    }
    SetTotal(count);
    // The records of the current batch, and where the next batch starts.
    struct Reader {
        std::vector<Record> rows;
        size_t next = 0;
        std::optional<ViewPosition> after;
        bool failed = false;
    };
    // The reader is shared so that the copyable step function keeps its batch state from one call
    // to the next.
    auto reader = std::make_shared<Reader>();
    const size_t batch = size_t(batchSize_);
    Start(
        [&view, reader, batch, action = std::move(action)] {
            if (reader->next == reader->rows.size()) {
                reader->next = 0;
                // The first batch starts at the view's beginning and each later one after the last
                // row of the batch before; an empty batch ends the pass.
                const bool ok = reader->after ? view.After(*reader->after, batch, reader->rows)
                                              : view.First(batch, reader->rows);
                if (!ok) {
                    return Step::Failed;
                }
                if (reader->rows.empty()) {
                    return Step::Finished;
                }
                reader->after = view.PositionOf(reader->rows.back());
            }
            return action(reader->rows[reader->next++]) ? Step::Continue : Step::Failed;
        },
        std::move(done));
}

void RecordProcessor::Cancel() {
    cancelled_ = true;
}

int RecordProcessor::Percent() const {
    if (total_ <= 0) {
        return 0;
    }
    // Example: 100 of 250 gives 40; processing more than the total is capped at 100.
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
        // Only a Continue step counts as processed.
        ++processed_;
    }
    if (total_ > 0) {
        bar_->setValue(Percent());
    }
}

void RecordProcessor::Finish(Outcome outcome) {
    // done runs at most once, even if Finish is reached again.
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
