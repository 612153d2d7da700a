/*
 * Wraps one DataFile with the dictionary's conventions. It opens and closes the file at a
 * FileLocation given by Initialize or SetPath, and it fetches, stores, updates and deletes Record
 * buffers that the callers own. Every store and update goes through Write, which checks a parent
 * record in the same transaction when SetOwner named a parent file. Failures become completion
 * levels: the silent forms return Notify, and the others fill the error manager's file, error and
 * driver fields in Report before it answers. Until Initialize runs, the path is empty and errors
 * go to the global error manager.
 */
#include "core/dictionary/file_manager.h"

namespace ql {

// Number types come back as a number and Real as a real. Every other type, memos and blobs
// included, is read through Text.
FieldValue FieldValueOf(const Record& record, size_t field) {
    FieldType type = record.schema().fields.at(field).type;
    if (IsNumberType(type)) {
        return record.Number(field);
    }
    if (type == FieldType::Real) {
        return record.Real(field);
    }
    return record.Text(field);
}

FileManager::FileManager(const TableSchema& schema, QString errorText, bool createMissing)
    : file_(schema),
      errorText_(std::move(errorText)),
      createMissing_(createMissing),
      errors_(&GlobalErrorManager()) {}

void FileManager::Initialize(ErrorManager& errors, FileLocation location) {
    // Closing first ensures a manager initialised again holds no handle on its old path. The new
    // location is used at the next Open.
    Close();
    errors_ = &errors;
    location_ = std::move(location);
}

void FileManager::Shutdown() {
    Close();
}

QString FileManager::DiskName() const {
    QString name = QString::fromStdString(location_.path.string());
    // A shared file's name is its path, a '!' and the table name, as in "QL_DATA.TPS!Pwd".
    if (location_.sharedFile) {
        name += QLatin1Char('!') + QString::fromStdString(schema().table);
    }
    return name;
}

void FileManager::SetPath(const std::filesystem::path& path) {
    Close();
    location_.path = path;
}

StorageError FileManager::Open(bool create) {
    // An open file counts as success and is left untouched. A new location takes effect only after
    // a Close, which SetPath and Initialize both perform.
    if (file_.IsOpen()) {
        return {};
    }
    if (file_.Open(location_.path, location_.password, OpenOptions(create))) {
        return {};
    }
    return file_.LastError();
}

bool FileManager::OpenOwnConnection(DataFile& own, bool create) const {
    DataFileOptions options = OpenOptions(create);
    // privateConnection gives `own` a connection separate from file_'s. Path, password and lock
    // wait are the same as for the shared open.
    options.privateConnection = true;
    return own.Open(location_.path, location_.password, options);
}

DataFileOptions FileManager::OpenOptions(bool create) const {
    DataFileOptions options;
    options.create = create;
    options.busyTimeoutMs = location_.lockWaitMs;
    return options;
}

CompletionLevel FileManager::EnsureFileOpen() {
    // Open returns a StorageError that tests true on failure, so `!Open(...)` means the file is
    // open. createMissing_ decides whether a missing file is made.
    if (!Open(createMissing_)) {
        return CompletionLevel::Benign;
    }
    return ReportErrorMessage(kErrorFileOpen);
}

void FileManager::Close() {
    file_.Close();
}

void FileManager::SetFieldDefaults(Record&) const {}

void FileManager::ClearAndPrime(Record& record) const {
    record.Clear();
    SetFieldDefaults(record);
}

CompletionLevel FileManager::CheckFieldValue(Record&, size_t) {
    return CompletionLevel::Benign;
}

CompletionLevel FileManager::CheckFieldRange(Record& record) {
    // Stops at the first level that is not Benign, so later fields are neither checked nor
    // reported. The base CheckFieldValue always answers Benign.
    for (size_t field = 0; field < record.FieldCount(); ++field) {
        CompletionLevel level = CheckFieldValue(record, field);
        if (level != CompletionLevel::Benign) {
            return level;
        }
    }
    return CompletionLevel::Benign;
}

CompletionLevel FileManager::FetchOrClear(std::string_view key, Record& record) {
    if (file_.Get(key, record)) {
        return CompletionLevel::Benign;
    }
    // A missing record clears the buffer and returns Notify with no message. Any other failure
    // keeps the read's error before clearing and reports it.
    if (LastError().code == StorageErrorCode::RecordNotFound) {
        record.Clear();
        return CompletionLevel::Notify;
    }
    StorageError error = LastError();
    record.Clear();
    return ReportStoredError(kErrorRecordNotFound, error);
}

CompletionLevel FileManager::FetchSilently(std::string_view key, Record& record) {
    return file_.Get(key, record) ? CompletionLevel::Benign : CompletionLevel::Notify;
}

void FileManager::SetOwner(FileManager& owner, std::string field, std::string ownerField,
                           std::string ownerKey, QString missingText) {
    owner_ = {&owner, std::move(field), std::move(ownerField), std::move(ownerKey),
              std::move(missingText)};
}

StorageError FileManager::CheckOwner(const Record& record) {
    if (owner_.file == nullptr) {
        return {};
    }
    FileManager& owner = *owner_.file;
    // The owner file is opened under its own create rule. If it cannot be opened, the write is
    // refused with that error.
    if (StorageError error = owner.Open(owner.CreatesMissingFile())) {
        return error;
    }
    Record parent = owner.NewRecord();
    // Only the linking value is copied into a blank owner buffer. For example, a record whose
    // `field` holds "x" may be written only if the owner's `ownerKey` finds a row whose
    // `ownerField` is "x".
    parent.SetText(owner_.ownerField, record.Text(owner_.field));
    if (owner.file().Get(owner_.ownerKey, parent)) {
        return {};
    }
    // Only RecordNotFound means the owner is gone. Any other read error is passed on as it is, so
    // it is not reported as a missing owner.
    if (owner.LastError().code != StorageErrorCode::RecordNotFound) {
        return owner.LastError();
    }
    // The clipped value carried here later fills "%1" of missingText in ReportWriteFailure.
    return MakeStorageError(StorageErrorCode::OwnerMissing, record.Clipped(owner_.field));
}

bool FileManager::Write(Record& record, bool add) {
    // With no owner there is no check, so no transaction is started.
    if (owner_.file == nullptr) {
        return add ? file_.Add(record) : file_.Put(record);
    }
    // The owner is read in the write's transaction: the caller's when there is one (a batch of
    // an import or a receive, the form's record and stored file), else one of its own.
    const bool own = file_.database() == nullptr || file_.database()->TransactionDepth() == 0;
    // The manager opens its own transaction only when no caller's transaction is open (no
    // database, or depth 0). A failed Begin returns false without writing.
    if (own && !file_.Begin()) {
        return false;
    }
    StorageError refused = CheckOwner(record);
    // Short-circuit order: owner check, then the write, then Commit, but only for the manager's
    // own transaction. Inside a caller's transaction, committing is left to the caller.
    if (!refused && (add ? file_.Add(record) : file_.Put(record)) && (!own || file_.Commit())) {
        return true;
    }
    // `refused` keeps the first cause: the owner check's error, or else the write's or commit's
    // error. It is captured before Rollback can replace LastError.
    if (!refused) {
        refused = file_.LastError();
    }
    if (own) {
        file_.Rollback();
    }
    return file_.Fail(refused);
}

CompletionLevel FileManager::StorePrimedRecord(Record& record) {
    if (Write(record, true)) {
        return CompletionLevel::Benign;
    }
    return ReportWriteFailure(kErrorRecordNotAdded, record, LastError());
}

CompletionLevel FileManager::StorePrimedRecordSilently(Record& record) {
    return Write(record, true) ? CompletionLevel::Benign : CompletionLevel::Notify;
}

CompletionLevel FileManager::UpdateRecord(Record& record) {
    if (Write(record, false)) {
        return CompletionLevel::Benign;
    }
    return ReportWriteFailure(kErrorRecordNotUpdated, record, LastError());
}

CompletionLevel FileManager::UpdateRecordSilently(Record& record) {
    return Write(record, false) ? CompletionLevel::Benign : CompletionLevel::Notify;
}

CompletionLevel FileManager::DeleteRecord(Record& record) {
    if (file_.Delete(record)) {
        return CompletionLevel::Benign;
    }
    return ReportErrorMessage(kErrorRecordNotDeleted);
}

CompletionLevel FileManager::DeleteRecordSilently(Record& record) {
    return file_.Delete(record) ? CompletionLevel::Benign : CompletionLevel::Notify;
}

CompletionLevel FileManager::RestorePosition(const Record& saved, Record& record) {
    // A file without keys has nothing to read by, so the saved copy is returned as it is.
    if (schema().keys.empty()) {
        record = saved;
        return CompletionLevel::Benign;
    }
    Record probe = saved;
    // Reads into a copy, so `record` is left unchanged when the row has been deleted meanwhile.
    if (file_.Get(schema().keys.front().name, probe)) {
        record = std::move(probe);
        return CompletionLevel::Benign;
    }
    return ReportErrorMessage(kErrorRecordNotFound);
}

CompletionLevel FileManager::ReportWriteFailure(int otherwise, const Record& record,
                                                const StorageError& error) {
    // Cases are taken in this order: changed elsewhere, owner missing (only when an owner is set),
    // any other non-duplicate error, then duplicate.
    if (error.code == StorageErrorCode::ChangedElsewhere) {
        return ReportStoredError(kErrorRecordChanged, error);
    }
    if (error.code == StorageErrorCode::OwnerMissing && owner_.file != nullptr) {
        return Report(kErrorOwnerMissing, error,
                      owner_.missingText.arg(QString::fromStdString(record.Clipped(owner_.field))));
    }
    if (error.code != StorageErrorCode::DuplicateKey) {
        return ReportStoredError(otherwise, error);
    }
    QString keyText;
    // Finds the broken key by reading each unique key with the record's values and taking the
    // first that finds a different row. For example, adding a row whose User, Service and Name
    // match an existing row finds it by KEYSERVICE, so %Field is "Service". If no key finds
    // another row, %Field stays blank.
    for (const KeyDef& key : schema().keys) {
        if (!key.unique) {
            continue;
        }
        Record probe = record;
        if (file_.Get(key.name, probe) && probe.RowId() != record.RowId()) {
            keyText = QString::fromStdString(key.description);
            break;
        }
    }
    errors_->SetField(keyText);
    return ReportStoredError(kErrorDuplicateKey, error);
}

CompletionLevel FileManager::ReportErrorMessage(int number, const QString& message) {
    return Report(number, LastError(), message);
}

CompletionLevel FileManager::ReportStoredError(int number, const StorageError& error) {
    return Report(number, error, QString());
}

CompletionLevel FileManager::Report(int number, const StorageError& error, const QString& message) {
    // File name, storage error and driver error are all set before each report, so a message's
    // fields show this file's values and not a previous report's.
    errors_->SetFile(errorText_);
    errors_->SetError(error.Number(), QString::fromStdString(error.message));
    errors_->SetDriverError(QString::number(error.driverCode),
                            QString::fromStdString(error.driverText));
    return errors_->Report(number, message);
}

}  // namespace ql
