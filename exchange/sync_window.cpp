/*
 * Builds the Synchronize window, an explanation above three buttons, and starts a send or a
 * receive from it. While a run is going, both run buttons are disabled and running_ refuses a
 * second start. The run's done callback either closes the window or, after a password mismatch,
 * enables the buttons again. The Application overload passes a received callback that calls
 * ShowStoredRecordsOf with the merged user's name.
 */
#include "exchange/sync_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "exchange/sync_procedures.h"
#include "passwords/application.h"
#include "passwords/browse_passwords.h"
#include "passwords/main_frame.h"
#include "platform/ui/window_resizer.h"

namespace ql {

Synchronize::Synchronize(Dictionary& dictionary, Received received, QWidget* parent)
    : WindowManager(QStringLiteral("Synchronize"), parent),
      dictionary_(dictionary),
      received_(std::move(received)) {}

int Synchronize::Initialize() {
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    setWindowTitle(QStringLiteral("Synchronize"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        QStringLiteral(
            "This option synchronizes two databases through an encrypted file, which you can "
            "carry on removable media. It serves users who keep their passwords in two places, "
            "for example at home and at work.\n\n"
            "Send writes your records into a synchronization file; Receive adds the records that "
            "are missing here and updates the older ones.\n\n"
            "The master password and the encryption type must be the same in both locations."),
        this);
    text->setWordWrap(true);
    text->setObjectName(QStringLiteral("explanation"));
    receive_ = new QPushButton(QStringLiteral("&Receive"), this);
    receive_->setObjectName(QStringLiteral("receiveButton"));
    send_ = new QPushButton(QStringLiteral("&Send"), this);
    send_->setObjectName(QStringLiteral("sendButton"));
    exit_ = new QPushButton(QStringLiteral("E&xit"), this);
    exit_->setObjectName(QStringLiteral("exitButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(receive_);
    buttons->addWidget(send_);
    buttons->addWidget(exit_);
    layout->addWidget(text);
    layout->addLayout(buttons);
    // Exit closes with kRequestCompleted, the same response a finished run closes with.
    SetCloseButton(exit_, kRequestCompleted);
    WindowResizer().Init(*this, QSize(300, 160));
    return 0;
}

void Synchronize::HandleAcceptedControl(QWidget* control) {
    if (control == receive_ || control == send_) {
        // A click that arrives while a run is going is ignored, so only one run uses the window at
        // a time.
        if (running_) {
            return;
        }
        running_ = true;
        receive_->setEnabled(false);
        send_->setEnabled(false);
        // After a password that does not match the sender's the window stays, for another try.
        const auto done = [this](bool again) {
            if (!again) {
                Close(kRequestCompleted);
                return;
            }
            running_ = false;
            receive_->setEnabled(true);
            send_->setEnabled(true);
        };
        if (control == receive_) {
            SyncReceive(this, dictionary_, done, received_);
        } else {
            SyncSend(this, dictionary_, done);
        }
        return;
    }
    WindowManager::HandleAcceptedControl(control);
}

Synchronize* OpenSynchronize(Dictionary& dictionary) {
    auto* window = new Synchronize(dictionary);
    // The window is returned only when Start succeeds.
    return window->Start() ? window : nullptr;
}

Synchronize* OpenSynchronize(Application& app) {
    auto* window = new Synchronize(
        app.dictionary(), [&app](const std::string& user) { ShowStoredRecordsOf(app, user); });
    return window->Start() ? window : nullptr;
}

void ConnectSynchronize(Main& frame, Application& app) {
    // The menu item opens the Application variant, so a receive started from the menu passes the
    // merged user on to ShowStoredRecordsOf.
    frame.SetProcedure(FrameCommand::Synchronize, [&app] { OpenSynchronize(app); });
}

}  // namespace ql
