#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cipher/password_cipher.h"
#include "core/dictionary/file_manager.h"
#include "core/settings/settings_store.h"
#include "platform/storage/view.h"
#include "platform/ui/record_processor.h"

namespace ql {

// A change of the field-cipher algorithm over the data file, without any window: every
// Passwords record of every user is deciphered with the old algorithm, enciphered with the
// new one and written back, and the EncType setting is set to the new algorithm, all in one
// transaction of the data file that holds both tables. Either all of it becomes durable
// (Finish) or none of it does (Abandon, a failure, a crash, or destruction before Finish):
// every record then stays under the algorithm EncType names.
//
// Records are read a batch at a time in stored order. The plain passwords exist only inside
// the re-encipherment of one record (ConvertPasswordFields wipes its buffer), and the
// batch's field copies are wiped before the next batch is read.
//
// While the conversion is open, every other write through this process's connection to the
// data file joins its transaction; callers close the other windows first.
//
// Use: Begin, then Next until it answers Finished (or Failed), then Finish; or Abandon.
class EncryptionConversion {
  public:
    // Why a conversion did not complete.
    enum class Failure {
        None,
        Storage,  // a read, a write, the start or the commit of the transaction failed
        Cipher,   // a record could not be deciphered or enciphered
        Setting,  // EncType could not be written
        // EncType no longer named the old algorithm when the conversion began: another
        // program changed the cipher since the caller read it. Nothing was converted.
        CipherChanged,
    };

    // Both files must be open and be tables of the same data file (Passwords and
    // Configuration share QL_DATA.TPS). The managers and the store must outlive this.
    EncryptionConversion(FileManager& passwords, SettingsStore& settings,
                         std::string_view cipherKey, int32_t oldType, int32_t newType,
                         CipherLibrary& library = SystemCipherLibrary(), size_t batchSize = 100);
    // Rolls back a conversion that has begun and not finished.
    ~EncryptionConversion();
    EncryptionConversion(const EncryptionConversion&) = delete;
    EncryptionConversion& operator=(const EncryptionConversion&) = delete;

    // Opens the transaction, checks that EncType still names the old algorithm (inside the
    // transaction, so no other program can change it before the end) and counts the records.
    // False when the files are not one open data file, the transaction cannot start (the
    // other program holds the file, say) or the cipher is no longer the old one.
    bool Begin();
    // Converts and writes the next record: Continue, Finished past the last record, Failed
    // (the transaction is then rolled back).
    RecordProcessor::Step Next();
    // Stores EncType and commits. False (everything rolled back) when that fails.
    bool Finish();
    // Rolls back whatever was converted.
    void Abandon();

    int32_t OldType() const { return oldType_; }
    int32_t NewType() const { return newType_; }
    // Records in the file, counted when the conversion began.
    int64_t Total() const { return total_; }
    // Records converted and written so far inside the open transaction.
    int64_t Handled() const { return handled_; }
    // Records that now really hold the new algorithm: all of them after Finish, else 0.
    int64_t Converted() const { return committed_ ? handled_ : 0; }
    // The algorithm that EncType names now: the new one after Finish, the one found for
    // CipherChanged, else the old one.
    int32_t StoredType() const {
        return committed_ ? newType_ : failure_ == Failure::CipherChanged ? foundType_ : oldType_;
    }

    Failure failure() const { return failure_; }
    // For Failure::Storage: the storage error.
    const StorageError& StorageFailure() const { return storageError_; }
    // For Failure::Cipher: "Encryption failed: ..." as the cipher gave it.
    const std::string& CipherFailure() const { return cipherMessage_; }

  private:
    RecordProcessor::Step ReadBatch();
    void WipeBatch();
    RecordProcessor::Step Fail(Failure failure);
    bool FailStorage(const StorageError& error);

    FileManager& passwords_;
    SettingsStore& settings_;
    std::string cipherKey_;
    int32_t oldType_;
    int32_t newType_;
    int32_t foundType_ = 0;  // EncType as Begin found it
    CipherLibrary& library_;
    size_t batchSize_;
    View view_;
    size_t passwordField_;
    size_t confirmField_;

    bool open_ = false;  // the transaction is open
    bool committed_ = false;
    int64_t total_ = 0;
    int64_t handled_ = 0;
    std::vector<Record> rows_;
    std::vector<PasswordFields> converted_;  // rows_' fields under the new algorithm
    size_t next_ = 0;
    std::optional<ViewPosition> after_;  // where the next batch starts

    Failure failure_ = Failure::None;
    StorageError storageError_;
    std::string cipherMessage_;
};

}  // namespace ql
