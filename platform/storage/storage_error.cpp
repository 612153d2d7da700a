/*
 * Turns storage error numbers into the user's text and builds StorageError values whose message
 * always starts with that text.
 */
#include "platform/storage/storage_error.h"

namespace ql {

// Every enumerator has its own case. A number cast into the enum outside them falls through to
// Unknown error.
const char* StorageErrorText(StorageErrorCode code) {
    switch (code) {
        case StorageErrorCode::None:
            return "No error";
        case StorageErrorCode::NotFound:
            return "File not found";
        case StorageErrorCode::AccessDenied:
            return "Access denied";
        case StorageErrorCode::NoMoreRecords:
            return "No more records";
        case StorageErrorCode::Locked:
            return "File is locked";
        case StorageErrorCode::RecordNotFound:
            return "Record not found";
        case StorageErrorCode::NotOpen:
            return "File not open";
        case StorageErrorCode::DuplicateKey:
            return "Creates duplicate key";
        case StorageErrorCode::KeyDamaged:
            return "Key file must be rebuilt";
        case StorageErrorCode::BadLayout:
            return "Record declaration does not match file";
        case StorageErrorCode::AlreadyOpen:
            return "File already open";
        case StorageErrorCode::OwnerMissing:
            return "The record it belongs to no longer exists";
        case StorageErrorCode::ChangedElsewhere:
            return "Record changed by another program";
        case StorageErrorCode::DriverError:
            return "File system error";
        case StorageErrorCode::BadExpression:
            return "Invalid order or filter";
    }
    return "Unknown error";
}

// The detail is added after a colon only when it is not empty. For example, NotOpen with detail
// Customers gives File not open: Customers, and NotOpen with no detail gives just File not open.
StorageError MakeStorageError(StorageErrorCode code, std::string detail) {
    StorageError error;
    error.code = code;
    error.message = StorageErrorText(code);
    if (!detail.empty()) {
        error.message += ": " + detail;
    }
    return error;
}

// driverCode and driverText are kept apart for the caller, and the message always joins the text
// to the standard one. For example, disk I/O error gives File system error: disk I/O error, and
// empty text leaves the colon and space at the end.
StorageError MakeDriverError(int driverCode, std::string driverText) {
    StorageError error;
    error.code = StorageErrorCode::DriverError;
    error.driverCode = driverCode;
    error.driverText = std::move(driverText);
    error.message = std::string(StorageErrorText(error.code)) + ": " + error.driverText;
    return error;
}

}  // namespace ql
