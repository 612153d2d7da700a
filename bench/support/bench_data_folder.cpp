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

bool AddUser(Dictionary& dictionary) {
    FileManager& users = dictionary.Access(DataFileId::Users);
    Record user = users.NewRecord();
    users.ClearAndPrime(user);
    user.SetText("U_:Name", "alice");
    SetNoPassword(user);
    return users.EnsureFileOpen() == CompletionLevel::Benign &&
           users.StorePrimedRecordSilently(user) == CompletionLevel::Benign;
}

bool AddPasswords(Dictionary& dictionary, const std::string& cipherKey, int records) {
    FileManager& passwords = dictionary.Access(DataFileId::Passwords);
    if (passwords.EnsureFileOpen() != CompletionLevel::Benign) {
        return false;
    }
    // One enciphered password serves every record: no start-up reads it.
    PasswordFields fields;
    std::string plain = "bench-password";
    plain.resize(kCipherFieldSize, ' ');
    std::copy(plain.begin(), plain.end(), fields.password.begin());
    fields.confirmPassword = fields.password;
    if (!EncryptPassword(cipherKey, cph::kBlowfish, fields.password, fields.confirmPassword)
             .Succeeded()) {
        return false;
    }
    const std::string password(fields.password.begin(), fields.password.end());
    const std::string confirm(fields.confirmPassword.begin(), fields.confirmPassword.end());
    std::mt19937 random(42);
    DataFile& file = passwords.file();
    Record record = passwords.NewRecord();
    constexpr int kPerTransaction = 50000;
    const int watchEvery = std::max(1, records / kWatchedRecords);
    for (int i = 0; i < records; ++i) {
        if (i % kPerTransaction == 0 && !file.Begin()) {
            return false;
        }
        passwords.ClearAndPrime(record);
        record.SetText("P_:User", "alice");
        record.SetText("P_:Service",
                       "Service " + std::to_string(random() % 1000000) + "-" + std::to_string(i));
        record.SetText("P_:URL",
                       "https://host" + std::to_string(random() % 5000) + ".example/login");
        record.SetText("P_:Name", "user" + std::to_string(random() % 100000));
        record.SetText("P_:Password", password);
        record.SetText("P_:ConfirmPassword", confirm);
        record.SetNumber("P_:LastChangeDate", 70000 + random() % 10000);
        record.SetNumber("P_:LastChangeTime", 1 + random() % 8640000);
        record.SetNumber("P_:ExpiryDate", random() % 4 == 0 ? 0 : 75000 + random() % 10000);
        if (i % watchEvery == 0) {
            record.SetNumber("P_:Monitor", 1);
            record.SetText("P_:WindowTitleToLocate", "Bench target " + std::to_string(i));
        }
        if (!file.Add(record)) {
            return false;
        }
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

bool MakeFolder(const std::filesystem::path& folder, int records) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        return false;
    }
    std::fprintf(stderr, "Making %s (once; it is reused)\n", folder.c_str());
    ScriptedMessageService messages;
    ScopedMessageService useMessages(messages);
    ErrorManager errors;
    errors.Initialize();
    SystemClock clock;
    DataFileSettings settings;
    settings.folder = folder;
    settings.cipherKey = PrepareCipherKey();
    Dictionary dictionary;
    dictionary.Initialize(errors, settings, clock);
    SettingsStore store(dictionary.Access(DataFileId::Configuration));
    Settings loaded;
    if (!LoadSettings(store, loaded)) {
        return false;
    }
    store.PutConfigNumber(cph::kBlowfish, "EncType");
    const bool made = AddUser(dictionary) && AddPasswords(dictionary, settings.cipherKey, records);
    dictionary.Shutdown();
    if (!made) {
        return false;
    }
    std::ofstream(folder / kCompleteMark) << records << '\n';
    return true;
}

}  // namespace

std::filesystem::path BenchDataRoot() {
    const char* root = std::getenv("QL_BENCH_DATA");
    return root != nullptr && *root != '\0' ? std::filesystem::path(root)
                                            : std::filesystem::path("/tmp/ql-bench-data");
}

std::filesystem::path BenchDataFolder(int records) {
    const std::filesystem::path folder = BenchDataRoot() / (std::to_string(records) + "-records");
    if (std::filesystem::exists(folder / kCompleteMark) || MakeFolder(folder, records)) {
        return folder;
    }
    return {};
}

std::string MachineLoad() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace ql::bench
