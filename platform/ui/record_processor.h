#pragma once

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "platform/storage/view.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace ql {

// A pass over a set of records that keeps the window responsive: a batch of records is
// handled per timer tick behind a progress window with a percentage and Cancel. The
// records come from a step function, so any view or source can drive it.
class RecordProcessor : public QDialog {
    Q_OBJECT

  public:
    // What one step did.
    enum class Step { Continue, Finished, Failed };
    // How the pass ended.
    enum class Outcome { Completed, Cancelled, Failed };

    using StepFunction = std::function<Step()>;
    using DoneHandler = std::function<void(Outcome outcome, int64_t processed)>;

    // The progress window is window-modal to its parent (when there is one).
    RecordProcessor(QWidget* parent, const QString& title);

    // Records handled per tick (default 100).
    void SetBatchSize(int records) { batchSize_ = records < 1 ? 1 : records; }
    // The expected number of records, for the percentage (0: unknown, shown as busy).
    void SetTotal(int64_t total) { total_ = total; }
    void SetText(const QString& text);

    // Starts the pass: step handles one record per call. done runs once when the pass
    // ends; the window then closes and deletes itself.
    void Start(StepFunction step, DoneHandler done);
    // Starts a pass over every record of the view (as ordered, ranged and filtered),
    // read a batch at a time; action handles one record and answers false to fail the
    // pass. The percentage counts against the view's number of records. The view must
    // stay open until done has run.
    void StartOverView(View& view, std::function<bool(const Record&)> action, DoneHandler done);
    // Asks the pass to stop after the current record, as Cancel does.
    void Cancel();

    int Percent() const;
    int64_t Processed() const { return processed_; }

  protected:
    // Escape and the close box ask for Cancel.
    void reject() override { Cancel(); }

  private:
    void Tick();
    void Finish(Outcome outcome);

    QLabel* text_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    QTimer timer_;
    StepFunction step_;
    DoneHandler done_;
    int batchSize_ = 100;
    int64_t total_ = 0;
    int64_t processed_ = 0;
    bool cancelled_ = false;
    bool finished_ = false;
};

}  // namespace ql
