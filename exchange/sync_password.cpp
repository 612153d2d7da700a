#include "exchange/sync_password.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "platform/runtime/wipe_text.h"
#include "platform/ui/window_resizer.h"

namespace ql {

SyncPassword::SyncPassword(QWidget* parent)
    : WindowManager(QStringLiteral("SyncPassword"), parent) {}

SyncPassword::~SyncPassword() {
    WipeText(typed_);
}

std::string SyncPassword::TakeTyped() {
    return std::exchange(typed_, std::string());
}

int SyncPassword::Initialize() {
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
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

void SyncPassword::HandleAcceptedControl(QWidget* control) {
    if (control == ok_) {
        QString typed = entry_->text();
        WipeText(typed_);
        typed_ = typed.toStdString();
        WipeText(typed);
        entry_->clear();
        Close(kRequestCompleted);
        return;
    }
    WindowManager::HandleAcceptedControl(control);
}

int SyncPassword::Shutdown() {
    if (entry_ != nullptr) {
        entry_->clear();
    }
    return WindowManager::Shutdown();
}

void AskSyncPassword(QWidget* caller, std::function<void(std::optional<std::string>)> done) {
    auto* window = new SyncPassword(caller);
    window->Run(caller, [window, done = std::move(done)](int response) {
        if (response == WindowManager::kRequestCompleted) {
            done(window->TakeTyped());
        } else {
            done(std::nullopt);
        }
    });
}

}  // namespace ql
