// Field cipher throughput: every record read or stored costs one CipherManager call over its
// two 128-byte password fields, with a fresh library context each time.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "bench_data_folder.h"
#include "core/cipher/cipher_key.h"
#include "core/cipher/cipher_manager.h"
#include "core/cipher/encryption_conversion.h"
#include "core/cipher/password_cipher.h"
#include "core/dictionary/dictionary.h"
#include "platform/cipherlib/cipher_lib.h"
#include "platform/runtime/scripted_message_service.h"

namespace ql {
namespace {

constexpr int kRecords = 100000;

// Both fields start as all spaces, and their first 12 bytes are then set to 'a' through 'l' ('a' +
// 11 is 'l'), so each record ciphers the same short password padded with spaces.
PasswordFields Sample() {
    PasswordFields fields;
    fields.password.fill(' ');
    fields.confirmPassword.fill(' ');
    for (int i = 0; i < 12; ++i) {
        fields.password[i] = fields.confirmPassword[i] = static_cast<uint8_t>('a' + i);
    }
    return fields;
}

// Enciphers (direction 1) or deciphers 100,000 records, each one CipherManager call.
void CryptRecords(benchmark::State& state, bool direction) {
    // The method number comes from the benchmark's argument; DenseRange(0, 6) gives one run for
    // each number 0 through 6, and CipherMethodName names it in the label.
    const int32_t method = static_cast<int32_t>(state.range(0));
    const std::string key = PrepareCipherKey();
    PasswordFields record = Sample();
    CipherManager cipher;
    // The manager is keyed once, before the timed loop, and both fields of the one record are
    // registered with it, so all 100,000 Crypt calls work over the same two registered fields.
    cipher.Init(key, method, kCipherDefaultMode);
    cipher.AddField(record.password, true);
    cipher.AddField(record.confirmPassword, true);
    for (auto _ : state) {
        for (int i = 0; i < kRecords; ++i) {
            // A nonzero result from Crypt ends the run, reporting the manager's own failure
            // message.
            if (cipher.Crypt(direction, true) != 0) {
                state.SkipWithError(cipher.FailureMessage().c_str());
                return;
            }
        }
        benchmark::DoNotOptimize(record);
    }
    // Items processed are iterations times 100,000; with Iterations(1) the reported rate is
    // records per second.
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetLabel(std::string(CipherMethodName(method)));
}

void BM_EncipherRecords(benchmark::State& state) {
    CryptRecords(state, true);
}
void BM_DecipherRecords(benchmark::State& state) {
    CryptRecords(state, false);
}
BENCHMARK(BM_EncipherRecords)->DenseRange(0, 6)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecipherRecords)->DenseRange(0, 6)->Iterations(1)->Unit(benchmark::kMillisecond);

// The cold path: a process where nothing holds a start of the library (a report, a command
// line) deciphers each password through DecryptPassword, which starts and stops the library
// around it. Beside it the warm path of BM_DecipherRecords over the same records, one manager
// keyed once; `schedules` counts the strengthened Blowfish schedules the cold run worked out.
void BM_DecipherPasswordsCold(benchmark::State& state) {
    constexpr int kColdRecords = 10000;
    const int32_t method = static_cast<int32_t>(state.range(0));
    const std::string key = PrepareCipherKey();
    PasswordFields stored = Sample();
    // The password is enciphered once, outside the timing, so the loop only measures deciphering.
    EncryptPassword(key, method, stored.password, stored.confirmPassword);
    // The library must have no active start here; otherwise each DecryptPassword would not pay for
    // starting and stopping it, and the cold figure would not be cold.
    if (cph::ActiveStarts() != 0) {
        state.SkipWithError("something holds a start of the library");
        return;
    }
    // Only the difference from this reading counts, so schedules worked out before the loop do not
    // enter the result.
    const int64_t schedulesBefore = cph::StrengthenedSchedulesWorkedOut();
    double ours = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < kColdRecords; ++i) {
            // Each record deciphers a fresh copy of the stored cipher text, so every call sees the
            // same input.
            PasswordFields fields = stored;
            if (!DecryptPassword(key, method, fields.password, fields.confirmPassword)
                     .Succeeded()) {
                state.SkipWithError("a password cannot be deciphered");
                return;
            }
            benchmark::DoNotOptimize(fields);
        }
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    const int64_t schedules = cph::StrengthenedSchedulesWorkedOut() - schedulesBefore;

    // The warm reference is timed once, outside the benchmark loop, with a manager keyed a single
    // time over a local copy of the fields.
    PasswordFields fields = stored;
    CipherManager warm;
    warm.Init(key, method, kCipherDefaultMode);
    warm.AddField(fields.password, true);
    warm.AddField(fields.confirmPassword, true);
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < kColdRecords; ++i) {
        // The stored cipher text is copied back into the registered fields before every call;
        // otherwise each Crypt would decipher the previous call's output rather than the stored
        // record.
        std::copy(stored.password.begin(), stored.password.end(), fields.password.begin());
        std::copy(stored.confirmPassword.begin(), stored.confirmPassword.end(),
                  fields.confirmPassword.begin());
        if (warm.Crypt(false, true) != 0) {
            state.SkipWithError(warm.FailureMessage().c_str());
            return;
        }
        benchmark::DoNotOptimize(fields);
    }
    const double reference =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The cold time is averaged per iteration and set against the single warm pass; for example,
    // 2.0 s cold against 0.05 s warm gives a ratio of 40.
    const double perRun = ours / static_cast<double>(state.iterations());
    state.counters["ours_ms"] = perRun * 1000;
    state.counters["warm_ms"] = reference * 1000;
    state.counters["ratio"] = perRun / reference;
    state.counters["schedules"] = static_cast<double>(schedules);
    state.SetItemsProcessed(state.iterations() * kColdRecords);
    state.SetLabel(std::string(CipherMethodName(method)));
}
BENCHMARK(BM_DecipherPasswordsCold)->DenseRange(0, 6)->Iterations(1)->Unit(benchmark::kMillisecond);

// The conversion core over 100,000 records between two algorithms.
void BM_ConvertRecords(benchmark::State& state) {
    const auto from = static_cast<int32_t>(state.range(0));
    const auto to = static_cast<int32_t>(state.range(1));
    const std::string key = PrepareCipherKey();
    PasswordFields sample = Sample();
    // The sample is enciphered with the source algorithm, and all 100,000 records are copies of
    // it.
    EncryptPassword(key, from, sample.password, sample.confirmPassword);
    const std::vector<PasswordFields> records(kRecords, sample);
    for (auto _ : state) {
        FieldConversion conversion = ConvertPasswordFields(key, from, to, records);
        // Any level other than 0 counts as failure, and the conversion's message is reported.
        if (conversion.level != 0) {
            state.SkipWithError(conversion.message.c_str());
            return;
        }
        benchmark::DoNotOptimize(conversion.records.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
// Each pair is (from, to) method numbers; the run's time covers converting all 100,000 records
// once.
BENCHMARK(BM_ConvertRecords)
    ->Args({1, 5})
    ->Args({5, 1})
    ->Args({3, 6})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The bare reference for a change of algorithm: the same file opened through the SQLCipher C
// API, every record's two fields deciphered and enciphered by Crypto++ (through the thin
// library over it) keyed once per algorithm, and written back by a two-column update, in one
// transaction. Returns the seconds it took, or a negative number when something failed.
double ReferenceConversion(const std::filesystem::path& file, const std::string& key, int32_t from,
                           int32_t to) {
    const auto started = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    // A file that cannot be opened returns -1 before the library is started.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        return -1;
    }
    sqlite3_key(db, key.data(), static_cast<int>(key.size()));
    // BEGIN IMMEDIATE takes the write lock at once, so every update below falls in the one
    // transaction that COMMIT ends.
    sqlite3_exec(db, "PRAGMA cipher_page_size = 4096; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    cph::InitLib();
    // One keyed context per algorithm, as CipherManager would key it (key cut to the
    // algorithm's longest, the fixed vector, Blowfish's strengthened schedule).
    const auto keyed = [&key](cph::Context& context, int32_t method) {
        if (method == kCipherNone) {
            return true;
        }
        const int32_t mode = method == cph::kRc4 ? cph::kModeStream : cph::kModeCfb;
        cph::AlgoModeInfo info;
        cph::GetAlgoModeInfo(method, mode, info);
        const cph::BlowfishExtension extension{method == cph::kBlowfish ? 1 : 0,
                                               method == cph::kBlowfish ? 10 : 0};
        const std::string fitted = key.substr(0, static_cast<size_t>(info.maxKeySize));
        const std::string iv = "7305194862730519486273051948627305194862730519486273051948627305";
        // The IV passed is the first maxIvSize bytes of the fixed text.
        return cph::InitECEx(context, method, mode, extension) == cph::kOk &&
               cph::GetCC(context, fitted.data(), fitted.size()) == cph::kOk &&
               cph::SetIV(context, iv.data(), static_cast<size_t>(info.maxIvSize)) == cph::kOk;
    };
    cph::Context oldContext, newContext;
    // If keying the old context fails, the new one is not keyed; ok stays false, the loop never
    // runs, COMMIT is skipped and the result is -1.
    bool ok = keyed(oldContext, from) && keyed(newContext, to);
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* write = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid, PASSWORD, CONFIRMPASSWORD FROM Pwd", -1, &read, nullptr);
    sqlite3_prepare_v2(db, "UPDATE Pwd SET PASSWORD = ?, CONFIRMPASSWORD = ? WHERE rowid = ?", -1,
                       &write, nullptr);
    std::array<uint8_t, kCipherFieldSize> fields[2];
    while (ok && sqlite3_step(read) == SQLITE_ROW) {
        for (int f = 0; f < 2; ++f) {
            // Each field is filled with spaces and then gets at most kCipherFieldSize bytes of the
            // stored blob, so a shorter blob keeps trailing spaces and a longer one is cut.
            fields[f].fill(' ');
            const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(read, f + 1));
            std::copy_n(bytes, std::min<int>(sqlite3_column_bytes(read, f + 1), kCipherFieldSize),
                        fields[f].begin());
            // Deciphering is skipped when the source is kCipherNone, and enciphering when the
            // target is, so the fields are then written as they are.
            if (from != kCipherNone) {
                ok = ok && cph::DecryptBuf(oldContext, fields[f].data(), kCipherFieldSize) == 0;
            }
            if (to != kCipherNone) {
                ok = ok && cph::EncryptBuf(newContext, fields[f].data(), kCipherFieldSize) == 0;
            }
            // SQLITE_STATIC is enough because the buffers live until after the update's step.
            sqlite3_bind_blob(write, f + 1, fields[f].data(), kCipherFieldSize, SQLITE_STATIC);
        }
        sqlite3_bind_int64(write, 3, sqlite3_column_int64(read, 0));
        ok = ok && sqlite3_step(write) == SQLITE_DONE;
        // Resetting keeps the bindings' statement reusable for the next row.
        sqlite3_reset(write);
    }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    // COMMIT runs only if every record succeeded; otherwise the database is closed with the
    // transaction open, and SQLite rolls it back.
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    // The library stop pairs with the InitLib above and runs on every path that got past opening
    // the file.
    cph::KillLib();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return ok ? seconds : -1;
}

// A whole change of algorithm over a real encrypted data file of 100,000 records: read in
// batches, each record deciphered, enciphered and written back, EncType stored, one commit;
// beside it the bare reference on a copy of the same file.
void BM_ConvertFile(benchmark::State& state) {
    const auto from = static_cast<int32_t>(state.range(0));
    const auto to = static_cast<int32_t>(state.range(1));
    // Messages are scripted and the clock is fake, so the setup and the conversion run without a
    // person or the real time.
    ScriptedMessageService messages;
    ScopedMessageService useMessages(messages);
    FakeClock clock(80000, 100);
    bench::BenchFiles files(clock);
    // Password records are stored only for users who exist.
    if (!files.AddUser("alice") || !files.AddUser("bob")) {
        state.SkipWithError("the users cannot be stored");
        return;
    }
    const std::string& key = files.settings().cipherKey;
    FileManager& passwords = files.Passwords();
    SettingsStore& store = files.store();

    PasswordFields sample = Sample();
    EncryptPassword(key, from, sample.password, sample.confirmPassword);
    const auto text = [](const std::array<uint8_t, kCipherFieldSize>& field) {
        return std::string_view(reinterpret_cast<const char*>(field.data()), field.size());
    };
    // The 100,000 stores lie between one Begin and one Commit, making a single transaction.
    passwords.file().Begin();
    Record record = passwords.NewRecord();
    for (int i = 0; i < kRecords; ++i) {
        record.Clear();
        // Even numbers go to alice and odd ones to bob, 50,000 records each.
        record.SetText("P_:User", i % 2 == 0 ? "alice" : "bob");
        record.SetText("P_:Service", "service " + std::to_string(i));
        // URLs repeat every 5,000 records; record 12345, for example, gets host2345.
        record.SetText("P_:URL", "https://host" + std::to_string(i % 5000) + ".example/login");
        record.SetText("P_:Name", "someone@example.org");
        record.SetText("P_:Notes", "a note of some length on record " + std::to_string(i));
        // The enciphered bytes are stored as text through a view over their raw 128 bytes.
        record.SetText("P_:Password", text(sample.password));
        record.SetText("P_:ConfirmPassword", text(sample.confirmPassword));
        // Any completion other than Benign stops the run.
        if (passwords.StorePrimedRecordSilently(record) != CompletionLevel::Benign) {
            state.SkipWithError("a record cannot be stored");
            return;
        }
    }
    // EncType is stored as the source method, matching the records just enciphered with it, before
    // the commit.
    store.PutConfigNumber(from, "EncType");
    if (!passwords.file().Commit()) {
        state.SkipWithError("the records cannot be stored");
        return;
    }
    // The copy is taken after the commit and before any conversion, so the reference converts the
    // same file from the same algorithm.
    const std::filesystem::path copy = files.Path("REFERENCE.TPS");
    std::filesystem::copy_file(files.Path("QL_DATA.TPS"), copy);

    double ours = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        EncryptionConversion conversion(passwords, store, key, from, to);
        if (!conversion.Begin()) {
            state.SkipWithError("the conversion cannot begin");
            return;
        }
        // Next is called until it stops returning Continue; Finish must succeed, and exactly
        // 100,000 records must be converted.
        while (conversion.Next() == RecordProcessor::Step::Continue) {
        }
        if (!conversion.Finish() || conversion.Converted() != kRecords) {
            state.SkipWithError("the conversion failed");
            return;
        }
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    // The reference is timed once, after the loop, on the copy.
    const double reference = ReferenceConversion(copy, key, from, to);
    if (reference < 0) {
        state.SkipWithError("the reference conversion failed");
        return;
    }
    state.counters["ours_ms"] = ours * 1000 / static_cast<double>(state.iterations());
    state.counters["reference_ms"] = reference * 1000;
    // Our time per iteration is divided by the reference's; for example, 3.0 s against 1.5 s gives
    // 2.
    state.counters["ratio"] = ours / static_cast<double>(state.iterations()) / reference;
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetLabel(std::string(CipherMethodName(from)) + " -> " +
                   std::string(CipherMethodName(to)));
}
// With Iterations(1), the file is converted once per pair, and each pair builds its own set of
// files.
BENCHMARK(BM_ConvertFile)
    ->Args({1, 5})
    ->Args({5, 1})
    ->Args({3, 6})
    ->Args({6, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ql
