/*
 * Carries a change of field-cipher algorithm through one transaction of the data file. Begin
 * checks that both tables share one database, opens the transaction, confirms that EncType still
 * names the old type, and counts the rows. Each Next writes one row; when the current batch is
 * used up it reads and re-enciphers the next batch through ConvertPasswordFields. Finish stores
 * EncType, reads it back, invalidates earlier reads and commits. Every failure passes through
 * Fail, which records why and calls Abandon, so open_ turns false, the work is rolled back and the
 * batch buffers are wiped.
 */
#include "core/cipher/encryption_conversion.h"

#include <algorithm>

namespace ql {
namespace {

constexpr const char* kEncTypeKey = "EncType";

// Fills with spaces and cuts longer text, so a stored "abc" becomes "abc" followed by 125 spaces,
// the fixed field the cipher expects.
void CopyField(const std::string& stored, std::array<uint8_t, kCipherFieldSize>& field) {
    field.fill(' ');
    std::copy_n(stored.begin(), std::min(stored.size(), field.size()), field.begin());
}

// Covers all 128 bytes, trailing spaces included, so SetText receives the whole enciphered field.
std::string_view AsText(const std::array<uint8_t, kCipherFieldSize>& field) {
    return {reinterpret_cast<const char*>(field.data()), field.size()};
}

}  // namespace

EncryptionConversion::EncryptionConversion(FileManager& passwords, SettingsStore& settings,
                                           std::string_view cipherKey, int32_t oldType,
                                           int32_t newType, CipherLibrary& library,
                                           size_t batchSize)
    : passwords_(passwords),
      settings_(settings),
      cipherKey_(cipherKey),
      oldType_(oldType),
      newType_(newType),
      library_(library),
      batchSize_(std::max<size_t>(batchSize, 1)),
      view_(passwords.file()),
      passwordField_(passwords.NewRecord().IndexOf("P_:Password")),
      confirmField_(passwords.NewRecord().IndexOf("P_:ConfirmPassword")) {}

// Rolls back any unfinished transaction before the copy of the key is overwritten.
EncryptionConversion::~EncryptionConversion() {
    Abandon();
    cph::SecureWipe(cipherKey_.data(), cipherKey_.size());
}

bool EncryptionConversion::Begin() {
    DataFile& file = passwords_.file();
    Database* database = file.database();
    // One transaction covers the records and the setting only when both live in one file.
    if (database == nullptr || database != settings_.file().file().database()) {
        return FailStorage(MakeStorageError(
            StorageErrorCode::NotOpen, "the password and settings tables are not one open file"));
    }
    if (!file.Begin()) {
        return FailStorage(file.LastError());
    }
    open_ = true;
    // Deciphering with an algorithm the records are no longer under would destroy every
    // password.
    const std::optional<int> found = StoredCipherType(settings_);
    if (!found) {
        return FailStorage(settings_.file().LastError());
    }
    foundType_ = *found;
    if (foundType_ != oldType_) {
        Fail(Failure::CipherChanged);
        return false;
    }
    if (!view_.Count(total_)) {
        return FailStorage(view_.LastError());
    }
    return true;
}

RecordProcessor::Step EncryptionConversion::ReadBatch() {
    // Runs only once the previous batch is used up, so its converted fields are wiped before new
    // ones arrive.
    WipeBatch();
    const bool read =
        after_ ? view_.After(*after_, batchSize_, rows_) : view_.First(batchSize_, rows_);
    if (!read) {
        FailStorage(view_.LastError());
        return RecordProcessor::Step::Failed;
    }
    // An empty read after a successful read means every row has been handled.
    if (rows_.empty()) {
        return RecordProcessor::Step::Finished;
    }
    after_ = view_.PositionOf(rows_.back());

    std::vector<PasswordFields> stored(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        CopyField(rows_[i].Text(passwordField_), stored[i].password);
        CopyField(rows_[i].Text(confirmField_), stored[i].confirmPassword);
    }
    FieldConversion conversion =
        ConvertPasswordFields(cipherKey_, oldType_, newType_, stored, library_);
    // The plain copies are wiped whether or not the conversion succeeded.
    cph::SecureWipe(stored.data(), stored.size() * sizeof(PasswordFields));
    // One record that fails fails the whole run, rolling back every row already written.
    if (conversion.level != 0) {
        cipherMessage_ = conversion.message;
        return Fail(Failure::Cipher);
    }
    converted_ = std::move(conversion.records);
    return RecordProcessor::Step::Continue;
}

RecordProcessor::Step EncryptionConversion::Next() {
    if (!open_) {
        return RecordProcessor::Step::Failed;
    }
    // Holds both at the start (no rows, next_ 0) and after the last row of a batch, so either case
    // reads a batch.
    if (next_ == rows_.size()) {
        const RecordProcessor::Step read = ReadBatch();
        if (read != RecordProcessor::Step::Continue) {
            return read;
        }
    }
    Record& row = rows_[next_];
    row.SetText(passwordField_, AsText(converted_[next_].password));
    row.SetText(confirmField_, AsText(converted_[next_].confirmPassword));
    ++next_;
    // Only the two fields change: the other columns and the keys on them are not rewritten.
    const size_t changed[] = {passwordField_, confirmField_};
    if (!passwords_.file().PutFields(row, changed)) {
        FailStorage(passwords_.file().LastError());
        return RecordProcessor::Step::Failed;
    }
    // Counts rows written, which drives the percentage shown and the final count.
    ++handled_;
    return RecordProcessor::Step::Continue;
}

bool EncryptionConversion::Finish() {
    if (!open_) {
        return false;
    }
    WipeBatch();
    // The store tells the user itself when the row cannot be written; reading it back
    // inside the transaction is how we learn of it.
    const std::string value = std::to_string(newType_);
    settings_.PutConfigValue(value, kEncTypeKey);
    if (settings_.GetConfigValue(kEncTypeKey) != value) {
        Fail(Failure::Setting);
        return false;
    }
    DataFile& file = passwords_.file();
    // A form (of this program or the other) that read a record before now holds its
    // passwords under the old cipher; writing them back would make them unreadable.
    if (const StorageError error = file.database()->InvalidateEarlierReads()) {
        FailStorage(error);
        return false;
    }
    // The commit error is taken before the rollback so that it is not lost.
    if (!file.Commit()) {
        const StorageError error = file.LastError();
        Abandon();
        failure_ = Failure::Storage;
        storageError_ = error;
        return false;
    }
    // With open_ false, later Abandon calls (from EndConversion or the destructor) do not roll
    // back the committed work.
    open_ = false;
    committed_ = true;
    return true;
}

void EncryptionConversion::Abandon() {
    WipeBatch();
    // The guard lets Fail, EndConversion and the destructor all call this, and only the first call
    // rolls back.
    if (open_) {
        open_ = false;
        passwords_.file().Rollback();
    }
}

void EncryptionConversion::WipeBatch() {
    cph::SecureWipe(converted_.data(), converted_.size() * sizeof(PasswordFields));
    converted_.clear();
    rows_.clear();
    next_ = 0;
}

RecordProcessor::Step EncryptionConversion::Fail(Failure failure) {
    failure_ = failure;
    Abandon();
    return RecordProcessor::Step::Failed;
}

bool EncryptionConversion::FailStorage(const StorageError& error) {
    storageError_ = error;
    Fail(Failure::Storage);
    return false;
}

}  // namespace ql
