/*
 * Launches a record's program or document and tells the user when nothing starts.
 * StartRecordProgram trims the line and shows a busy cursor around the attempt. It passes any
 * non-empty line to Start, which returns a reason only on failure.
 */
#include "passwords/form/start_program.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <optional>

#include "platform/runtime/message_service.h"

namespace ql {
namespace {

// Starts the command line; the reason when nothing was started.
std::optional<QString> Start(const QString& commandLine) {
    const QFileInfo whole(commandLine);
    // A whole-line path to a non-executable file is treated as a document and opened by the
    // desktop handler.
    if (whole.isFile() && !whole.isExecutable()) {
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(whole.absoluteFilePath()))) {
            return std::nullopt;
        }
        return QObject::tr("No program that opens this kind of document could be started.");
    }
    QProcess process;
    // An executable file named by the entire line runs with no arguments, so spaces in its path
    // need no quotes.
    if (whole.isFile()) {
        process.setProgram(whole.absoluteFilePath());
    } else {
        QStringList words = QProcess::splitCommand(commandLine);
        if (words.isEmpty()) {
            return QObject::tr("No program is named.");
        }
        const QString program = words.takeFirst();
        // A bare name is looked up in PATH first so that the message can name it; a name
        // containing a slash goes straight to the start attempt.
        if (!program.contains(QLatin1Char('/')) &&
            QStandardPaths::findExecutable(program).isEmpty()) {
            return QObject::tr("There is no program named %1 in the folders of PATH.").arg(program);
        }
        process.setProgram(program);
        process.setArguments(words);
    }
    if (process.startDetached()) {
        return std::nullopt;
    }
    return process.errorString();
}

}  // namespace

bool StartRecordProgram(const QString& commandLine) {
    const QString command = commandLine.trimmed();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const std::optional<QString> failure =
        command.isEmpty() ? QObject::tr("No program is named.") : Start(command);
    // The cursor is restored before any beep or message, so the busy cursor never stays over the
    // message box.
    QApplication::restoreOverrideCursor();
    if (failure) {
        QApplication::beep();
        Messages().Show(QObject::tr("Start Program"),
                        QObject::tr("The program could not be started:|") + command +
                            QLatin1Char('|') + *failure,
                        MessageIcon::Exclamation, MessageButtons::Ok);
    }
    return !failure;
}

}  // namespace ql
