#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/dictionary/file_manager.h"
#include "core/dictionary/open_data_file.h"

namespace ql {

// The version stamped into the settings at every start.
inline constexpr const char* kProgramVersion = "3.04";

// The main program's settings, read from the Configuration rows by LoadSettings. Every
// part of the program reads them here; the Options window writes rows and members.
struct Settings {
    std::string version;                // QL_Version
    int skipCopyPaste = 0;              // QL_Skip: Tab skips the form's Copy and Paste
    int32_t clipboardClearSeconds = 0;  // QL_CI: 0 = never
    int32_t inactivityMinutes = 0;      // QL_IT: 0 = never
    int32_t tray = 0;                   // QL_Tray: kept for older installations
    int hideClipboard = 0;              // QL_HC
    std::string dateFormat;             // DateFormat: picture token
    std::string fontColour;             // FontColour: the report font
    std::string fontStyle;              // FontStyle
    std::string fontSize;               // FontSize
    std::string fontType;               // FontType
    int32_t groupDelay = 0;             // QL_GD: hundredths after each group and command
    int encType = 0;                    // EncType: field cipher, 0 none
    int groupSize = 0;                  // QL_BS: most characters typed in one group
    int monitorAtStart = 0;             // QL_MA: monitoring on when the program starts
};

// The lowest pause after a typed group that the load accepts, and the group size that
// replaces 0.
inline constexpr int32_t kLowestGroupDelay = 25;
inline constexpr int kDefaultGroupSize = 7;

// Reads and writes settings rows of the Configuration file by key, with a record
// buffer of its own.
class SettingsStore {
  public:
    explicit SettingsStore(FileManager& configuration);

    FileManager& file() { return file_; }

    // The value of the key; blank when it has no row. A read that fails is told
    // ("Error retrieving configuration information code ...") and reads blank.
    std::string GetConfigValue(std::string_view key);
    // Numbers are kept as decimal text; blank or not a number reads 0.
    int64_t GetConfigNumber(std::string_view key);
    // Adds or replaces the key's row (a row that already holds the value is not written); a
    // failure is told ("Error writing configuration information.  Code ...").
    void PutConfigValue(std::string_view value, std::string_view key);
    void PutConfigNumber(int64_t value, std::string_view key);

  private:
    void TellFailure(const char* what);

    FileManager& file_;
    Record record_;
};

// The field cipher the password records are under now: EncType read from the file at every
// call, since another program (a second quillock, the cipher change of either) may have
// changed it since the settings were loaded. Read inside a write transaction of the data file,
// it cannot change before that transaction ends. Nothing when the row could not be read (the
// store has told the user); a missing row is 0, as the load takes it.
std::optional<int> StoredCipherType(SettingsStore& store);

// Opens the Configuration file (creating it), fills an empty table from the older
// installation's settings, stamps the version, reads every setting and writes the
// corrected lower limits back. Returns false when the file could not be opened and the
// program is ending.
bool LoadSettings(SettingsStore& store, Settings& settings);

// Writes the settings of an older installation into an empty table. This system has no
// older installation to read, so every setting starts at 0 and QL_Skip at 1; the load's
// limits then correct the zeros.
void MigrateIniSettings(SettingsStore& store);

}  // namespace ql
