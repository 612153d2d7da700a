#pragma once

#include <functional>

#include "core/dictionary/dictionary.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/command_line.h"

namespace ql {

// The monitor's settings file of window positions and list layouts, in the data folder.
inline constexpr const char* kMonitorIniFileName = "QLMON.INI";

// The monitor's main window: runs until it closes and gives the program's exit code.
using MonitorRunner = std::function<int(Dictionary& dictionary)>;

// The program body of qlmon: enters the data folder named by "Data=" (the current directory
// otherwise), builds the cipher key, starts the error manager, QLMON.INI and the monitor's
// dictionary of six files, registers their structure versions, runs the main window and shuts
// everything down in reverse order. Returns the window's exit code, or 2 when the data folder
// cannot be used.
int MonitorProgram(const CommandLine& commandLine, const MonitorRunner& runMain,
                   const Clock& clock);

}  // namespace ql
