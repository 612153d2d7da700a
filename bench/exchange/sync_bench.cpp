// Synchronisation throughput through the command-line runs (the same walk the window runs a
// batch per tick), each beside the bare reference of the same work on the same rows with the
// same key through SQLCipher's C API alone:
// - send: ours (a user's records into a new synchronisation file) against a keyed copy of the
//   user's rows into a new keyed file of the same tables and keys, one INSERT ... SELECT;
// - receive into an empty data folder, and into one that holds the records already: ours
//   against INSERT OR REPLACE of those rows into Passwords, one transaction.
// Each row prints ours, the reference and their ratio (ours_ms, ref_ms, ratio). The receives
// run at 10,000, 100,000 and 1,000,000 records: items_per_second shows whether a record costs
// the same at every size. Every run of ours logs the user in (one password hash of about a
// tenth of a second). Take the figures from a Release build.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bench_data_folder.h"
#include "beside_reference.h"
#include "exchange/command_line_sync.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/scripted_message_service.h"

namespace ql {
namespace {

using Seconds = std::chrono::duration<double>;

// A data folder of the user Ann, who has a password (a synchronisation logs her in), and
// `records` records of hers, stored in one transaction. A record refused ends the process.
struct Folder {
    Folder(const Clock& clock, int64_t records) : files(clock) {
        FileManager& passwords = files.Passwords();
        if (!files.AddUser("Ann", "s3cret") || !passwords.file().Begin()) {
            std::abort();
        }
        for (int64_t i = 0; i < records; ++i) {
            Record record = passwords.NewRecord();
            passwords.ClearAndPrime(record);
            record.SetText("P_:User", "Ann");
            record.SetText("P_:Service", "Service " + std::to_string(i));
            record.SetText("P_:Name", "ann");
            record.SetText("P_:Notes", std::string(200, 'n'));
            record.SetNumber("P_:LastChangeDate", 80000 + i % 50);
            if (passwords.StorePrimedRecordSilently(record) != CompletionLevel::Benign) {
                std::abort();
            }
        }
        if (!passwords.file().Commit()) {
            std::abort();
        }
    }

    std::filesystem::path DataFile() const { return files.Path("QL_DATA.TPS"); }

    bench::BenchFiles files;
};

// A keyed connection opened as the storage layer opens its files; a failure ends the process.
class Keyed {
  public:
    Keyed(const std::filesystem::path& path, const std::string& key) : key_(key) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK ||
            sqlite3_key(db_, key.data(), static_cast<int>(key.size())) != SQLITE_OK) {
            std::abort();
        }
        Run("PRAGMA cipher_page_size = 4096; PRAGMA cipher_default_page_size = 4096; "
            "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -32768");
    }
    ~Keyed() { sqlite3_close_v2(db_); }
    Keyed(const Keyed&) = delete;
    Keyed& operator=(const Keyed&) = delete;

    void Run(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "reference: %s: %s\n", sql.c_str(), error);
            std::abort();
        }
    }
    // Each row's column `column`.
    void Each(const std::string& sql, int column,
              const std::function<void(const std::string&)>& row) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            std::abort();
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text =
                reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            row(text != nullptr ? text : "");
        }
        sqlite3_finalize(statement);
    }
    // Attaches another keyed file under `name`.
    void Attach(const std::filesystem::path& path, const char* name) {
        sqlite3_stmt* statement = nullptr;
        const std::string sql = std::string("ATTACH DATABASE ?1 AS ") + name + " KEY ?2";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            std::abort();
        }
        sqlite3_bind_text(statement, 1, path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, key_.data(), static_cast<int>(key_.size()),
                          SQLITE_TRANSIENT);
        if (sqlite3_step(statement) != SQLITE_DONE) {
            std::abort();
        }
        sqlite3_finalize(statement);
    }

  private:
    sqlite3* db_ = nullptr;
    std::string key_;
};

struct Bench {
    FakeClock clock{80000, 100};
    ScriptedMessageService messages;
    ScopedMessageService use{messages};
    QTemporaryDir media;

    std::string SentFile(int64_t records) const {
        return media.filePath(QString("bench-%1.SYN").arg(records)).toStdString();
    }
    int Run(const char* direction, Folder& at, const std::string& file) {
        return CommandLineSync(CommandLine(QStringList{QString("Sync=") + direction, "UserName=Ann",
                                                       "Password=s3cret",
                                                       "File=" + QString::fromStdString(file)}),
                               at.files.dictionary())
            .value_or(-1);
    }
    // The folder of that many records, made once for the process, and the file it sent.
    Folder& Source(int64_t records) {
        std::unique_ptr<Folder>& folder = sources[records];
        if (!folder) {
            folder = std::make_unique<Folder>(clock, records);
            if (Run("O", *folder, SentFile(records)) != 0) {
                std::abort();
            }
        }
        return *folder;
    }
    std::map<int64_t, std::unique_ptr<Folder>> sources;
};

Bench& TheBench() {
    static Bench bench;
    return bench;
}

// The reference send: the sent file's tables and keys made anew, and the user's rows copied into
// them in one statement.
void ReferenceSend(Folder& from, const std::string& schemaOf, const std::string& to) {
    std::filesystem::remove(to);
    std::string schema;
    {
        Keyed sent(schemaOf, from.files.settings().cipherKey);
        sent.Each(
            "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND tbl_name IN "
            "('SyncFile', 'SyncFile_blobs') ORDER BY CASE type WHEN 'table' THEN 0 WHEN "
            "'index' THEN 1 ELSE 2 END",
            0, [&](const std::string& sql) { schema += sql + ";"; });
    }
    Keyed copy(to, from.files.settings().cipherKey);
    copy.Run(schema);
    copy.Attach(from.DataFile(), "source");
    copy.Run("BEGIN; INSERT INTO SyncFile SELECT * FROM source.Pwd WHERE USER = 'Ann'; COMMIT");
}

// The reference receive: the file's rows into Passwords by INSERT OR REPLACE, one transaction.
void ReferenceReceive(Folder& into, const std::string& file) {
    Keyed data(into.DataFile(), into.files.settings().cipherKey);
    std::string columns;
    std::string values;
    data.Each("PRAGMA table_info(Pwd)", 1, [&](const std::string& name) {
        columns += (columns.empty() ? "\"" : ", \"") + name + "\"";
        values += (values.empty() ? "" : ", ") +
                  (name == "USER" ? std::string("'Ann'") : "\"" + name + "\"");
    });
    data.Attach(file, "sent");
    data.Run("BEGIN; INSERT OR REPLACE INTO Pwd (" + columns + ") SELECT " + values +
             " FROM sent.SyncFile; COMMIT");
}

template <class F>
Seconds Timed(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::steady_clock::now() - start;
}

void BM_Send(benchmark::State& state) {
    Bench& bench = TheBench();
    Folder& a = bench.Source(state.range(0));
    const std::string file = bench.media.filePath("send.SYN").toStdString();
    const std::string copy = bench.media.filePath("send-reference.SYN").toStdString();
    Seconds ours{};
    Seconds reference{};
    for (auto _ : state) {
        const Seconds run = Timed([&] {
            if (bench.Run("O", a, file) != 0) {
                state.SkipWithError("send failed");
            }
        });
        ours += run;
        reference += Timed([&] { ReferenceSend(a, file, copy); });
        state.SetIterationTime(run.count());
    }
    bench::ReportBesideReference(state, ours, reference);
}

void BM_ReceiveIntoEmptyFolder(benchmark::State& state) {
    Bench& bench = TheBench();
    bench.Source(state.range(0));
    const std::string file = bench.SentFile(state.range(0));
    Seconds ours{};
    Seconds reference{};
    for (auto _ : state) {
        auto b = std::make_unique<Folder>(bench.clock, 0);
        const Seconds run = Timed([&] {
            if (bench.Run("I", *b, file) != 0) {
                state.SkipWithError("receive failed");
            }
        });
        ours += run;
        b = std::make_unique<Folder>(bench.clock, 0);
        reference += Timed([&] { ReferenceReceive(*b, file); });
        state.SetIterationTime(run.count());
    }
    bench::ReportBesideReference(state, ours, reference);
}

void BM_ReceiveIntoAFolderThatHoldsThem(benchmark::State& state) {
    Bench& bench = TheBench();
    bench.Source(state.range(0));
    const std::string file = bench.SentFile(state.range(0));
    Folder b(bench.clock, 0);
    Folder c(bench.clock, 0);
    if (bench.Run("I", b, file) != 0) {
        state.SkipWithError("the first receive failed");
        return;
    }
    ReferenceReceive(c, file);
    Seconds ours{};
    Seconds reference{};
    for (auto _ : state) {
        const Seconds run = Timed([&] {
            if (bench.Run("I", b, file) != 0) {
                state.SkipWithError("receive failed");
            }
        });
        ours += run;
        reference += Timed([&] { ReferenceReceive(c, file); });
        state.SetIterationTime(run.count());
    }
    bench::ReportBesideReference(state, ours, reference);
}

BENCHMARK(BM_Send)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_ReceiveIntoEmptyFolder)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveIntoAFolderThatHoldsThem)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ql
