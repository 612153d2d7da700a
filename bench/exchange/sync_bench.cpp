// Synchronisation throughput: a user's records sent into a file and received into a second
// data folder, through the command-line runs (the same walk the window runs a batch per tick).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <memory>
#include <string>

#include "core/dictionary/dictionary.h"
#include "core/login/user_password.h"
#include "core/settings/settings_store.h"
#include "exchange/command_line_sync.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/scripted_message_service.h"

namespace ql {
namespace {

const std::string kKey(64, '7');

struct Folder {
    explicit Folder(const Clock& clock) {
        settings.folder = dir.path().toStdString();
        settings.cipherKey = kKey;
        errors.Initialize();
        dictionary.Initialize(errors, settings, clock);
        dictionary.Relate(DataFileId::Passwords).OpenWithRelated();
        // The settings a first start writes (the field cipher among them).
        SettingsStore store(dictionary.Access(DataFileId::Configuration));
        Settings loaded;
        LoadSettings(store, loaded);
        FileManager& users = dictionary.Access(DataFileId::Users);
        Record user = users.NewRecord();
        users.ClearAndPrime(user);
        user.SetText("U_:Name", "Ann");
        SetUserPassword(user, "s3cret");
        users.StorePrimedRecordSilently(user);
    }
    ~Folder() { dictionary.Shutdown(); }

    void AddRecords(int64_t count) {
        FileManager& passwords = dictionary.Access(DataFileId::Passwords);
        for (int64_t i = 0; i < count; ++i) {
            Record record = passwords.NewRecord();
            passwords.ClearAndPrime(record);
            record.SetText("P_:User", "Ann");
            record.SetText("P_:Service", "Service " + std::to_string(i));
            record.SetText("P_:Name", "ann");
            record.SetText("P_:Notes", std::string(200, 'n'));
            record.SetNumber("P_:LastChangeDate", 80000 + i % 50);
            passwords.StorePrimedRecordSilently(record);
        }
    }

    QTemporaryDir dir;
    DataFileSettings settings;
    ErrorManager errors;
    Dictionary dictionary;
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
                               at.dictionary)
            .value_or(-1);
    }
};

void BM_Send(benchmark::State& state) {
    Bench bench;
    Folder a(bench.clock);
    a.AddRecords(state.range(0));
    for (auto _ : state) {
        if (bench.Run("O", a) != 0) {
            state.SkipWithError("send failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReceiveIntoEmptyFolder(benchmark::State& state) {
    Bench bench;
    Folder a(bench.clock);
    a.AddRecords(state.range(0));
    bench.Run("O", a);
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<Folder>(bench.clock);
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
    Folder a(bench.clock);
    a.AddRecords(state.range(0));
    bench.Run("O", a);
    Folder b(bench.clock);
    bench.Run("I", b);
    for (auto _ : state) {
        if (bench.Run("I", b) != 0) {
            state.SkipWithError("receive failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Send)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveIntoEmptyFolder)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveUnchanged)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ql
