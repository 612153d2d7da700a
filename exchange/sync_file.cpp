/*
 * Carries password records between the passwords file and a synchronisation file. Sending opens a
 * fresh sync file, writes a sender row naming the cipher type, and then SyncSender copies the
 * user's records in batches of kBatch. It tags each record with the user's password verifier and
 * copies its BLOB, while WriteBatch groups the writes into transactions committed by count or age.
 * Receiving opens the file, and SyncReceiver::Total checks the sender's cipher and every record's
 * verifier before anything is merged. Step then merges record by record, keeping whichever side
 * changed last. A mismatch or read failure rolls back the receiver's single transaction.
 */
#include "exchange/sync_file.h"

#include <sodium.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/cipher/password_cipher.h"
#include "core/dictionary/dictionary_schemas.h"
#include "core/login/user_password.h"
#include "core/settings/settings_store.h"
#include "platform/runtime/message_service.h"
#include "platform/runtime/wipe_text.h"
#include "platform/storage/data_folder.h"
#include "platform/storage/database.h"
#include "platform/storage/schema.h"

namespace ql {
namespace {

// Rows fetched per read. A read that returns fewer rows marks the view exhausted.
constexpr size_t kBatch = 100;
constexpr const char* kAddFailed = "Disk error adding password record.";
constexpr const char* kUpdateFailed = "Disk error updating password record.";

// The name of the file in error, the driver's text and what failed, one per line.
void ShowWriteFailure(const FileManager& file, const StorageError& error, const char* what) {
    Messages().Show(QStringLiteral("ERROR"),
                    file.ErrorText() + QLatin1Char('|') + QString::fromStdString(error.message) +
                        QLatin1Char('|') + QString::fromLatin1(what),
                    MessageIcon::Stop, MessageButtons::Ok);
}

// A received synchronisation file whose pages do not read back is damaged: the storage
// layer's words for that ("Key file must be rebuilt") name a repair that a file from elsewhere
// does not have. Nothing of such a file is merged, whenever the damage shows.
void ShowReadFailure(const FileManager& file, const StorageError& error) {
    // The replacement text is used only when the failing file is the sync file (its schema
    // compared by address) and the error is KeyDamaged. Every other case shows the driver's own
    // message.
    const QString what =
        error.code == StorageErrorCode::KeyDamaged && &file.schema() == &SyncFileSchema()
            ? QStringLiteral(
                  "The synchronization file is damaged: part of it cannot be read. "
                  "Nothing of it was merged.")
            : QString::fromStdString(error.message);
    Messages().Show(QStringLiteral("Error"), what + QLatin1Char('|') + file.ErrorText(),
                    MessageIcon::Stop, MessageButtons::Ok);
}

// Passwords and SyncFile declare the same fields in the same order; BLOBs live beside
// the record and are copied on their own.
void CopyFields(const Record& from, Record& to) {
    // Fields are matched by index, with the source record's schema driving the loop, so the target
    // must declare the same fields in the same order.
    const TableSchema& schema = from.schema();
    for (size_t field = 0; field < schema.fields.size(); ++field) {
        const FieldType type = schema.fields[field].type;
        if (type == FieldType::Blob) {
            continue;
        }
        if (IsTextType(type)) {
            to.SetText(field, from.Text(field));
        } else if (type == FieldType::Real) {
            to.SetReal(field, from.Real(field));
        } else {
            to.SetNumber(field, from.Number(field));
        }
    }
}

// Starts or continues a batched read of a view; false (told) when it failed.
bool ReadBatch(View& view, FileManager& file, std::vector<Record>& batch, bool& exhausted) {
    std::vector<Record> rows;
    // An empty batch means a first read; otherwise reading resumes after the last row of the
    // previous batch. The batch must therefore still hold that previous batch when this is called.
    const bool read = batch.empty() ? view.First(kBatch, rows)
                                    : view.After(view.PositionOf(batch.back()), kBatch, rows);
    // On failure the error is shown, the view is marked exhausted and the batch is cleared.
    // Callers tell a read error from plain exhaustion by exhausted, an empty batch and a set
    // LastError together.
    if (!read) {
        ShowReadFailure(file, view.LastError());
        exhausted = true;
        batch.clear();
        return false;
    }
    // With 100 rows the view stays open for another read, while 37 rows mark it exhausted yet
    // still return true. A full batch followed by an empty read returns false with no error.
    exhausted = rows.size() < kBatch;
    batch = std::move(rows);
    return !batch.empty();
}

void RemoveQuietly(const std::filesystem::path& path, std::error_code& failure) {
    std::error_code error;
    // A missing file is not a failure. The variable failure keeps the latest real error and is
    // never reset here, so a later success does not clear an earlier error.
    if (!std::filesystem::remove(path, error) && error &&
        error != std::errc::no_such_file_or_directory) {
        failure = error;
    }
}

}  // namespace

void WriteBatch::Begin() {
    // Any transaction already open is committed first, so transactions never nest.
    End();
    open_ = file_.file().Begin();
    began_ = std::chrono::steady_clock::now();
}

void WriteBatch::Written(int64_t SyncCounts::*counter) {
    // Inside a transaction the count waits in pending_ until the commit; outside one, it counts at
    // once.
    SyncCounts& into = open_ ? pending_ : counts_;
    ++(into.*counter);
}

void WriteBatch::Abandon() {
    if (open_) {
        open_ = false;
        file_.file().Rollback();
    }
    // Pending counts are dropped without reaching counts_, because the rolled-back writes did not
    // happen.
    pending_ = {};
}

void WriteBatch::End() {
    if (!open_) {
        return;
    }
    open_ = false;
    const SyncCounts written = std::exchange(pending_, {});
    if (file_.file().Commit()) {
        counts_.added += written.added;
        counts_.updated += written.updated;
        return;
    }
    // The error is taken before the rollback, so the message reports the commit's failure.
    const StorageError error = file_.LastError();
    file_.file().Rollback();
    ShowWriteFailure(file_, error, written.updated > 0 ? kUpdateFailed : kAddFailed);
    // Every write of the failed transaction counts as failed, with a minimum of one. For example,
    // 40 added and 3 updated give 43 failures, and the message names updating because 3 > 0.
    counts_.failed += std::max<int64_t>(1, written.added + written.updated);
}

std::optional<int32_t> InstallationCipher(FileManager& configuration) {
    // Any completion level other than Benign gives no cipher type at all.
    if (configuration.EnsureFileOpen() != CompletionLevel::Benign) {
        return std::nullopt;
    }
    SettingsStore store(configuration);
    return StoredCipherType(store);
}

std::string SyncVerifierOf(const Record& user) {
    // The user's stored password hash with trailing blanks clipped; it is sent with every record
    // as its owner mark.
    return user.Clipped("U_:Password");
}

bool SyncVerifierAccepts(std::string_view verifier, const Record& receiver,
                         std::string_view password) {
    // When either side has no password, the file is accepted only if both lack one. A file marked
    // without a password, sent to a receiver who needs one, is rejected, and the reverse is
    // rejected too.
    const bool fileHasPassword = ClipRight(verifier) != kNoPasswordMarker;
    if (!fileHasPassword || PasswordNotRequired(receiver)) {
        return !fileHasPassword && PasswordNotRequired(receiver);
    }
    // Trailing blanks never counted in the fixed-width password field.
    const std::string stored = ClipRight(verifier);
    // Only a hash in the program's own format is verified. Acceptance then needs the typed
    // password to match both the receiver's own password and the sender's hash.
    if (!IsOwnPasswordHash(stored)) {
        return false;
    }
    if (CheckUserPassword(receiver, password) != PasswordCheck::Match) {
        return false;
    }
    // The libsodium verify below needs the library initialised; a failed initialisation rejects
    // the file.
    if (sodium_init() < 0) {
        return false;
    }
    // The typed password is clipped the way the stored field is, and the copy is wiped once
    // verified.
    std::string typed = ClipRight(password);
    const bool accepted = crypto_pwhash_str_verify(stored.c_str(), typed.data(), typed.size()) == 0;
    WipeText(typed);
    return accepted;
}

bool OpenSyncFileForSend(FileManager& syncFile, const std::filesystem::path& path,
                         int32_t encType) {
    syncFile.Close();
    // Sending replaces the file: one of the program's own data files chosen by mistake in
    // the save dialog must not be deleted, nor a file another run is reading or writing.
    const bool ownFile = IsDataFolderFile(path);
    if (ownFile || Database::InUse(path)) {
        syncFile.ReportStoredError(
            kErrorFileOpen,
            MakeStorageError(StorageErrorCode::AccessDenied,
                             ownFile ? "the file is one of the program's own data files"
                                     : "the file is open in another window of the program"));
        return false;
    }
    syncFile.SetPath(path);
    std::error_code failure;
    // The database file and its journal, WAL and shared-memory companions are all removed, so no
    // leftover companion meets the new file; ones that are already missing are fine.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        RemoveQuietly(path.string() + suffix, failure);
    }
    if (failure) {
        syncFile.ReportStoredError(
            kErrorFileOpen, MakeStorageError(StorageErrorCode::AccessDenied, failure.message()));
        return false;
    }
    // Open answering true is treated as a failure and reported.
    if (syncFile.Open(true)) {
        syncFile.ReportErrorMessage(kErrorFileOpen);
        return false;
    }
    // The sender row (ID 1) records this installation's cipher type, so a receiver can refuse a
    // file enciphered differently. It is written through a second handle opened with the sync
    // file's own password.
    DataFile sender(SyncSenderSchema());
    Record cipher(SyncSenderSchema());
    cipher.SetNumber("SS_:ID", 1);
    cipher.SetNumber("SS_:EncType", encType);
    if (!sender.Open(path, syncFile.location().password, {.create = true}) || !sender.Add(cipher)) {
        syncFile.ReportStoredError(kErrorRecordNotAdded, sender.LastError());
        syncFile.Close();
        return false;
    }
    return true;
}

bool OpenSyncFileForReceive(FileManager& syncFile, const std::filesystem::path& path) {
    syncFile.SetPath(path);
    std::error_code error;
    // A missing path or a non-regular file is refused as not found before the storage layer tries
    // to open it.
    if (!std::filesystem::is_regular_file(path, error)) {
        syncFile.ReportStoredError(kErrorFileOpen, MakeStorageError(StorageErrorCode::NotFound));
        return false;
    }
    if (syncFile.Open(false)) {
        syncFile.ReportErrorMessage(kErrorFileOpen);
        syncFile.Close();
        return false;
    }
    return true;
}

SyncSender::SyncSender(FileManager& passwords, FileManager& syncFile, const Record& user,
                       CommitCadence commits)
    : passwords_(passwords),
      syncFile_(syncFile),
      verifier_(SyncVerifierOf(user)),
      commits_(commits),
      view_(passwords.file()),
      writes_(syncFile, counts_) {
    // The view reads the passwords file in P_:KEYDATECHANGED order, limited to the range given by
    // this user's name.
    view_.SetOrderKey("P_:KEYDATECHANGED");
    view_.SetRange("P_:KEYDATECHANGED", {user.Clipped("U_:Name")});
}

int64_t SyncSender::Total() {
    int64_t total = 0;
    // A count of -1 marks a failed read and sets readFailed_.
    if (!view_.Count(total)) {
        ShowReadFailure(passwords_, view_.LastError());
        readFailed_ = true;
        return -1;
    }
    return total;
}

bool SyncSender::Refill() {
    // The open transaction is committed when the view is done, when it holds commits_.records
    // writes, or when it has lasted commits_.age. A new one begins after the next successful read.
    if (exhausted_ || writes_.Held() >= commits_.records || writes_.Age() >= commits_.age) {
        writes_.End();
    }
    if (exhausted_) {
        return false;
    }
    next_ = 0;
    if (!ReadBatch(view_, passwords_, batch_, exhausted_)) {
        // readFailed_ is set only for a real read error, not when the view simply ran out.
        readFailed_ = exhausted_ && batch_.empty() && view_.LastError();
        writes_.End();
        return false;
    }
    if (!writes_.IsOpen()) {
        writes_.Begin();
    }
    return true;
}

void DiscardSyncFile(FileManager& syncFile) {
    const std::filesystem::path path = syncFile.location().path;
    syncFile.Close();
    std::error_code failure;
    // The same four files removed when sending are removed again. Errors collected in failure are
    // not reported.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        RemoveQuietly(path.string() + suffix, failure);
    }
}

void SyncSender::Finish() {
    writes_.End();
}

bool SyncSender::Step() {
    // A used-up batch triggers Refill; Step answers false only when no record is left or reading
    // failed.
    if (next_ >= batch_.size() && !Refill()) {
        return false;
    }
    const Record& record = batch_[next_++];
    Record sent = syncFile_.NewRecord();
    CopyFields(record, sent);
    sent.SetText("SF_:User", verifier_);
    // A failed record is counted and skipped, but Step still answers true so the run goes on to
    // the next record.
    if (syncFile_.StorePrimedRecordSilently(sent) != CompletionLevel::Benign) {
        ShowWriteFailure(syncFile_, syncFile_.LastError(), kAddFailed);
        ++counts_.failed;
        return true;
    }
    std::string bytes;
    // When the BLOB cannot be read or written, the record just stored is deleted again, so the
    // sync file carries no record without its file.
    if (!passwords_.file().GetBlob(record, "P_:EncryptedFile", bytes)) {
        const StorageError error = passwords_.LastError();
        syncFile_.DeleteRecordSilently(sent);
        ShowWriteFailure(passwords_, error, kAddFailed);
        ++counts_.failed;
        return true;
    }
    // An empty BLOB is not written.
    if (!bytes.empty() && !syncFile_.file().SetBlob(sent, "SF_:EncryptedFile", bytes)) {
        const StorageError error = syncFile_.LastError();
        syncFile_.DeleteRecordSilently(sent);
        ShowWriteFailure(syncFile_, error, kAddFailed);
        ++counts_.failed;
        return true;
    }
    writes_.Written(&SyncCounts::added);
    return true;
}

SyncReceiver::SyncReceiver(FileManager& passwords, FileManager& syncFile, const Record& user,
                           std::string password, int32_t encType)
    : passwords_(passwords),
      syncFile_(syncFile),
      user_(user),
      password_(std::move(password)),
      encType_(encType),
      view_(syncFile.file()),
      writes_(passwords, counts_) {
    view_.SetOrderKey("SF_:KEYSERVICE");
}

SyncReceiver::~SyncReceiver() {
    // The typed password lives as long as the receiver and is wiped with it.
    WipeText(password_);
}

int64_t SyncReceiver::Total() {
    int64_t total = 0;
    if (!view_.Count(total)) {
        ShowReadFailure(syncFile_, view_.LastError());
        readFailed_ = true;
        return -1;
    }
    // Both checks must pass before the count is reported. The cipher check also decides whether
    // CheckWholeFile test-deciphers every password.
    return CheckSenderCipher() && CheckWholeFile() ? total : -1;
}

bool SyncReceiver::CheckSenderCipher() {
    DataFile sender(SyncSenderSchema());
    Record cipher(SyncSenderSchema());
    cipher.SetNumber("SS_:ID", 1);
    if (!sender.Open(syncFile_.location().path, syncFile_.location().password) ||
        !sender.Get("SS_:KEYID", cipher)) {
        // A file of an older version (or one that lost the row) does not say: every password
        // it carries is then checked as an import checks one.
        if (sender.LastError().code == StorageErrorCode::NotFound ||
            sender.LastError().code == StorageErrorCode::RecordNotFound) {
            checkPasswords_ = true;
            return true;
        }
        ShowReadFailure(syncFile_, sender.LastError());
        readFailed_ = true;
        return false;
    }
    const int32_t sent = static_cast<int32_t>(cipher.Number("SS_:EncType"));
    // Equal cipher types need no further check of the passwords.
    if (sent == encType_) {
        return true;
    }
    mismatched_ = true;
    // A type without a name is shown by its number, for example "unknown (9)".
    const auto name = [](int32_t encType) {
        const std::string_view known = CipherMethodName(encType);
        return known.empty() ? QStringLiteral("unknown (%1)").arg(encType)
                             : QString::fromLatin1(known.data(), qsizetype(known.size()));
    };
    Messages().Show(QStringLiteral("Encryption mismatch"),
                    QStringLiteral("The synchronization file was sent from an installation that "
                                   "uses the encryption type %1; this installation uses %2. "
                                   "Nothing was merged.|Both installations must use the same "
                                   "encryption type.")
                        .arg(name(sent), name(encType_)),
                    MessageIcon::Stop, MessageButtons::Ok);
    return false;
}

bool SyncReceiver::CheckWholeFile() {
    // A view of its own, so the merge view still starts from the first row afterwards.
    View view(syncFile_.file());
    view.SetOrderKey("SF_:KEYSERVICE");
    std::vector<Record> batch;
    bool exhausted = false;
    while (!exhausted) {
        if (!ReadBatch(view, syncFile_, batch, exhausted)) {
            // Running out of rows is success; only a real read error fails the check.
            readFailed_ = exhausted && batch.empty() && view.LastError();
            return !readFailed_;
        }
        for (const Record& sent : batch) {
            if (checkPasswords_ && !PasswordDeciphersHere(sent)) {
                return false;
            }
            const std::string verifier = sent.Clipped("SF_:User");
            // accepted_ caches the last verifier accepted, so a run of records with the same
            // verifier is verified once. Step reuses the same cache.
            if (verifier == accepted_) {
                continue;
            }
            if (!SyncVerifierAccepts(verifier, user_, password_)) {
                mismatched_ = true;
                Messages().Show(
                    QStringLiteral("Password mismatch"),
                    QStringLiteral("The user receiving the synchronization file must have "
                                   "the same password as the user that created the file."),
                    MessageIcon::Stop, MessageButtons::Ok);
                return false;
            }
            accepted_ = verifier;
        }
    }
    return true;
}

bool SyncReceiver::PasswordDeciphersHere(const Record& sent) {
    // The password fields are enciphered with the cipher key, which also keys the data files.
    if (DeciphersToText(passwords_.location().password, encType_, sent.Text("SF_:Password"))) {
        return true;
    }
    mismatched_ = true;
    const std::string_view ours = CipherMethodName(encType_);
    Messages().Show(QStringLiteral("Encryption mismatch"),
                    QStringLiteral("The synchronization file does not name the encryption type "
                                   "it was sent with, and its password for %1 cannot be "
                                   "deciphered with this installation's (%2). Nothing was "
                                   "merged.|Both installations must use the same encryption "
                                   "type.")
                        .arg(QString::fromStdString(sent.Clipped("SF_:Service")),
                             QString::fromLatin1(ours.data(), qsizetype(ours.size()))),
                    MessageIcon::Stop, MessageButtons::Ok);
    return false;
}

bool SyncReceiver::Refill() {
    if (exhausted_) {
        return false;
    }
    next_ = 0;
    const bool more = ReadBatch(view_, syncFile_, batch_, exhausted_);
    // As in the sender, only a real read error counts as failure, and it rolls back whatever this
    // run has merged so far.
    if (!more && exhausted_ && batch_.empty() && view_.LastError()) {
        readFailed_ = true;
        writes_.Abandon();
    }
    return more;
}

void SyncReceiver::Finish() {
    // Only a run with no mismatch and no read failure is committed.
    if (readFailed_ || mismatched_) {
        writes_.Abandon();
        return;
    }
    writes_.End();
}

bool SyncReceiver::Step() {
    // After a mismatch or read failure nothing more is merged, and the open transaction is rolled
    // back.
    if (mismatched_ || readFailed_) {
        writes_.Abandon();
        return false;
    }
    if (next_ >= batch_.size() && !Refill()) {
        return false;
    }
    // The single transaction begins with the first merged record. Only Finish commits it, so a
    // receive keeps all of its merges or none.
    if (!started_) {
        started_ = true;
        writes_.Begin();
    }
    const Record& sent = batch_[next_++];
    // The whole file was checked before the first merge; a verifier that differs now was
    // changed meanwhile, and nothing of the run is kept.
    const std::string verifier = sent.Clipped("SF_:User");
    if (verifier != accepted_ && !SyncVerifierAccepts(verifier, user_, password_)) {
        mismatched_ = true;
        writes_.Abandon();
        return false;
    }
    accepted_ = verifier;
    Merge(sent);
    return true;
}

void SyncReceiver::Merge(const Record& sent) {
    Record incoming = passwords_.NewRecord();
    CopyFields(sent, incoming);
    // Each merged record belongs to the receiving user, whatever the sender's user field held.
    incoming.SetText("P_:User", user_.Clipped("U_:Name"));

    Record stored = incoming;
    // The lookup is by P_:KEYNAME using incoming's fields; on success, stored holds the existing
    // record. Any answer other than Benign takes the record as new.
    if (passwords_.FetchSilently("P_:KEYNAME", stored) != CompletionLevel::Benign) {
        // New here: numbered by this installation, without the sender's stored file.
        incoming.SetNumber("P_:ID", 0);
        if (passwords_.StorePrimedRecordSilently(incoming) != CompletionLevel::Benign) {
            ShowWriteFailure(passwords_, passwords_.LastError(), kAddFailed);
            ++counts_.failed;
            return;
        }
        writes_.Written(&SyncCounts::added);
        return;
    }
    const auto stamp = [](const Record& record, const char* date, const char* time) {
        return std::pair(record.Number(date), record.Number(time));
    };
    // The (date, time) pairs are compared date first, then time. An equal or later local change
    // wins, and the sent record is skipped without being counted: local (20, 500) against sent
    // (20, 400) keeps the local one.
    if (stamp(stored, "P_:LastChangeDate", "P_:LastChangeTime") >=
        stamp(sent, "SF_:LastChangeDate", "SF_:LastChangeTime")) {
        return;
    }
    // The record keeps its own number: the sender's belongs to the other installation
    // and may be taken here by another record.
    incoming.SetNumber("P_:ID", stored.Number("P_:ID"));
    // TakeRowOf ties the update to the stored record's row.
    incoming.TakeRowOf(stored);
    if (passwords_.UpdateRecordSilently(incoming) != CompletionLevel::Benign) {
        ShowWriteFailure(passwords_, passwords_.LastError(), kUpdateFailed);
        ++counts_.failed;
        return;
    }
    writes_.Written(&SyncCounts::updated);
}

void ShowSendSummary(const SyncCounts& counts) {
    // Nothing is shown when no record was added.
    if (counts.added > 0) {
        Messages().Show(QStringLiteral("Done"),
                        QStringLiteral("Records added to the synchonization file:  ") +
                            QString::number(counts.added),
                        MessageIcon::None, MessageButtons::Ok);
    }
}

void ShowReceiveSummary(const SyncCounts& counts) {
    // The summary appears only when something was added or updated; failures were already reported
    // one by one.
    if (counts.added > 0 || counts.updated > 0) {
        Messages().Show(QStringLiteral("Done"),
                        QStringLiteral("Records added:  ") + QString::number(counts.added) +
                            QStringLiteral("||Records updated:  ") +
                            QString::number(counts.updated),
                        MessageIcon::None, MessageButtons::Ok);
    }
}

}  // namespace ql
