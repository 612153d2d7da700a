#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dictionary/file_manager.h"
#include "platform/storage/record.h"
#include "platform/storage/view.h"

namespace ql {

// A synchronisation file carries one user's password records from one installation to
// another: a data file of the SyncFile layout, encrypted as a whole with the cipher key,
// one record per Passwords record with the fields as stored (password fields enciphered).
// SF_:User does not name the user: it holds a verifier of his log-in password (his
// U_:Password as stored, an Argon2id string, or "Not Required"), so that only a user with
// the same password can merge the file, and the password itself never leaves the
// installation.

// Title and filter of the file dialogs.
inline constexpr const char* kSyncFileFilter = "Synchronization Files|*.SYN";

// The verifier a file sent by this user carries.
std::string SyncVerifierOf(const Record& user);

// True when the receiving user may merge records that carry this verifier: both have no
// password, or both have one and `password` (the receiver's, already typed or given) is
// his and also matches the verifier. Compared in constant time by the password hash.
bool SyncVerifierAccepts(std::string_view verifier, const Record& receiver,
                         std::string_view password);

// What a run did. Records count as added or updated only once they are in the file for
// good: the writes of a batch whose commit fails count as failed.
struct SyncCounts {
    int64_t added = 0;    // records written to the file (send) or added here (receive)
    int64_t updated = 0;  // receive only
    int64_t failed = 0;   // records whose write failed (told)
};

// The field cipher (EncType) the records of this installation are enciphered with, as the
// settings of the Configuration file hold it (opened when it is not); nothing (told) when it
// cannot be read.
std::optional<int32_t> InstallationCipher(FileManager& configuration);

// Opens the synchronisation file of that name through a SyncFile manager of the run's own
// (Dictionary::Separate). Sending removes an existing file and creates it anew, recording the
// sender's field cipher `encType` in it; receiving opens an existing one and never creates. A
// failure is told (naming the file) and false returned.
bool OpenSyncFileForSend(FileManager& syncFile, const std::filesystem::path& path, int32_t encType);
bool OpenSyncFileForReceive(FileManager& syncFile, const std::filesystem::path& path);

// The writes of one batch of records in one transaction, so the file is flushed once a
// batch rather than once a record; other windows wait for the file at most one batch. What
// the batch wrote reaches the run's counts when the batch is committed.
class WriteBatch {
  public:
    WriteBatch(FileManager& file, SyncCounts& counts) : file_(file), counts_(counts) {}
    ~WriteBatch() { End(); }
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // Starts a batch; when the file cannot be held, every write stands on its own.
    void Begin();
    // One record written (`SyncCounts::added` or `SyncCounts::updated`): counted at once
    // outside a batch, else when the batch is committed.
    void Written(int64_t SyncCounts::*counter);
    // Writes the batch; a failure is told and the batch's records are counted as failed.
    void End();
    bool IsOpen() const { return open_; }
    // The records the open batch holds, and how long it has been open.
    int64_t Held() const { return pending_.added + pending_.updated; }
    std::chrono::steady_clock::duration Age() const {
        return std::chrono::steady_clock::now() - began_;
    }
    // Drops every write of the batch; none of them is counted.
    void Abandon();

  private:
    FileManager& file_;
    SyncCounts& counts_;
    SyncCounts pending_;
    bool open_ = false;
    std::chrono::steady_clock::time_point began_;
};

// When a send commits what it has written: once a batch holds this many records or is this
// old. Each commit is synced to disk, so small batches make the commits most of a send's time;
// a window keeps them short enough that other windows wait for the file no longer than a
// moment, the command line (where nobody waits) commits once at the end.
struct CommitCadence {
    int64_t records;
    std::chrono::steady_clock::duration age;
};
inline constexpr CommitCadence kWindowCommits{5000, std::chrono::milliseconds(500)};
inline constexpr CommitCadence kCommandLineCommits{INT64_MAX,
                                                   std::chrono::steady_clock::duration::max()};

// Walks one user's records into the synchronisation file, oldest change first, a record
// per Step. Both files must be open. Failed inserts are told ("Disk error adding password
// record.") and the walk goes on.
class SyncSender {
  public:
    SyncSender(FileManager& passwords, FileManager& syncFile, const Record& user,
               CommitCadence commits);

    // The number of records to send; -1 (told) when the records cannot be read.
    int64_t Total();
    // Sends the next record; false when there is none left.
    bool Step();
    // Writes what is still held back; called before the file is closed (also when the walk
    // was cancelled).
    void Finish();
    const SyncCounts& Counts() const { return counts_; }
    // Whether the records could not all be read (told): the file then holds only some of
    // them and is not to be kept (DiscardSyncFile).
    bool ReadFailed() const { return readFailed_; }

  private:
    bool Refill();

    FileManager& passwords_;
    FileManager& syncFile_;
    std::string verifier_;
    CommitCadence commits_;
    View view_;
    std::vector<Record> batch_;
    size_t next_ = 0;
    bool exhausted_ = false;
    bool readFailed_ = false;
    SyncCounts counts_;
    WriteBatch writes_;
};

// Closes a synchronisation file whose send did not read every record and removes it, so that
// no half file is taken for the user's records.
void DiscardSyncFile(FileManager& syncFile);

// Merges a synchronisation file into the receiving user's records, a file record per Step,
// in the file's service order. A record missing here is added (numbered anew); a record
// found by the user's name and service (any case) is replaced when the file's change stamp
// (date, then time) is later, else left alone. Password fields are taken as they are, so the
// file must come from an installation under the same field cipher.
class SyncReceiver {
  public:
    // `password`: the receiver's log-in password (blank for a user without one); kept
    // only for the run and wiped when the receiver ends. `encType`: the field cipher of the
    // receiving installation.
    SyncReceiver(FileManager& passwords, FileManager& syncFile, const Record& user,
                 std::string password, int32_t encType);
    ~SyncReceiver();
    SyncReceiver(const SyncReceiver&) = delete;
    SyncReceiver& operator=(const SyncReceiver&) = delete;

    // The number of records to merge. The whole file is read through first, so a file that
    // is damaged (told), was sent under another field cipher ("Encryption mismatch" told,
    // naming both) or carries a verifier that does not accept the receiver ("Password
    // mismatch" told) gives -1 before anything is merged. A file that does not record its
    // cipher (of an older version) is merged only when every password in it deciphers to text
    // under the receiver's cipher ("Encryption mismatch" told otherwise).
    int64_t Total();
    // Merges the next record; false when there is none left or the file could not be read.
    // Every merge of the run is one transaction, which Finish commits; a run whose file
    // fails to read half-way merges nothing.
    bool Step();
    void Finish();
    bool Mismatched() const { return mismatched_; }
    bool ReadFailed() const { return readFailed_; }
    const SyncCounts& Counts() const { return counts_; }

  private:
    bool Refill();
    // Whether the file was sent under the receiver's cipher; false (told) when not.
    bool CheckSenderCipher();
    // Reads every record and checks its verifier (and its password, when the file does not
    // name its cipher); false (told) when one fails.
    bool CheckWholeFile();
    // Whether the record's password deciphers to text under the receiver's cipher; false
    // (told) when not.
    bool PasswordDeciphersHere(const Record& sent);
    void Merge(const Record& sent);

    FileManager& passwords_;
    FileManager& syncFile_;
    Record user_;
    std::string password_;
    int32_t encType_;
    std::string accepted_;  // the last verifier found to accept the receiver
    View view_;
    std::vector<Record> batch_;
    size_t next_ = 0;
    bool exhausted_ = false;
    bool mismatched_ = false;
    bool readFailed_ = false;
    bool started_ = false;
    bool checkPasswords_ = false;  // the file does not name its cipher
    SyncCounts counts_;
    WriteBatch writes_;
};

// The summaries shown at the end of a run (nothing when nothing was written).
void ShowSendSummary(const SyncCounts& counts);
void ShowReceiveSummary(const SyncCounts& counts);

}  // namespace ql
