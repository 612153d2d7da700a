#pragma once

#include <cstdint>

#include "core/settings/settings_store.h"

namespace ql {

// The settings the monitor holds, read from the Configuration rows that quillock keeps.
struct MonitorSettings {
    int stayOnTop = 0;        // QL_SOT: the shown window stays above the others
    int askEveryTime = 0;     // QL_ASK: every restore asks for the user
    int askImmediately = 0;   // QL_ASKIMM: the user is asked for at start
    int encType = 0;          // EncType: field cipher, 0 none
    int32_t groupDelay = 0;   // QL_GD: hundredths after each group and command
    int groupSize = 0;        // QL_BS: most characters typed in one group
    bool monitoring = false;  // MonitoringActive: the watch pass sends due entries
};

// The lowest group pause accepted at start and in the Options window, and the one the
// periodic re-read accepts.
inline constexpr int32_t kMonitorLowestGroupDelay = 20;
inline constexpr int32_t kRereadLowestGroupDelay = 25;

// The text shown when quillock has never filled the Configuration file.
inline constexpr const char* kRunMainProgramFirst =
    "You must run the main Quillock program before you can use the Quillock Monitor.";

// Opens the Configuration file and reads the monitor's settings; monitoring is switched on.
// Nothing is written. An empty Configuration table halts the program with
// kRunMainProgramFirst; false then, and when the file could not be opened.
bool LoadMonitorSettings(SettingsStore& store, MonitorSettings& settings);

// The periodic re-read: QL_ASK, QL_ASKIMM, QL_GD (at least 25 here) and QL_BS.
void RereadMonitorSettings(SettingsStore& store, MonitorSettings& settings);

}  // namespace ql
