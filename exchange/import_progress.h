#pragma once

#include <QTimer>
#include <functional>

#include "platform/ui/window_manager.h"

class QLabel;
class QPushButton;

namespace ql {

// The import's progress window ("Progress..."): a percent text ("percentText"), a second text
// ("secondText") and "cancelButton". A batch of lines is handled per timer tick; the timer
// stands still while a batch runs, so a line may ask the user (Retry or Cancel) without the
// next batch starting underneath the question.
class ImportProgress : public WindowManager {
    Q_OBJECT

  public:
    static constexpr int kLinesPerTick = 25;

    // Handles one line; false ends the run.
    using Step = std::function<bool()>;
    // Runs after each tick's batch; false ends the run.
    using BatchEnd = std::function<bool()>;
    // Whether the run was cancelled.
    using Done = std::function<void(bool cancelled)>;

    explicit ImportProgress(QWidget* parent);

    void SetPercentText(const QString& text);
    // Runs the steps behind the window, window-modal to the parent; done runs once at the end,
    // after the text has become "Process Completed" and before the window closes.
    void Begin(Step step, BatchEnd batchEnd, Done done);

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;
    bool HandleWindowEvent(QEvent* event) override;

  private:
    void Tick();
    void Finish();

    QLabel* percent_ = nullptr;
    QLabel* second_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer timer_;
    Step step_;
    BatchEnd batchEnd_;
    Done done_;
    bool cancelled_ = false;
    bool finished_ = false;
};

}  // namespace ql
