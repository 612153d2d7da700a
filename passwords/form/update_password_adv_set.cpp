/*
 * Shows the Advanced Settings window for one passwords record: a single line holding
 * P_:WindowContents, the text used to confirm a window selection. Initialize fills the line from
 * the record. Only the Close button writes the line back, then closes with kRequestCompleted; any
 * other closing goes to the base class without touching the field.
 */
#include "passwords/form/update_password_adv_set.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/storage/record.h"
#include "platform/ui/stored_size.h"
#include "platform/ui/window_resizer.h"

namespace ql {
namespace {

// Passed to LimitToStoredSize as the width of the P_:WindowContents entry.
constexpr int kWindowContentsWidth = 40;

}  // namespace

UpdatePasswordAdvSetWindow::UpdatePasswordAdvSetWindow(Record& passwords, QWidget* parent)
    : WindowManager(QStringLiteral("UpdatePasswordAdvSet"), parent), passwords_(passwords) {}

int UpdatePasswordAdvSetWindow::Initialize() {
    // A nonzero level from the base class is returned at once, and no controls are built.
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    setWindowTitle(tr("Advanced Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Many application windows contain at least some text that\n"
                                    "can be examined by Quillock.  This is typically\n"
                                    "the text on buttons and error messages."),
                                 this));
    auto* prompt = new QLabel(tr("Confirm window selection by looking for the text:"), this);
    layout->addWidget(prompt);
    contents_ = new QLineEdit(this);
    contents_->setObjectName(QStringLiteral("windowContentsEntry"));
    LimitToStoredSize(*contents_, kWindowContentsWidth);
    contents_->setToolTip(tr("Contents of window to locate"));
    contents_->setText(QString::fromStdString(passwords_.Clipped("P_:WindowContents")));
    prompt->setBuddy(contents_);
    layout->addWidget(contents_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    close_ = new QPushButton(tr("Cl&ose"), this);
    close_->setObjectName(QStringLiteral("closeButton"));
    close_->setDefault(true);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    WindowResizer resizer;
    // Sizes the window from 195 by 86 dialog units through the resizer.
    resizer.Init(*this, QSize(195, 86));
    return 0;
}

void UpdatePasswordAdvSetWindow::HandleAcceptedControl(QWidget* control) {
    if (control == close_) {
        // Writes whatever the line holds, empty included, each time Close is pressed.
        passwords_.SetText("P_:WindowContents", contents_->text().toStdString());
        Close(kRequestCompleted);
        return;
    }
    WindowManager::HandleAcceptedControl(control);
}

void UpdatePasswordAdvSet(QWidget* caller, Record& passwords, WindowManager::DoneHandler done) {
    // The window is not returned; its response reaches the caller only through done.
    auto* window = new UpdatePasswordAdvSetWindow(passwords);
    window->Run(caller, std::move(done));
}

}  // namespace ql
