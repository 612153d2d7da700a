#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/window_manager.h"

class QLineEdit;
class QPushButton;

namespace ql {

// The window "Security Check" a receive shows to a user with a password: a file carries
// only a verifier of the sender's password, so the receiving user's password is typed once
// more to be checked against it. Entry "confirmPassword", "okButton", "cancelButton".
class SyncPassword : public WindowManager {
    Q_OBJECT

  public:
    explicit SyncPassword(QWidget* parent = nullptr);
    ~SyncPassword() override;

    // The password typed, once the response is kRequestCompleted; the caller wipes it.
    std::string TakeTyped();

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;
    int Shutdown() override;

  private:
    QLineEdit* entry_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::string typed_;
};

// Asks the password window-modal to the caller; done receives it, or nothing when the
// user cancelled.
void AskSyncPassword(QWidget* caller, std::function<void(std::optional<std::string>)> done);

}  // namespace ql
