/*
 * Reads the monitor's settings from the Configuration rows of a SettingsStore. LoadMonitorSettings
 * opens the file and halts with kRunMainProgramFirst when it is missing or has no rows. Otherwise
 * it fills every field and turns monitoring on. RereadMonitorSettings refreshes only the send
 * fields. Both use ReadSendSettings, which takes the lowest accepted delay as a parameter.
 */
#include "monitor/monitor_settings.h"

#include <QDir>
#include <algorithm>
#include <filesystem>

#include "platform/runtime/message_service.h"

namespace ql {
namespace {

void ReadSendSettings(SettingsStore& store, MonitorSettings& settings, int32_t lowestDelay) {
    settings.askEveryTime = static_cast<int>(store.GetConfigNumber("QL_ASK"));
    settings.askImmediately = static_cast<int>(store.GetConfigNumber("QL_ASKIMM"));
    // QL_GD is narrowed to 32 bits before the floor; with a stored 10, the result is 20 at start
    // and 25 on a re-read.
    settings.groupDelay =
        std::max(static_cast<int32_t>(store.GetConfigNumber("QL_GD")), lowestDelay);
    settings.groupSize = static_cast<int>(store.GetConfigNumber("QL_BS"));
    // Only 0 takes the default; any other stored value, negative included, is kept.
    if (settings.groupSize == 0) {
        settings.groupSize = kDefaultGroupSize;
    }
}

}  // namespace

bool LoadMonitorSettings(SettingsStore& store, MonitorSettings& settings) {
    FileManager& file = store.file();
    // The monitor never creates the settings: a missing file, like an empty one, means that
    // quillock has never run in this data folder.
    const FileOpenResult opened = OpenDataFile(file, false, true);
    // An Ended open returns false with no message.
    if (opened == FileOpenResult::Ended) {
        return false;
    }
    int64_t rows = 0;
    // The halt needs a missing file, or a count that succeeds and reports 0; a failed count goes
    // on to read the settings.
    if (opened == FileOpenResult::LeftMissing || (file.file().Count(rows) && rows == 0)) {
        // Named, since the monitor looks in the folder it was started in unless told another.
        std::error_code ec;
        // The error_code overload keeps absolute from throwing; the file's parent folder is the
        // one named in the message.
        const std::filesystem::path folder =
            std::filesystem::absolute(file.location().path, ec).parent_path();
        Messages().Halt(
            QString::fromLatin1(kRunMainProgramFirst) +
            QStringLiteral("||It found no settings of quillock in the data folder ") +
            QString::fromStdString(folder.string()) +
            QStringLiteral(". Start it with Data= naming the folder quillock keeps "
                           "its data in, for example: qlmon Data=%1")
                .arg(qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + "/.local/share") +
                     QStringLiteral("/quillock")));
        return false;
    }
    settings.stayOnTop = static_cast<int>(store.GetConfigNumber("QL_SOT"));
    // With no stored cipher type, encType is 0.
    settings.encType = StoredCipherType(store).value_or(0);
    ReadSendSettings(store, settings, kMonitorLowestGroupDelay);
    // Monitoring is switched on only after a successful load.
    settings.monitoring = true;
    return true;
}

void RereadMonitorSettings(SettingsStore& store, MonitorSettings& settings) {
    // The re-read leaves stayOnTop, encType and monitoring as they were.
    ReadSendSettings(store, settings, kRereadLowestGroupDelay);
}

}  // namespace ql
