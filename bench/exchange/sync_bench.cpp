// Synchronisation throughput: a user's 100, 1,000 or 10,000 records sent into a file, received
// into an empty data folder, and received again into one that holds them already, through the
// command-line runs (the same walk the window runs a batch per tick). Every run logs the user in,
// one password hash of about a tenth of a second: the larger sizes show what each record costs.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench_data_folder.h"
#include "exchange/command_line_sync.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/scripted_message_service.h"

namespace ql {
namespace {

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

    bench::BenchFiles files;
};

struct Bench {
    FakeClock clock{80000, 100};
    ScriptedMessageService messages;
    ScopedMessageService use{messages};
    QTemporaryDir media;
    QString file = media.filePath("bench.SYN");

    int Run(const char* direction, Folder& at) {
        return CommandLineSync(CommandLine(QStringList{QString("Sync=") + direction, "UserName=Ann",
                                                       "Password=s3cret", "File=" + file}),
                               at.files.dictionary())
            .value_or(-1);
    }
};

void BM_Send(benchmark::State& state) {
    Bench bench;
    Folder a(bench.clock, state.range(0));
    for (auto _ : state) {
        if (bench.Run("O", a) != 0) {
            state.SkipWithError("send failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReceiveIntoEmptyFolder(benchmark::State& state) {
    Bench bench;
    Folder a(bench.clock, state.range(0));
    if (bench.Run("O", a) != 0) {
        state.SkipWithError("send failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<Folder>(bench.clock, 0);
        state.ResumeTiming();
        if (bench.Run("I", *b) != 0) {
            state.SkipWithError("receive failed");
        }
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReceiveUnchanged(benchmark::State& state) {
    Bench bench;
    Folder a(bench.clock, state.range(0));
    Folder b(bench.clock, 0);
    if (bench.Run("O", a) != 0 || bench.Run("I", b) != 0) {
        state.SkipWithError("the first send and receive failed");
        return;
    }
    for (auto _ : state) {
        if (bench.Run("I", b) != 0) {
            state.SkipWithError("receive failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Send)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveIntoEmptyFolder)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveUnchanged)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ql
