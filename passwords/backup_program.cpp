/*
 * Locates the backup program and starts it detached. FindBackupProgram takes the path from the
 * setting or the program folder and checks that it is an existing, executable file. It leaves the
 * path empty whenever it reports a problem. StartBackupProgram adds a failed start to that problem
 * and shows any problem to the user in one message.
 */
#include "passwords/backup_program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "platform/runtime/message_service.h"

namespace ql {

BackupProgram FindBackupProgram(const QString& setting, const QString& programFolder) {
    BackupProgram result;
    if (!setting.isEmpty()) {
        // A relative setting is refused before any file check, so it never resolves against the
        // current directory.
        if (QDir::isRelativePath(setting)) {
            result.problem = QStringLiteral(
                                 "The backup program \"%1\" named by %2 is not an "
                                 "absolute path.")
                                 .arg(setting, QString::fromLatin1(kBackupProgramSetting));
            return result;
        }
        result.path = QDir::cleanPath(setting);
    } else {
        // With an empty setting and programFolder "/opt/ql", the path becomes
        // "/opt/ql/QLBACK.EXE".
        result.path = QDir(programFolder).filePath(QString::fromLatin1(kDefaultBackupProgram));
    }
    const QFileInfo info(result.path);
    if (!info.isFile()) {
        result.problem =
            QStringLiteral("The backup program \"%1\" was not found.").arg(result.path);
    } else if (!info.isExecutable()) {
        result.problem =
            QStringLiteral("The backup program \"%1\" cannot be run.").arg(result.path);
    }
    // Clearing the path on any problem means a caller cannot start a program that failed a check.
    if (!result.problem.isEmpty()) {
        result.path.clear();
    }
    return result;
}

bool StartBackupProgram(const QString& dataFolder, const QStringList& arguments) {
    BackupProgram program = FindBackupProgram(qEnvironmentVariable(kBackupProgramSetting),
                                              QCoreApplication::applicationDirPath());
    if (program.problem.isEmpty() &&
        !QProcess::startDetached(program.path, arguments, dataFolder)) {
        program.problem =
            QStringLiteral("The backup program \"%1\" could not be started.").arg(program.path);
    }
    if (!program.problem.isEmpty()) {
        Messages().Show(QStringLiteral("Backup / Restore"), program.problem,
                        MessageIcon::Exclamation, MessageButtons::Ok);
        return false;
    }
    return true;
}

}  // namespace ql
