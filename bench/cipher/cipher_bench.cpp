// Field cipher throughput: every record read or stored costs one CipherManager call over its
// two 128-byte password fields, with a fresh library context each time.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <vector>

#include "core/cipher/cipher_key.h"
#include "core/cipher/cipher_manager.h"
#include "core/cipher/encryption_conversion.h"
#include "core/cipher/password_cipher.h"
#include "core/dictionary/dictionary.h"
#include "platform/runtime/scripted_message_service.h"

namespace ql {
namespace {

constexpr int kRecords = 100000;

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
    const int32_t method = static_cast<int32_t>(state.range(0));
    const std::string key = PrepareCipherKey();
    PasswordFields record = Sample();
    CipherManager cipher;
    cipher.Init(key, method, kCipherDefaultMode);
    cipher.AddField(record.password, true);
    cipher.AddField(record.confirmPassword, true);
    for (auto _ : state) {
        for (int i = 0; i < kRecords; ++i) {
            if (cipher.Crypt(direction, true) != 0) {
                state.SkipWithError(cipher.FailureMessage().c_str());
                return;
            }
        }
        benchmark::DoNotOptimize(record);
    }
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

// The conversion core over 100,000 records between two algorithms.
void BM_ConvertRecords(benchmark::State& state) {
    const auto from = static_cast<int32_t>(state.range(0));
    const auto to = static_cast<int32_t>(state.range(1));
    const std::string key = PrepareCipherKey();
    PasswordFields sample = Sample();
    EncryptPassword(key, from, sample.password, sample.confirmPassword);
    const std::vector<PasswordFields> records(kRecords, sample);
    for (auto _ : state) {
        FieldConversion conversion = ConvertPasswordFields(key, from, to, records);
        if (conversion.level != 0) {
            state.SkipWithError(conversion.message.c_str());
            return;
        }
        benchmark::DoNotOptimize(conversion.records.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ConvertRecords)
    ->Args({1, 5})
    ->Args({5, 1})
    ->Args({3, 6})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A whole change of algorithm over a real encrypted data file of 100,000 records: read in
// batches, each record deciphered, enciphered and written back, EncType stored, one commit.
void BM_ConvertFile(benchmark::State& state) {
    const auto from = static_cast<int32_t>(state.range(0));
    const auto to = static_cast<int32_t>(state.range(1));
    const std::string key = PrepareCipherKey();
    ScriptedMessageService messages;
    ScopedMessageService useMessages(messages);
    QTemporaryDir folder;
    ErrorManager errors;
    errors.Initialize();
    FakeClock clock(80000, 100);
    DataFileSettings settings;
    settings.folder = folder.path().toStdString();
    settings.cipherKey = key;
    Dictionary dictionary;
    dictionary.Initialize(errors, settings, clock);
    FileManager& passwords = dictionary.Access(DataFileId::Passwords);
    FileManager& configuration = dictionary.Access(DataFileId::Configuration);
    if (passwords.Open(true) || configuration.Open(true)) {
        state.SkipWithError("the data file cannot be created");
        return;
    }
    SettingsStore store(configuration);

    PasswordFields sample = Sample();
    EncryptPassword(key, from, sample.password, sample.confirmPassword);
    const auto text = [](const std::array<uint8_t, kCipherFieldSize>& field) {
        return std::string_view(reinterpret_cast<const char*>(field.data()), field.size());
    };
    passwords.file().Begin();
    Record record = passwords.NewRecord();
    for (int i = 0; i < kRecords; ++i) {
        record.Clear();
        record.SetText("P_:User", i % 2 == 0 ? "alice" : "bob");
        record.SetText("P_:Service", "service " + std::to_string(i));
        record.SetText("P_:Name", "someone@example.org");
        record.SetText("P_:Password", text(sample.password));
        record.SetText("P_:ConfirmPassword", text(sample.confirmPassword));
        passwords.StorePrimedRecordSilently(record);
    }
    store.PutConfigNumber(from, "EncType");
    if (!passwords.file().Commit()) {
        state.SkipWithError("the records cannot be stored");
        return;
    }

    for (auto _ : state) {
        EncryptionConversion conversion(passwords, store, key, from, to);
        if (!conversion.Begin()) {
            state.SkipWithError("the conversion cannot begin");
            return;
        }
        while (conversion.Next() == RecordProcessor::Step::Continue) {
        }
        if (!conversion.Finish() || conversion.Converted() != kRecords) {
            state.SkipWithError("the conversion failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    dictionary.Shutdown();
}
BENCHMARK(BM_ConvertFile)->Args({3, 6})->Args({1, 5})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ql
