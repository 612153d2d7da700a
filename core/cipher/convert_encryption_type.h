#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/cipher/encryption_conversion.h"
#include "platform/runtime/error_manager.h"

class QWidget;

namespace ql {

// What a change of the field-cipher algorithm came to, for the window that asked for it.
struct ConversionResult {
    // Completed: every record and EncType now hold the new algorithm. Cancelled or Failed:
    // nothing changed; the records and EncType still hold the old one.
    RecordProcessor::Outcome outcome = RecordProcessor::Outcome::Failed;
    // Records that really changed algorithm (0 unless Completed).
    int64_t converted = 0;
    // The algorithm EncType now names (also when another program changed it, which the
    // conversion then refuses); the caller copies it into its Settings.
    int32_t encType = 0;
};
using ConversionDoneHandler = std::function<void(const ConversionResult&)>;

// What the conversion works with.
struct ConversionServices {
    FileManager& passwords;   // opened here when it is not open, and closed again
    SettingsStore& settings;  // over the open Configuration file (same data file)
    std::string cipherKey;
    ErrorManager& errors = GlobalErrorManager();
    CipherLibrary& library = SystemCipherLibrary();
    int batchSize = 100;  // records per timer tick
};

// Changes the field cipher of every password record of every user from oldType to newType
// behind the progress window "Processing Records" ("0% Completed", "Updating Encryption
// Method", Cancel), window-modal to `caller`, a batch of records per timer tick.
//
// The records and the EncType row change in one transaction (EncryptionConversion), so the
// caller must NOT store EncType itself: it is written here, and only when every record has
// been converted. Cancel, a cipher failure, a write failure or a crash leave every record and
// EncType as they were. A failure is told (error 25 "Record was not updated" for the Passwords
// file, or "Encryption failed: ..."), then "Conversion Complete" (or, for a run that did not
// finish, "Conversion Cancelled" or "Conversion Failed") tells how many records really changed.
// `done` then receives the outcome; the caller sets its Settings::encType from it.
//
// Equal types have nothing to convert: done runs at once (Completed, 0), nothing is shown.
// When Passwords cannot be opened, the failure is reported and done runs (Failed, 0).
void ConvertEncryptionType(int32_t oldType, int32_t newType, QWidget* caller,
                           const ConversionServices& services, ConversionDoneHandler done);

}  // namespace ql
