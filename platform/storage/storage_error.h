#pragma once

#include <string>

namespace ql {

// Error numbers of the indexed-file layer, the same numbers the rest of the
// program reports to the user.
enum class StorageErrorCode : int {
    None = 0,
    NotFound = 2,         // the file or table does not exist
    AccessDenied = 5,     // wrong password, or the file cannot be read by us
    NoMoreRecords = 33,   // next/previous ran past the end of the key
    Locked = 32,          // another process holds the file past the busy time-out
    RecordNotFound = 35,  // no record with that key (or the record read has gone)
    NotOpen = 37,
    DuplicateKey = 40,
    KeyDamaged = 46,  // the keys must be rebuilt
    BadLayout = 47,   // the file's structure does not match this program's
    AlreadyOpen = 52,
    OwnerMissing = 88,      // the record it belongs to does not exist (FileManager's owner)
    ChangedElsewhere = 89,  // the row changed since it was read (Put)
    DriverError = 90,       // anything else; driverCode/driverText say what
    BadExpression = 801,    // an order, range or filter names what the table lacks
};

struct StorageError {
    StorageErrorCode code = StorageErrorCode::None;
    int driverCode = 0;      // SQLite result code for DriverError (and the others where known)
    std::string driverText;  // the driver's own text for DriverError
    std::string message;     // a sentence for the user, always set when code != None
    // The program has told the user what this failure met (damage, DamageAnswer::Told): the
    // reader shows nothing more.
    bool told = false;

    int Number() const { return static_cast<int>(code); }
    explicit operator bool() const { return code != StorageErrorCode::None; }
};

// The standard message text of an error number ("Record not found").
const char* StorageErrorText(StorageErrorCode code);

StorageError MakeStorageError(StorageErrorCode code, std::string detail = {});
StorageError MakeDriverError(int driverCode, std::string driverText);

}  // namespace ql
