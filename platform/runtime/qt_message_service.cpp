#include "platform/runtime/qt_message_service.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <cstdlib>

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
    const std::unique_ptr<QMessageBox> shown =
        MakeMessageBox(request, QApplication::activeWindow());
    QMessageBox& box = *shown;
    box.exec();
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    for (MessageButton button : ButtonsOf(request.buttons)) {
        if (QtButton(button) == pressed) {
            return button;
        }
    }
    return EscapeButtonOf(request.buttons);
}

std::optional<QString> QtMessageService::AskFile(const FileDialogRequest& request) {
    QWidget* parent = QApplication::activeWindow();
    const QString filter = QtFileFilter(request.filter);
    const QString chosen =
        request.kind == FileDialogRequest::Kind::Open
            ? QFileDialog::getOpenFileName(parent, request.title, request.fileName, filter)
            : QFileDialog::getSaveFileName(parent, request.title, request.fileName, filter);
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen;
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
