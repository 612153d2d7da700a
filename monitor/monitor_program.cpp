#include "monitor/monitor_program.h"

#include <QDir>
#include <filesystem>
#include <mutex>

#include "core/cipher/cipher_key.h"
#include "core/program_startup.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/ini_file_manager.h"
#include "platform/runtime/message_service.h"
#include "platform/storage/structure_registry.h"

namespace ql {
namespace {

// The monitor declares no synchronisation or sealed file, so it registers only its five
// versioned files; Levels carries no version.
void RegisterMonitorFileVersions() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterStructureVersion("CF", "Configuration", 10);
        RegisterStructureVersion("P_", "Passwords", 10);
        RegisterStructureVersion("SP_", "ScriptPaste", 2);
        RegisterStructureVersion("U_", "Users", 10);
        RegisterStructureVersion("W_", "Words", 0);
    });
}

}  // namespace

int MonitorProgram(const CommandLine& commandLine, const MonitorRunner& runMain,
                   const Clock& clock) {
    const QString dataFolder = commandLine.Value(QStringLiteral("Data"));
    if (!dataFolder.isEmpty()) {
        QString problem;
        if (!EnterDataFolder(dataFolder, problem)) {
            Messages().Halt(QStringLiteral("The data folder \"%1\" cannot be used: %2.")
                                .arg(dataFolder, problem),
                            2);
            return 2;
        }
    }

    DataFileSettings files;
    files.folder = std::filesystem::current_path();
    files.cipherKey = PrepareCipherKey();

    GlobalErrorManager().Initialize();
    GlobalIniManager().Initialize(QDir::current().absoluteFilePath(kMonitorIniFileName));
    DictionaryInit(files, clock, DictionaryProgram::Monitor);
    RegisterMonitorFileVersions();

    const int exitCode = runMain(DataDictionary());

    GlobalIniManager().Shutdown();
    DictionaryShutdown();
    GlobalErrorManager().Shutdown();
    return exitCode;
}

}  // namespace ql
