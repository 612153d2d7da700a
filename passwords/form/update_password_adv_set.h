#pragma once

#include "platform/ui/window_manager.h"

class QLineEdit;
class QPushButton;

namespace ql {

class Record;

// "Advanced Settings" of the password form: the text that confirms the target window
// (P_:WindowContents). Controls: the entry "windowContentsEntry" and "closeButton", which
// takes the entry into the buffer and closes (response 1).
class UpdatePasswordAdvSetWindow : public WindowManager {
    Q_OBJECT

  public:
    explicit UpdatePasswordAdvSetWindow(Record& passwords, QWidget* parent = nullptr);

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;

  private:
    Record& passwords_;
    QLineEdit* contents_ = nullptr;
    QPushButton* close_ = nullptr;
};

// Runs the window window-modal to the caller; done gets its response.
void UpdatePasswordAdvSet(QWidget* caller, Record& passwords, WindowManager::DoneHandler done);

}  // namespace ql
