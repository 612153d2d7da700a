#include "monitor/monitor_program.h"

#include <mutex>

#include "core/dictionary/dictionary_schemas.h"
#include "core/program_startup.h"
#include "platform/storage/structure_registry.h"

namespace ql {
namespace {

// The monitor declares no synchronisation or sealed file, so it registers only its five
// versioned files; Levels carries no version.
void RegisterMonitorFileVersions() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterStructureVersion("CF", "Configuration", 10);
        RegisterStructureVersion("P_", "Passwords", kPasswordsStructureVersion);
        RegisterStructureVersion("SP_", "ScriptPaste", 2);
        RegisterStructureVersion("U_", "Users", 10);
        RegisterStructureVersion("W_", "Words", 0);
    });
}

}  // namespace

int MonitorProgram(const CommandLine& commandLine, const MonitorRunner& runMain,
                   const Clock& clock) {
    return RunProgramBody(
        commandLine, {kMonitorIniFileName, DictionaryProgram::Monitor, RegisterMonitorFileVersions},
        runMain, clock);
}

}  // namespace ql
