#pragma once

#include <QString>
#include <QStringList>

namespace ql {

// The setting (environment) that names the backup program, as an absolute path.
inline constexpr const char* kBackupProgramSetting = "QUILLOCK_BACKUP";
// The backup program looked for beside quillock when the setting is not there.
inline constexpr const char* kDefaultBackupProgram = "QLBACK.EXE";

struct BackupProgram {
    QString path;     // the program to start, when it can be started
    QString problem;  // why not, for the user; empty when it can
};

// The backup program: `setting` when not empty (it must be an absolute path), else
// kDefaultBackupProgram in `programFolder`. Never looked for in the data folder or on a
// search path, so a file dropped there is not run in its place.
BackupProgram FindBackupProgram(const QString& setting, const QString& programFolder);

// Starts the backup program (found from QUILLOCK_BACKUP and the folder of this program) with
// `arguments` in `dataFolder`, without a shell and without waiting for it: "*.TPS" for
// "Backup / Restore", "BACKUP=ENCCHG.ZIP" for the Options window's "Make Backup". When it is
// missing or cannot be started the user is told so and false returned.
bool StartBackupProgram(const QString& dataFolder,
                        const QStringList& arguments = {QStringLiteral("*.TPS")});

}  // namespace ql
