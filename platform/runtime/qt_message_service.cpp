#include "platform/runtime/qt_message_service.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/runtime/title_bar.h"

namespace ql {
namespace {

QMessageBox::Icon QtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Stop:
            return QMessageBox::Critical;
        case MessageIcon::Exclamation:
            return QMessageBox::Warning;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// A button as the desktop's box has it, with its own text: each text has its keyboard mark
// (the desktop's defaults leave some without one, "Ignore" among them), and the marks of any
// one button set differ.
struct QtButtonFace {
    QMessageBox::StandardButton button;
    const char* text;
};

QtButtonFace FaceOf(MessageButton button) {
    switch (button) {
        case MessageButton::Ok:
            return {QMessageBox::Ok, "&OK"};
        case MessageButton::Cancel:
            return {QMessageBox::Cancel, "&Cancel"};
        case MessageButton::Yes:
            return {QMessageBox::Yes, "&Yes"};
        case MessageButton::No:
            return {QMessageBox::No, "&No"};
        case MessageButton::Retry:
            return {QMessageBox::Retry, "&Retry"};
        case MessageButton::Abort:
            return {QMessageBox::Abort, "&Abort"};
        case MessageButton::Ignore:
            break;
    }
    return {QMessageBox::Ignore, "&Ignore"};
}

QMessageBox::StandardButton QtButton(MessageButton button) {
    return FaceOf(button).button;
}

// A short message under a longer title would leave the title cut in the title bar: the
// box is made wide enough for it. A message box sizes itself from its grid, so the width
// goes in as a spacer across the grid's bottom.
void WidenForTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        return;
    }
    grid->addItem(new QSpacerItem(TitleBarWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// The dialogs Show and AskFile are waiting on, innermost last.
std::vector<QPointer<QDialog>>& WaitingDialogs() {
    static std::vector<QPointer<QDialog>> dialogs;
    return dialogs;
}

// Runs the dialog over the active window without making it a child of that window: whichever
// window closes while the dialog waits (its own caller's, another's, one the dialog was shown
// over), the dialog is never deleted under its own event loop. The window system still keeps
// it above and centres it on that window.
int ExecOverActiveWindow(QDialog& dialog) {
    if (QWidget* active = QApplication::activeWindow()) {
        dialog.winId();
        dialog.windowHandle()->setTransientParent(active->windowHandle());
    }
    WaitingDialogs().emplace_back(&dialog);
    const int result = dialog.exec();
    auto& waiting = WaitingDialogs();
    waiting.erase(std::find(waiting.begin(), waiting.end(), &dialog));
    return result;
}

}  // namespace

QString QtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList entries;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString patterns = i + 1 < parts.size() ? parts[i + 1] : parts[i];
        QStringList list = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : list) {
            pattern = pattern.trimmed();
        }
        entries.append(QStringLiteral("%1 (%2)").arg(description, list.join(QLatin1Char(' '))));
    }
    return entries.join(QStringLiteral(";;"));
}

std::unique_ptr<QMessageBox> MakeMessageBox(const MessageRequest& request, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(QtIcon(request.icon));
    box->setWindowTitle(request.title);
    box->setText(MessageDisplayText(request.text));
    box->setTextFormat(Qt::PlainText);
    for (MessageButton button : ButtonsOf(request.buttons)) {
        const QtButtonFace face = FaceOf(button);
        box->addButton(face.button)->setText(QString::fromLatin1(face.text));
    }
    box->setDefaultButton(QtButton(request.defaultButton));
    box->setEscapeButton(QtButton(EscapeButtonOf(request.buttons)));
    WidenForTitle(*box);
    return box;
}

MessageButton QtMessageService::Show(const MessageRequest& request) {
    const std::unique_ptr<QMessageBox> shown = MakeMessageBox(request, nullptr);
    QMessageBox& box = *shown;
    ExecOverActiveWindow(box);
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    for (MessageButton button : ButtonsOf(request.buttons)) {
        if (QtButton(button) == pressed) {
            return button;
        }
    }
    return EscapeButtonOf(request.buttons);
}

std::optional<QString> QtMessageService::AskFile(const FileDialogRequest& request) {
    QFileDialog dialog(nullptr, request.title, request.fileName, QtFileFilter(request.filter));
    if (request.kind == FileDialogRequest::Kind::Open) {
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    }
    if (ExecOverActiveWindow(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString chosen = dialog.selectedFiles().constFirst();
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen;
}

bool QtMessageService::EndWaitingDialogs() {
    const std::vector<QPointer<QDialog>> waiting = WaitingDialogs();
    for (const QPointer<QDialog>& dialog : waiting) {
        if (dialog && dialog->isVisible()) {
            dialog->reject();
        }
    }
    return !waiting.empty();
}

void QtMessageService::EndProgram(int exitCode) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        std::exit(exitCode);
    }
    if (QThread::currentThread() == app->thread() && app->thread()->loopLevel() > 0) {
        QCoreApplication::exit(exitCode);
        return;
    }
    // exit() does nothing while no event loop runs; leave the request for the loop (this is
    // also the safe way to ask from another thread).
    QMetaObject::invokeMethod(
        app, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

}  // namespace ql
