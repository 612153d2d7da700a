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

ConfirmPassword::ConfirmPassword(Record user, QWidget* parent)
    : WindowManager(QStringLiteral("ConfirmPassword"), parent), user_(std::move(user)) {}

int ConfirmPassword::Initialize() {
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    if (PasswordNotRequired(user_)) {
        SetResponse(kRequestCompleted);
        return 1;
    }
    setWindowTitle(QStringLiteral("Security Check"));
    auto* layout = new QGridLayout(this);
    auto* prompt = new QLabel(QStringLiteral("Confirm Password:"), this);
    entry_ = new QLineEdit(this);
    entry_->setObjectName(QStringLiteral("confirmPassword"));
    entry_->setEchoMode(QLineEdit::Password);
    entry_->setMaxLength(128);
    entry_->setToolTip(QStringLiteral("Confirmation Password"));
    prompt->setBuddy(entry_);
    ok_ = new QPushButton(QStringLiteral("&Ok"), this);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addWidget(prompt, 0, 0);
    layout->addWidget(entry_, 0, 1);
    layout->addLayout(buttons, 1, 0, 1, 2);
    SetCloseButton(cancel_, kRequestCancelled);
    WindowResizer().Init(*this, QSize(185, 65));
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
    Messages().Show(QStringLiteral("Access Denied"),
                    check == PasswordCheck::CaseDiffers
                        ? QStringLiteral("Invalid password.  Case does not match.")
                        : QStringLiteral("Invalid password"),
                    MessageIcon::Exclamation, MessageButtons::Ok);
    Close(kRequestCancelled);
}

int ConfirmPassword::Shutdown() {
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
