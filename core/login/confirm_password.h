#pragma once

#include "platform/storage/record.h"
#include "platform/ui/window_manager.h"

class QLineEdit;
class QPushButton;

namespace ql {

// The window "Security Check": asks the password of one user ("confirmPassword" entry,
// "okButton", "cancelButton") and answers kRequestCompleted when it is his. One attempt
// per window: a wrong password is told ("Access Denied") and answers kRequestCancelled.
// A user whose password is "Not Required" is completed at once without a window.
class ConfirmPassword : public WindowManager {
    Q_OBJECT

  public:
    explicit ConfirmPassword(Record user, QWidget* parent = nullptr);

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;
    int Shutdown() override;

  private:
    void Check();

    Record user_;
    QLineEdit* entry_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The controls of a "Security Check" window.
struct SecurityCheckControls {
    QLineEdit* entry = nullptr;  // "confirmPassword", masked, at most 128 characters
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;  // answers kRequestCancelled
};

// Titles and lays out a window as "Security Check": the "Confirm Password:" entry with OK and
// Cancel. Every window that asks for a password again looks the same.
SecurityCheckControls BuildSecurityCheck(WindowManager& window);

// Runs ConfirmPassword for the user, window-modal to the caller; done receives the
// response (kRequestCompleted when the password was confirmed or none is required).
void ConfirmUserPassword(QWidget* caller, const Record& user, WindowManager::DoneHandler done);

}  // namespace ql
