/*
 * Asks one user for his password, once. BuildSecurityCheck lays out the shared "Security Check"
 * controls. Initialize completes at once for a user whose password is not required, and otherwise
 * builds those controls. OK runs Check, which compares the typed text with CheckUserPassword,
 * wipes every copy of it, and closes completed or cancelled. ConfirmUserPassword creates the
 * window under the caller and runs it.
 */
#include "core/login/confirm_password.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "core/login/user_password.h"
#include "platform/runtime/message_service.h"
#include "platform/ui/window_resizer.h"

namespace ql {

SecurityCheckControls BuildSecurityCheck(WindowManager& window) {
    SecurityCheckControls controls;
    window.setWindowTitle(QStringLiteral("Security Check"));
    auto* layout = new QGridLayout(&window);
    auto* prompt = new QLabel(QStringLiteral("Confirm Password:"), &window);
    controls.entry = new QLineEdit(&window);
    controls.entry->setObjectName(QStringLiteral("confirmPassword"));
    controls.entry->setEchoMode(QLineEdit::Password);
    controls.entry->setMaxLength(128);
    controls.entry->setToolTip(QStringLiteral("Confirmation Password"));
    prompt->setBuddy(controls.entry);
    layout->addWidget(prompt, 0, 0);
    layout->addWidget(controls.entry, 0, 1);
    // MakeOkCancelRow places the two buttons and writes them into controls.ok and controls.cancel.
    layout->addLayout(window.MakeOkCancelRow(QStringLiteral("&Ok"), QStringLiteral("okButton"),
                                             controls.ok, controls.cancel),
                      1, 0, 1, 2);
    WindowResizer().Init(window, QSize(185, 65));
    return controls;
}

ConfirmPassword::ConfirmPassword(Record user, QWidget* parent)
    : WindowManager(QStringLiteral("ConfirmPassword"), parent), user_(std::move(user)) {}

int ConfirmPassword::Initialize() {
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    // Returning nonzero with the response already completed ends the window before any control is
    // built, so the caller gets kRequestCompleted without seeing a window.
    if (PasswordNotRequired(user_)) {
        SetResponse(kRequestCompleted);
        return 1;
    }
    const SecurityCheckControls controls = BuildSecurityCheck(*this);
    entry_ = controls.entry;
    ok_ = controls.ok;
    cancel_ = controls.cancel;
    entry_->setFocus();
    return 0;
}

void ConfirmPassword::HandleAcceptedControl(QWidget* control) {
    if (control == ok_) {
        Check();
        return;
    }
    WindowManager::HandleAcceptedControl(control);
}

void ConfirmPassword::Check() {
    // The typed text is copied once for the check. Both copies are wiped and the entry is cleared
    // before any message is shown, whatever the result.
    QString typedText = entry_->text();
    std::string typed = typedText.toStdString();
    const PasswordCheck check = CheckUserPassword(user_, typed);
    WipeText(typed);
    WipeText(typedText);
    entry_->clear();
    if (check == PasswordCheck::Match) {
        Close(kRequestCompleted);
        return;
    }
    // Only a match that fails on case alone gets its own wording. Every failure closes cancelled,
    // so each window allows one attempt.
    Messages().Show(QStringLiteral("Access Denied"),
                    check == PasswordCheck::CaseDiffers
                        ? QStringLiteral("Invalid password.  Case does not match.")
                        : QStringLiteral("Invalid password"),
                    MessageIcon::Exclamation, MessageButtons::Ok);
    Close(kRequestCancelled);
}

int ConfirmPassword::Shutdown() {
    // entry_ is null when Initialize completed without building controls.
    if (entry_ != nullptr) {
        entry_->clear();
    }
    return WindowManager::Shutdown();
}

void ConfirmUserPassword(QWidget* caller, const Record& user, WindowManager::DoneHandler done) {
    auto* window = new ConfirmPassword(user, caller);
    window->Run(caller, std::move(done));
}

}  // namespace ql
