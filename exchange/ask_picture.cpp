/*
 * Asks the user for a display picture in a small window and hands the answer to a callback.
 * AskPicture creates the window under the caller and runs it. When the window ends, the callback
 * reads Answer, which is set only after OK passes both checks. Initialize builds the controls.
 * HandleAcceptedControl checks the entry when OK is pressed and passes every other control to
 * WindowManager.
 */
#include "exchange/ask_picture.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "platform/runtime/message_service.h"
#include "platform/runtime/picture.h"
#include "platform/ui/help.h"

namespace ql {

AskPictureWindow::AskPictureWindow(QString picture, QWidget* parent)
    : WindowManager(QStringLiteral("AskPicture"), parent), picture_(std::move(picture)) {}

int AskPictureWindow::Initialize() {
    // A nonzero level from the base window is returned as it stands, and none of the controls
    // below are built.
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    setWindowTitle(QStringLiteral("Enter Picture..."));
    // F1 opens the page of the window that asks: the import and the export use pictures apart.
    if (const auto* caller = qobject_cast<const WindowManager*>(parentWidget())) {
        AddHelpKey(this, caller->ProcedureName());
    }
    auto* layout = new QGridLayout(this);
    auto* prompt = new QLabel(QStringLiteral("Picture:"), this);
    // The entry starts with the caller's picture trimmed of surrounding spaces, so a padded field
    // value shows without blanks.
    entry_ = new QLineEdit(picture_.trimmed(), this);
    entry_->setObjectName(QStringLiteral("pictureEntry"));
    entry_->setMaxLength(30);
    prompt->setBuddy(entry_);
    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addWidget(prompt, 0, 0);
    layout->addWidget(entry_, 0, 1);
    layout->addLayout(buttons, 1, 0, 1, 2);
    // Cancel closes with kRequestCancelled and never touches answer_, so the callback then
    // receives a blank text.
    SetCloseButton(cancel_, kRequestCancelled);
    entry_->setFocus();
    return 0;
}

void AskPictureWindow::HandleAcceptedControl(QWidget* control) {
    if (control == ok_) {
        // The trimmed text is tested for the leading "@" first, so a text such as "n10" gets the
        // specific message rather than the general "cannot be read" one.
        const QString picture = entry_->text().trimmed();
        if (!picture.startsWith(QLatin1Char('@'))) {
            Messages().Show(QStringLiteral("Invalid Picture!"),
                            QStringLiteral("Pictures must begin with \"@\""),
                            MessageIcon::Information, MessageButtons::Ok);
            entry_->setFocus();
            return;
        }
        if (!IsValidPicture(picture.toStdString())) {
            Messages().Show(QStringLiteral("Invalid Picture!"),
                            QStringLiteral("The picture ") + picture +
                                QStringLiteral(" cannot be read. F1 shows pictures that can be "
                                               "used, with examples."),
                            MessageIcon::Information, MessageButtons::Ok);
            entry_->setFocus();
            return;
        }
        // answer_ is set only here, after both checks pass.
        answer_ = picture;
        Close(kRequestCompleted);
        return;
    }
    // Controls other than OK, Cancel included, are handled by WindowManager.
    WindowManager::HandleAcceptedControl(control);
}

void AskPicture(QWidget* caller, const QString& picture, std::function<void(QString)> done) {
    // The window gets the caller as its parent. The callback captures the window pointer so that
    // it can read the answer after Run finishes, whatever the close level.
    auto* window = new AskPictureWindow(picture, caller);
    window->Run(caller, [window, done = std::move(done)](int) { done(window->Answer()); });
}

}  // namespace ql
