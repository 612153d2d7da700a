#pragma once

#include <QTimer>
#include <functional>

#include "platform/report/report_strings.h"
#include "platform/ui/window_manager.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace ql {

// The progress window of a password report ("Generating Report" when previewing, "Printing
// Report" otherwise): the upper text ("upperText"), the bar ("progressBar"), the percentage
// ("percentText") and "cancelButton". A timer drives the report's walk every hundredth of a
// second; it stands still while a step runs, so a question asked from a step never has the
// next step running underneath it. Escape and the close box act as Cancel.
class ReportProgress : public WindowManager {
    Q_OBJECT

  public:
    using Handler = std::function<void()>;

    ReportProgress(const report::ReportStrings& strings, bool preview, QWidget* parent = nullptr);

    // Opens the window; `tick` runs at every timer tick, `cancel` when the user asks to cancel.
    // The first tick comes once the window has opened.
    bool Begin(Handler tick, Handler cancel);
    // Shows the percent done (0..100); the window is redrawn only when it changes.
    void ShowPercent(int percent);
    int PercentShown() const { return shown_; }
    // Ends the walk and closes the window.
    void Finish();

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;
    bool HandleWindowEvent(QEvent* event) override;

  private:
    void Tick();
    void AskCancel();

    report::ReportStrings strings_;
    bool preview_ = false;
    QLabel* upper_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* percent_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer timer_;
    Handler tick_;
    Handler cancelHandler_;
    int shown_ = -1;
    bool finished_ = false;
    bool busy_ = false;
};

}  // namespace ql
