#pragma once

#include <QString>

#include "core/dictionary/file_manager.h"
#include "platform/runtime/message_service.h"
#include "platform/storage/storage_error.h"

namespace ql {

// The situations of the file-error messages.
enum class FileSituation {
    InvalidFile = 1,       // the record declaration does not match the file; ends the program
    InvalidKey = 2,        // the keys must be rebuilt: Yes rebuilds, No ends the program
    KeyRebuildError = 3,   // rebuilding the keys failed; ends the program
    CreationError = 4,     // creating failed, or a missing file may not be created; ends
    CreatedOpenError = 5,  // the newly created file could not be opened; ends the program
    AutoIncrement = 25,    // numbering a new record failed: Retry or Cancel
    AccessError = 30,      // the file still cannot be opened
    RecordRetrieval = 35,  // reading the next record failed during a pass
    ViewOpen = 36,         // a report's view could not be opened
};

// Shows the message of the situation, naming the file (its name on disk; blank for the
// situations that need none) and the storage error, and returns the button pressed. The
// situations that end the program halt it with their text after the box is closed; the
// caller must then stop.
MessageButton FileErrorMessage(FileSituation situation, const QString& fileName,
                               const StorageError& error);

enum class FileOpenResult {
    Opened,       // open (or open already)
    LeftMissing,  // missing, and left so as asked
    Ended,        // the program is ending; the caller must stop
};

// Opens a data file outside a window's own file handling: a locked file is tried once
// more (each try waits the file's lock time for the other program), a missing one is
// created when `createAllowed` (or left unopened without a message when `skipMissing`),
// keys found damaged while opening are offered for rebuilding (OfferKeyRebuild), and a file
// that cannot be opened ends the program with a message. Files are always opened shared for
// reading and writing. The records and keys are not read here: damage in them is told where
// a read meets it (DamageWatch) or by a check the user asks for (CheckDataFiles).
FileOpenResult OpenDataFile(FileManager& file, bool createAllowed, bool skipMissing);

}  // namespace ql
