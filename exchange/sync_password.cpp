/*
 * Runs the Security Check window that a receive shows to a user with a password, and hands the
 * typed text on. Initialize builds the entry and buttons. OK copies the entry into typed_, clears
 * the field and closes with kRequestCompleted. AskSyncPassword then takes the text out through
 * TakeTyped, or reports nothing for any other response. The destructor wipes whatever is still
 * held.
 */
#include "exchange/sync_password.h"

#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "core/login/confirm_password.h"
#include "platform/runtime/wipe_text.h"

namespace ql {

SyncPassword::SyncPassword(QWidget* parent)
    : WindowManager(QStringLiteral("SyncPassword"), parent) {}

SyncPassword::~SyncPassword() {
    WipeText(typed_);
}

std::string SyncPassword::TakeTyped() {
    // std::exchange leaves typed_ empty, so the destructor's wipe finds nothing left of a password
    // that was taken.
    return std::exchange(typed_, std::string());
}

int SyncPassword::Initialize() {
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    const SecurityCheckControls controls = BuildSecurityCheck(*this);
    entry_ = controls.entry;
    ok_ = controls.ok;
    cancel_ = controls.cancel;
    entry_->setFocus();
    return 0;
}

void SyncPassword::HandleAcceptedControl(QWidget* control) {
    if (control == ok_) {
        QString typed = entry_->text();
        // Any earlier text is wiped before being overwritten, and the QString copy is wiped once
        // converted, so only typed_ keeps the password.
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
