// The key rebuild (the whole data file made anew from its records) beside SQLite's own two
// ways of making a file anew on the same file: VACUUM, and sqlcipher_export into a new keyed
// file. A Passwords file of 100,000 and 1,000,000 records of one user, made once by the layer;
// each pass runs on a fresh copy of it, so every one starts from the same file. Each prints
// ours, the references and the ratios.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "bench/support/bench_directory.h"
#include "core/dictionary/dictionary_schemas.h"
#include "platform/storage/data_file.h"

namespace ql {
namespace {

constexpr const char* kPassword = "bench-owner-password";

using bench::BenchDir;

// The file of `records` records, made once.
std::filesystem::path SourceFile(int records) {
    static std::map<int, std::filesystem::path> files;
    if (auto it = files.find(records); it != files.end()) {
        return it->second;
    }
    const std::filesystem::path file = BenchDir() / ("SOURCE" + std::to_string(records) + ".TPS");
    DataFile data(PasswordsSchema());
    if (!data.Open(file, kPassword, {.create = true}) || !data.Begin()) {
        std::abort();
    }
    std::mt19937 random(42);
    Record record(PasswordsSchema());
    std::string password(128, ' ');
    for (int i = 0; i < records; ++i) {
        for (char& c : password) {
            c = static_cast<char>(random());
        }
        record.Clear();
        record.SetText("P_:User", "alice");
        record.SetText("P_:Service",
                       "Service " + std::to_string(random() % 1000000) + "-" + std::to_string(i));
        record.SetText("P_:URL", "https://host" + std::to_string(random() % 5000) + ".example");
        record.SetText("P_:Name", "user" + std::to_string(random() % 100000));
        record.SetText("P_:Password", password);
        record.SetText("P_:ConfirmPassword", password);
        record.SetNumber("P_:LastChangeDate", 70000 + random() % 10000);
        record.SetNumber("P_:ExpiryDate", random() % 4 == 0 ? 0 : 75000 + random() % 10000);
        if (!data.Add(record)) {
            std::abort();
        }
    }
    if (!data.Commit()) {
        std::abort();
    }
    return files[records] = file;
}

// A fresh copy of the source file, out of the page cache's favour as little as the source's.
std::filesystem::path Copy(int records) {
    const std::filesystem::path copy = BenchDir() / "COPY.TPS";
    std::filesystem::remove(copy);
    std::filesystem::remove(BenchDir() / "EXPORT.TPS");
    std::filesystem::copy_file(SourceFile(records), copy);
    return copy;
}

sqlite3* OpenRaw(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_key(db, kPassword, int(std::strlen(kPassword))) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
        std::abort();
    }
    return db;
}

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_KeyRebuild(benchmark::State& state) {
    const int records = int(state.range(0));
    SourceFile(records);
    double ours = 0, vacuum = 0, exported = 0;
    for (auto _ : state) {
        std::filesystem::path file = Copy(records);
        DataFile data(PasswordsSchema());
        if (!data.Open(file, kPassword)) {
            std::abort();
        }
        ours = Seconds([&] {
            if (!data.RebuildKeys()) {
                std::abort();
            }
        });
        data.Close();

        file = Copy(records);
        sqlite3* db = OpenRaw(file);
        vacuum = Seconds([&] {
            if (sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr) != SQLITE_OK) {
                std::abort();
            }
        });
        sqlite3_close_v2(db);

        file = Copy(records);
        db = OpenRaw(file);
        // The connection may not create files (as the program's own): the new file is made
        // empty first, as the rebuild makes its own.
        std::ofstream(BenchDir() / "EXPORT.TPS").close();
        const std::string attach = "ATTACH '" + (BenchDir() / "EXPORT.TPS").string() +
                                   "' AS export KEY '" + kPassword +
                                   "'; PRAGMA export.cipher_page_size = 4096";
        exported = Seconds([&] {
            if (sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
                sqlite3_exec(db, "SELECT sqlcipher_export('export')", nullptr, nullptr, nullptr) !=
                    SQLITE_OK ||
                sqlite3_exec(db, "DETACH export", nullptr, nullptr, nullptr) != SQLITE_OK) {
                std::fprintf(stderr, "export: %s\n", sqlite3_errmsg(db));
                std::abort();
            }
        });
        sqlite3_close_v2(db);
        state.SetIterationTime(ours);
    }
    state.counters["ours_s"] = ours;
    state.counters["vacuum_s"] = vacuum;
    state.counters["export_s"] = exported;
    state.counters["ratio_vacuum"] = ours / vacuum;
    state.counters["ratio_export"] = ours / exported;
    state.counters["us_per_record"] = ours * 1e6 / records;
}
BENCHMARK(BM_KeyRebuild)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ql
