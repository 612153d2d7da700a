#include "passwords/form/start_program.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "platform/runtime/message_service.h"

namespace ql {
namespace {

bool Start(const QString& commandLine) {
    const QFileInfo whole(commandLine);
    if (whole.isFile()) {
        if (whole.isExecutable()) {
            return QProcess::startDetached(whole.absoluteFilePath(), {});
        }
        return QDesktopServices::openUrl(QUrl::fromLocalFile(whole.absoluteFilePath()));
    }
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty()) {
        return false;
    }
    const QString program = words.takeFirst();
    return QProcess::startDetached(program, words);
}

}  // namespace

bool StartRecordProgram(const QString& commandLine) {
    const QString command = commandLine.trimmed();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const bool started = !command.isEmpty() && Start(command);
    QApplication::restoreOverrideCursor();
    if (!started) {
        QApplication::beep();
        Messages().Show(QStringLiteral("Critical Error Message"),
                        QStringLiteral("EXE, Batch File or PIF File Not Found:") + command +
                            QStringLiteral("|Please notify technical support immediately!"),
                        MessageIcon::Stop, MessageButtons::Ok);
    }
    return started;
}

}  // namespace ql
