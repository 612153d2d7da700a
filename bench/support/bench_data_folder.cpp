/*
 * Makes and reuses the benchmarks' data folders. BenchFiles opens a folder's data files through
 * the dictionary with the program's cipher key, loads and stores the settings, and can add a user
 * or encipher a password. MakeFolder builds a folder from scratch through it: it adds one user,
 * then AddPasswords fills the Passwords file in batched transactions. The completion mark is
 * written only after BenchFiles has shut the dictionary down. BenchDataFolder reuses any folder
 * holding that mark and makes the rest.
 */
#include "bench_data_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "core/cipher/cipher_key.h"
#include "core/cipher/password_cipher.h"
#include "core/dictionary/dictionary.h"
#include "core/login/user_password.h"
#include "core/settings/settings_store.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/scripted_message_service.h"

namespace ql::bench {
namespace {

// Written last: a folder without it was left half made.
constexpr const char* kCompleteMark = "bench-folder-complete";
// Every folder holds the same number of watched records, however many records it holds: what
// the programs do for each watched record (keep it in the send queue) is not what the sizes
// measure.
constexpr int kWatchedRecords = 10;

// Fills the Passwords file with `records` generated records, kPerTransaction to a transaction;
// false as soon as a Begin, Add or Commit fails.
bool AddPasswords(BenchFiles& files, int records) {
    // One enciphered password serves every record: no start-up reads it.
    const std::string password = files.Enciphered("bench-password");
    // A fixed seed gives every making of a folder of one size the same field values.
    std::mt19937 random(42);
    FileManager& passwords = files.Passwords();
    DataFile& file = passwords.file();
    Record record = passwords.NewRecord();
    constexpr int kPerTransaction = 50000;
    // For 1,000 records watchEvery is 100, so records 0, 100, ..., 900 are watched; below ten
    // records it is 1 and every record is watched.
    const int watchEvery = std::max(1, records / kWatchedRecords);
    for (int i = 0; i < records; ++i) {
        // A transaction opens at each multiple of kPerTransaction: for 120,000 records, at 0,
        // 50,000 and 100,000.
        if (i % kPerTransaction == 0 && !file.Begin()) {
            return false;
        }
        // The one Record is reused for every row, so it is cleared and primed before each fill.
        passwords.ClearAndPrime(record);
        record.SetText("P_:User", "alice");
        record.SetText("P_:Service",
                       "Service " + std::to_string(random() % 1000000) + "-" + std::to_string(i));
        record.SetText("P_:URL",
                       "https://host" + std::to_string(random() % 5000) + ".example/login");
        record.SetText("P_:Name", "user" + std::to_string(random() % 100000));
        record.SetText("P_:Password", password);
        record.SetText("P_:ConfirmPassword", password);
        record.SetNumber("P_:LastChangeDate", 70000 + random() % 10000);
        record.SetNumber("P_:LastChangeTime", 1 + random() % 8640000);
        // About one record in four gets 0; the second random() is drawn only for the others.
        record.SetNumber("P_:ExpiryDate", random() % 4 == 0 ? 0 : 75000 + random() % 10000);
        if (i % watchEvery == 0) {
            record.SetNumber("P_:Monitor", 1);
            record.SetText("P_:WindowTitleToLocate", "Bench target " + std::to_string(i));
        }
        if (!file.Add(record)) {
            return false;
        }
        // Commits close each full batch and the last partial one: for 120,000 records, after
        // 50,000, 100,000 and 120,000. The progress line is rewritten in place by returning to its
        // start.
        if ((i + 1) % kPerTransaction == 0 || i + 1 == records) {
            if (!file.Commit()) {
                return false;
            }
            std::fprintf(stderr, "\r  %d of %d records", i + 1, records);
        }
    }
    std::fprintf(stderr, "\n");
    return true;
}

// Makes `folder` anew for `records` records. On any failure it returns false and the folder has no
// completion mark, so the next BenchDataFolder call makes it again.
bool MakeFolder(const std::filesystem::path& folder, int records) {
    std::error_code ec;
    // Clears whatever a half-made folder left; ec is reused, so only the creation's error is
    // checked.
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        return false;
    }
    std::fprintf(stderr, "Making %s (once; it is reused)\n", folder.c_str());
    ScriptedMessageService messages;
    // BenchFiles needs a message service in place before it is made.
    ScopedMessageService useMessages(messages);
    SystemClock clock;
    {
        // The enclosing block ends BenchFiles, shutting the dictionary down, before the mark is
        // written.
        BenchFiles files(clock, folder);
        if (!files.AddUser("alice") || !AddPasswords(files, records)) {
            return false;
        }
    }
    // The mark holds the record count; BenchDataFolder checks only that the mark exists.
    std::ofstream(folder / kCompleteMark) << records << '\n';
    return true;
}

}  // namespace

// The settings fields are filled before the dictionary is initialised with them, and the store is
// made only afterwards, from the Configuration file; every failure here aborts.
BenchFiles::BenchFiles(const Clock& clock, std::filesystem::path folder) {
    if (folder.empty()) {
        // An empty folder means a temporary directory, declared before the dictionary so that it
        // is removed only after the dictionary is destroyed.
        temporary_ = std::make_unique<QTemporaryDir>();
        if (!temporary_->isValid()) {
            std::abort();
        }
        folder = temporary_->path().toStdString();
    }
    settings_.folder = folder;
    settings_.cipherKey = PrepareCipherKey();
    settings_.syncFile = folder / "quillock.syn";
    settings_.seefFile = folder / "SEEF";
    errors_.Initialize();
    dictionary_.Initialize(errors_, settings_, clock);
    store_ = std::make_unique<SettingsStore>(dictionary_.Access(DataFileId::Configuration));
    Settings loaded;
    if (!LoadSettings(*store_, loaded)) {
        std::abort();
    }
    // Set after the settings have loaded, so the stored cipher type is Blowfish.
    store_->PutConfigNumber(cph::kBlowfish, "EncType");
    if (dictionary_.Access(DataFileId::Users).EnsureFileOpen() != CompletionLevel::Benign ||
        Passwords().EnsureFileOpen() != CompletionLevel::Benign) {
        std::abort();
    }
}

BenchFiles::~BenchFiles() {
    // Runs before any member is destroyed; temporary_ goes last of them.
    dictionary_.Shutdown();
}

bool BenchFiles::AddUser(const std::string& name, const char* password) {
    FileManager& users = dictionary_.Access(DataFileId::Users);
    Record user = users.NewRecord();
    users.ClearAndPrime(user);
    user.SetText("U_:Name", name);
    if (password != nullptr) {
        if (!SetUserPassword(user, password)) {
            return false;
        }
    } else {
        SetNoPassword(user);
    }
    return users.StorePrimedRecordSilently(user) == CompletionLevel::Benign;
}

std::string BenchFiles::Enciphered(const std::string& plain) const {
    PasswordFields fields;
    std::string padded = plain;
    // Pads with spaces, or truncates, to the cipher field size before enciphering.
    padded.resize(kCipherFieldSize, ' ');
    std::copy(padded.begin(), padded.end(), fields.password.begin());
    // Both fields are handed to EncryptPassword; the result is read back from the password field
    // alone.
    fields.confirmPassword = fields.password;
    if (!EncryptPassword(settings_.cipherKey, cph::kBlowfish, fields.password,
                         fields.confirmPassword)
             .Succeeded()) {
        std::abort();
    }
    return std::string(fields.password.begin(), fields.password.end());
}

std::filesystem::path BenchDataRoot() {
    const char* root = std::getenv("QL_BENCH_DATA");
    // An empty QL_BENCH_DATA counts as unset.
    return root != nullptr && *root != '\0' ? std::filesystem::path(root)
                                            : std::filesystem::path("/tmp/ql-bench-data");
}

std::filesystem::path BenchDataFolder(int records) {
    // For example, 1000 records gives <root>/1000-records.
    const std::filesystem::path folder = BenchDataRoot() / (std::to_string(records) + "-records");
    if (std::filesystem::exists(folder / kCompleteMark) || MakeFolder(folder, records)) {
        return folder;
    }
    return {};
}

// When the file cannot be read, the three parts stay empty and the result is two spaces.
std::string MachineLoad() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace ql::bench
