#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/runtime/error_manager.h"
#include "platform/storage/data_file.h"
#include "platform/storage/record.h"

namespace ql {

// Where one data file lives and how it is opened.
struct FileLocation {
    std::filesystem::path path;
    std::string password;  // the whole-file owner password; empty for a plain file
    // Set for a table of a file that holds several ("QL_DATA.TPS" holds Pwd, Users and
    // Settings): messages then name the table after the file.
    bool sharedFile = false;
    // How long an operation waits for a lock the other program holds before it reports
    // the file locked (32); a lock left by a process that died is gone with the process.
    int lockWaitMs = 10000;
};

// One data file of the dictionary: opens and closes it, primes and checks records and
// stores them, reporting failures through the error manager under the file's name
// ("Passwords [Passwords]"). One manager serves the whole program (GUI thread only);
// the record buffers belong to the callers: a browse and a form each hold their own
// Record and hand it to every call.
//
// Operations return the error manager's completion level: Benign when they worked.
// The ...Silently forms show nothing and return Notify on any failure (a record not
// found included); LastError() tells why.
class FileManager {
  public:
    FileManager(const TableSchema& schema, QString errorText, bool createMissing);
    virtual ~FileManager() = default;
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    void Initialize(ErrorManager& errors, FileLocation location);
    void Shutdown();

    const TableSchema& schema() const { return file_.schema(); }
    const QString& ErrorText() const { return errorText_; }  // "Passwords [Passwords]"
    bool CreatesMissingFile() const { return createMissing_; }
    const FileLocation& location() const { return location_; }
    // The file's name on disk, as messages name it: "QL_DATA.TPS!Pwd", "QLOCK_S.TPS".
    QString DiskName() const;
    // A sealed or synchronisation file's name is chosen by the user; closes the file.
    void SetPath(const std::filesystem::path& path);

    // Every record of this file belongs to a record of `owner`: its `field` holds the owner's
    // `ownerField`, found by the owner's key `ownerKey`. A record whose owner does not exist
    // is never written: each add and change looks the owner up in the same transaction as its
    // write (so a delete of the owner by another program cannot come in between) and is
    // refused with OwnerMissing otherwise, told as "Record Not Saved" with `missingText`
    // (where "%1" stands for the owner's value).
    void SetOwner(FileManager& owner, std::string field, std::string ownerField,
                  std::string ownerKey, QString missingText);

    // The open file, for views, BLOBs and transactions.
    DataFile& file() { return file_; }
    bool IsOpen() const { return file_.IsOpen(); }
    const StorageError& LastError() const { return file_.LastError(); }
    // A buffer of this file's layout, blank.
    Record NewRecord() const { return Record(schema()); }

    // Opens the file (shared; a file open already counts as opened) without a message;
    // `create` lets a missing file or table be made. The storage error, if any.
    StorageError Open(bool create);
    // Opens the file again into `own` (a DataFile of this file's layout) on a connection of
    // its own, for work on another thread that must not hold up the windows' connection: the
    // same place, password and lock wait. False, with own.LastError(), when it cannot be
    // opened. Safe to call from any thread.
    bool OpenOwnConnection(DataFile& own, bool create) const;
    // Opens the file unless it is open, creating it when this file may be created;
    // a failure is reported ("The ... file could not be opened").
    CompletionLevel EnsureFileOpen();
    void Close();

    // Priming of a new record: the file's defaults.
    virtual void SetFieldDefaults(Record& record) const;
    // Clears the buffer and primes it.
    void ClearAndPrime(Record& record) const;
    // The check of one field before a store; reports its failure.
    virtual CompletionLevel CheckFieldValue(Record& record, size_t field);
    // Every field's check, in field order; the first failure ends it.
    virtual CompletionLevel CheckFieldRange(Record& record);

    // Reads the first record whose key fields equal the buffer's. Not found: the buffer
    // is cleared and Notify returned without a message.
    CompletionLevel FetchOrClear(std::string_view key, Record& record);
    CompletionLevel FetchSilently(std::string_view key, Record& record);
    // Inserts the buffer (numbering the auto-numbered key); the buffer then holds the
    // stored record.
    CompletionLevel StorePrimedRecord(Record& record);
    CompletionLevel StorePrimedRecordSilently(Record& record);
    // Writes the buffer back over the record it was read as.
    CompletionLevel UpdateRecord(Record& record);
    CompletionLevel UpdateRecordSilently(Record& record);
    CompletionLevel DeleteRecord(Record& record);
    CompletionLevel DeleteRecordSilently(Record& record);

    // A position is the record itself; restoring reads it again by the file's first
    // key, so a record changed meanwhile comes back as it now is.
    Record SavePosition(const Record& record) const { return record; }
    CompletionLevel RestorePosition(const Record& saved, Record& record);

    // Reports a message number with this file named and the file's last storage error
    // filled in; `message` fills %Message.
    CompletionLevel ReportErrorMessage(int number, const QString& message = {});
    // The same with a storage error kept from earlier (the last one may have been
    // replaced since, by a rollback for instance).
    CompletionLevel ReportStoredError(int number, const StorageError& error);
    // A failed add or write of `record`: a duplicate is reported naming the key it
    // breaks (%Field, "Service"), anything else with the message `otherwise`.
    CompletionLevel ReportWriteFailure(int otherwise, const Record& record,
                                       const StorageError& error);

  protected:
    ErrorManager& errors() { return *errors_; }

  private:
    struct Owner {
        FileManager* file = nullptr;
        std::string field;
        std::string ownerField;
        std::string ownerKey;
        QString missingText;
    };

    CompletionLevel Report(int number, const StorageError& error, const QString& message);
    DataFileOptions OpenOptions(bool create) const;
    // Adds (`add`) or writes back the record without a message, its owner checked first in
    // the same transaction when the file has one (the caller's transaction, else one of its
    // own). False, with LastError() (OwnerMissing when the owner is gone), when it was not
    // written. Every store and update of the file, its relations' cascades too, goes through
    // here.
    bool Write(Record& record, bool add);
    // Why the record may not be written because of its owner (OwnerMissing, or the error of
    // reading the owner); none when it may, or when the file has no owner. Called inside the
    // write's transaction.
    StorageError CheckOwner(const Record& record);

    DataFile file_;
    Owner owner_;
    QString errorText_;
    bool createMissing_;
    ErrorManager* errors_;
    FileLocation location_;
};

// The text of a field as a filter, a range or a message takes it: clipped text, or the
// number of a number field.
FieldValue FieldValueOf(const Record& record, size_t field);

}  // namespace ql
