// A synchronisation file as it arrives from someone else's installation, received by a user
// with a password. The file keeps the program's own table (its key and structure are checked
// when it opens); what arrives is what its rows hold: in every column a value of any kind
// (text, number, real, bytes) for a verifier that accepts the receiver, or one that does not.
// Whatever the rows hold, a run that refuses the file merges nothing, and a run that takes
// it adds exactly the records it counts. The password derivations run at the fuzzing
// build's own cost, so a run that gets past the verifier stays fast.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cipher/cipher_manager.h"
#include "core/dictionary/dictionary.h"
#include "core/dictionary/dictionary_schemas.h"
#include "core/login/user_password.h"
#include "exchange/sync_file.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/scripted_message_service.h"
#include "platform/storage/schema.h"
#include "platform/storage/sql_statement.h"

namespace {

using namespace ql;

constexpr const char* kPassword = "secret";
constexpr int kSeeded = 2;
// The field cipher of both installations: the file's own record of it lets every run through
// to its rows.
constexpr int32_t kFieldCipher = kCipherNone;

// The receiver's data folder and the file that arrives, opened once: opening an encrypted
// file derives its key, which would cost more than the run itself.
class Rig {
  public:
    Rig() : clock_(80000, 100) {
        DataFileSettings settings;
        settings.folder = folder_.path().toStdString();
        settings.cipherKey = std::string(64, '7');
        settings.syncFile = settings.folder / "fuzz.syn";
        errors_.Initialize();
        dictionary_.Initialize(errors_, settings, clock_);
        // The receiver is a stored user: password records are kept only for one.
        FileManager& users = dictionary_.Access(DataFileId::Users);
        if (dictionary_.Relate(DataFileId::Passwords).OpenWithRelated() !=
            CompletionLevel::Benign) {
            std::abort();
        }
        users.ClearAndPrime(receiver_);
        receiver_.SetText("U_:Name", "receiver");
        if (!SetUserPassword(receiver_, kPassword) ||
            users.StorePrimedRecordSilently(receiver_) != CompletionLevel::Benign ||
            !OpenSyncFileForSend(syncFile(), settings.syncFile, kFieldCipher)) {
            std::abort();
        }
        // Scratch files: a run need not wait for the disk.
        Run(passwords(), "PRAGMA synchronous = OFF");
        Run(syncFile(), "PRAGMA synchronous = OFF");
    }

    FileManager& passwords() { return dictionary_.Access(DataFileId::Passwords); }
    FileManager& syncFile() { return dictionary_.Access(DataFileId::SyncFile); }
    const Record& receiver() const { return receiver_; }

    // The receiver's records before each run: two that a file's record may match.
    void Reset() {
        Run(passwords(), "DELETE FROM " + QuoteIdentifier(PasswordsSchema().table));
        Run(syncFile(), "DELETE FROM " + QuoteIdentifier(SyncFileSchema().table));
        for (const char* service : {"Mail", "Bank"}) {
            Record record = passwords().NewRecord();
            passwords().ClearAndPrime(record);
            record.SetText("P_:User", "receiver");
            record.SetText("P_:Service", service);
            record.SetText("P_:Name", "alice");
            record.SetNumber("P_:LastChangeDate", 80000);
            if (passwords().StorePrimedRecordSilently(record) != CompletionLevel::Benign) {
                std::abort();
            }
        }
    }

    int64_t StoredRecords() {
        int64_t count = -1;
        passwords().file().Count(count);
        return count;
    }

  private:
    static void Run(FileManager& file, const std::string& sql) {
        if (sqlite3_exec(file.file().database()->handle(), sql.c_str(), nullptr, nullptr,
                         nullptr) != SQLITE_OK) {
            std::abort();
        }
    }

    QTemporaryDir folder_;
    FakeClock clock_;
    ErrorManager errors_;
    Dictionary dictionary_;
    Record receiver_{UsersSchema()};
};

// One column's value, of whichever kind the input chooses; some are the receiver's own, so
// that records meet his (the same service and name, a stamp before or after his).
void BindAny(FuzzedDataProvider& input, sqlite3_stmt* statement, int index) {
    static constexpr const char* kTexts[] = {"Mail", "mail", "Bank", "alice", "ALICE"};
    static constexpr int64_t kNumbers[] = {0, 100, 79999, 80000, 80001};
    switch (input.ConsumeIntegralInRange(0, 5)) {
        case 4:
            sqlite3_bind_text(statement, index, input.PickValueInArray(kTexts), -1, SQLITE_STATIC);
            break;
        case 5:
            sqlite3_bind_int64(statement, index, input.PickValueInArray(kNumbers));
            break;
        case 0:
            sqlite3_bind_int64(statement, index, input.ConsumeIntegral<int64_t>());
            break;
        case 1:
            sqlite3_bind_double(statement, index, input.ConsumeFloatingPoint<double>());
            break;
        case 2: {
            const std::vector<uint8_t> bytes =
                input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 300));
            sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const std::string text = input.ConsumeRandomLengthString(300);
            sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                SQLITE_UTF8);
            break;
        }
    }
}

// The file's rows, written the way another program would: past the record layer.
void WriteRows(FuzzedDataProvider& input, FileManager& syncFile, const std::string& verifier) {
    const TableSchema& schema = SyncFileSchema();
    std::string columns;
    std::string values;
    std::vector<size_t> fields;
    for (size_t field = 0; field < schema.fields.size(); ++field) {
        if (schema.fields[field].type == FieldType::Blob) {
            continue;
        }
        columns += (fields.empty() ? "" : ", ") + QuoteIdentifier(schema.ColumnName(field));
        values += fields.empty() ? "?" : ", ?";
        fields.push_back(field);
    }
    const std::string sql = "INSERT INTO " + QuoteIdentifier(schema.table) + " (" + columns +
                            ") VALUES (" + values + ")";
    sqlite3* db = syncFile.file().database()->handle();
    const auto user = static_cast<size_t>(schema.FieldIndex("SF_:User"));
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        std::abort();
    }
    for (int row = input.ConsumeIntegralInRange(0, 6); row > 0; --row) {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        for (size_t i = 0; i < fields.size(); ++i) {
            const int index = static_cast<int>(i) + 1;
            if (fields[i] == user && input.ConsumeBool()) {
                sqlite3_bind_text64(statement, index, verifier.data(), verifier.size(),
                                    SQLITE_TRANSIENT, SQLITE_UTF8);
            } else {
                BindAny(input, statement, index);
            }
        }
        // A row the file's own key refuses (a repeated service and name) is not in the file.
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig rig;
    static const std::string verifier = SyncVerifierOf(rig.receiver());
    FuzzedDataProvider input(data, size);
    rig.Reset();
    WriteRows(input, rig.syncFile(), verifier);

    ScriptedMessageService messages;
    ScopedMessageService shown(messages);
    SyncReceiver receiver(rig.passwords(), rig.syncFile(), rig.receiver(), kPassword, kFieldCipher);
    if (receiver.Total() >= 0) {
        while (receiver.Step()) {
        }
    }
    receiver.Finish();
    const int64_t stored = rig.StoredRecords();
    const bool refused = receiver.Mismatched() || receiver.ReadFailed();
    if (stored != kSeeded + (refused ? 0 : receiver.Counts().added)) {
        std::abort();
    }
    return 0;
}
