/*
 * Starts and stops the shared runtime around a program's main frame. RunProgramBody checks the
 * data folder, the cipher seed and the folder's usability before anything is started, then starts
 * the error manager, the settings file and the data dictionary in that order, runs the frame
 * inside a damage watch, and shuts those three down in reverse. Each early exit halts with a
 * message and returns 2 before any manager starts. EnterDataFolder makes a "Data=" folder current,
 * so every relative path after it lands in that folder.
 */
#include "core/program_startup.h"

#include <QDir>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/cipher/cipher_key.h"
#include "core/dictionary/damaged_file.h"
#include "core/dictionary/dictionary_schemas.h"
#include "platform/runtime/core_dumps.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/ini_file_manager.h"
#include "platform/runtime/message_service.h"
#include "platform/storage/data_folder.h"

namespace ql {

bool EnterDataFolder(const QString& folder, QString& problem, bool create) {
    const std::filesystem::path path = folder.toStdString();
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) {
        if (!create) {
            problem = QStringLiteral("it does not exist");
            return false;
        }
        // Creates any missing parent folders too; only the last folder gets owner-only
        // permissions.
        std::filesystem::create_directories(path, ec);
        if (ec) {
            problem = QString::fromStdString(ec.message());
            return false;
        }
        // A folder made for the data files is the owner's alone, like the files in it.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
    }
    std::filesystem::current_path(path, ec);
    if (ec) {
        problem = QString::fromStdString(ec.message());
        return false;
    }
    return true;
}

int RunProgramBody(const CommandLine& commandLine, const ProgramBody& body, const FrameRunner& run,
                   const Clock& clock) {
    // Runs first, before the seed is read or the cipher key is built.
    DisableCoreDumps();
    // A data folder that cannot be used is not silently replaced by another one: the
    // files would be created where the user does not look for them.
    const QString dataFolder = commandLine.Value(QStringLiteral("Data"));
    if (!dataFolder.isEmpty()) {
        QString problem;
        if (!EnterDataFolder(dataFolder, problem, body.createDataFolder)) {
            Messages().Halt(QStringLiteral("The data folder \"%1\" cannot be used: %2.")
                                .arg(dataFolder, problem),
                            2);
            return 2;
        }
    }

    // An unset or empty seed passes; only a set, non-empty seed that is not full strength halts.
    const char* seed = std::getenv(kCipherSeedSetting);
    if (seed != nullptr && *seed != '\0' && !IsFullStrengthSeed(seed)) {
        Messages().Halt(QString::fromStdString(WeakSeedMessage()), 2);
        return 2;
    }
    DataFileSettings files;
    // The current directory is now either the "Data=" folder or the one the program started in,
    // and that is the folder checked and used for the data files.
    files.folder = std::filesystem::current_path();
    if (const std::string problem = DataFolderProblem(files.folder); !problem.empty()) {
        Messages().Halt(QStringLiteral("The data folder \"%1\" cannot be used: %2.")
                            .arg(QString::fromStdString(files.folder.string()),
                                 QString::fromStdString(problem)),
                        2);
        return 2;
    }
    files.cipherKey = PrepareCipherKey();

    GlobalErrorManager().Initialize();
    // Made absolute against the data folder, so the settings file stays there even if the current
    // directory changes later.
    GlobalIniManager().Initialize(QDir::current().absoluteFilePath(body.iniFileName));
    DictionaryInit(files, clock, body.program);
    body.registerVersions();

    int exitCode = 0;
    {
        // Damage in the data files is told and mended where a read meets it.
        DamageWatch damageWatch(DataDictionary());
        // The watch's block closes before the shutdown calls, so it ends while the dictionary is
        // still running.
        exitCode = run(DataDictionary());
    }

    // Reverse of the start order.
    GlobalIniManager().Shutdown();
    DictionaryShutdown();
    GlobalErrorManager().Shutdown();
    return exitCode;
}

// quillock's body: the window-position file, the main program's dictionary and its data files'
// structure versions.
int ProgramStartup(const CommandLine& commandLine, const FrameRunner& runFrame, const Clock& clock,
                   bool createDataFolder) {
    return RunProgramBody(
        commandLine,
        {kPositionFileName, DictionaryProgram::Main, RegisterDataFileVersions, createDataFolder},
        runFrame, clock);
}

}  // namespace ql
