// Field cipher throughput: every record read or stored costs one CipherManager call over its
// two 128-byte password fields, with a fresh library context each time.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/cipher/cipher_key.h"
#include "core/cipher/cipher_manager.h"
#include "core/cipher/password_cipher.h"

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

}  // namespace
}  // namespace ql
