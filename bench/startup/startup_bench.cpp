// Start-up of quillock (offscreen) on a data folder that exists: from the program body's start
// up to the frame's first paint, driven inside this process through the program's own
// functions as its main() calls them, and the frame then closed as the user closes it. The
// reference: the two key derivations of the data file's connections (each a keyed open and
// a first page read) and a bare Qt window up to its first paint. Also reports which files of
// the data folder a start that changes nothing writes.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/cipher/cipher_key.h"
#include "core/program_startup.h"
#include "exchange/connect_export_import.h"
#include "exchange/sealed_file_menu.h"
#include "exchange/sync_window.h"
#include "help/help_books.h"
#include "passwords/frame_procedures.h"
#include "passwords/main_frame.h"
#include "passwords/run_main_frame.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/message_service.h"
#include "platform/runtime/qt_message_service.h"
#include "platform/ui/help.h"
#include "reports/connect_reports.h"

namespace ql {
namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// Notes the first paint of a window (the moment it is shown on screen), then asks it to close.
class FirstPaint : public QObject {
  public:
    explicit FirstPaint(bool closeAfter, std::function<void()> onPaint = {})
        : closeAfter_(closeAfter), onPaint_(std::move(onPaint)) {}
    std::optional<Clock::time_point> painted;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) {
            painted = Clock::now();
            if (onPaint_) {
                onPaint_();
            }
            if (closeAfter_) {
                QTimer::singleShot(0, watched,
                                   [watched] { static_cast<QWidget*>(watched)->close(); });
            }
        }
        return false;
    }

  private:
    bool closeAfter_;
    std::function<void()> onPaint_;
};

QString DataFolder() {
    static QTemporaryDir dir;
    return dir.path();
}

// One start of the program on the data folder, as its main() runs it; the time from the
// program body's start to the frame's first paint, nothing when the frame never showed.
// `onShown` runs at that paint.
std::optional<Seconds> StartProgram(std::function<void()> onShown = {}) {
    const std::string data = "Data=" + DataFolder().toStdString();
    const char* argv[] = {"quillock", data.c_str()};
    const CommandLine commandLine(2, argv);
    SystemClock clock;
    FirstPaint firstPaint(true, std::move(onShown));
    // A frame that does not show within a minute is closed, and the start counts as failed.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(60000);
    const auto started = Clock::now();
    ProgramStartup(
        commandLine,
        [&](Dictionary& dictionary) {
            return RunMainFrame(dictionary, clock, [&](Main& frame, Application& app) {
                frame.installEventFilter(&firstPaint);
                ConnectFrameProcedures(frame, app);
                ConnectSynchronize(frame, app);
                ConnectSealedFiles(frame, app);
                ConnectExportImport(frame, app);
                ConnectReports(frame, app);
            });
        },
        clock);
    if (!firstPaint.painted) {
        return std::nullopt;
    }
    return *firstPaint.painted - started;
}

// The reference: two keyed opens of the data file with a first page read, then a bare window
// up to its first paint.
Seconds Reference() {
    const std::string file = (std::filesystem::path(DataFolder().toStdString()) / "QL_DATA.TPS");
    const std::string key = PrepareCipherKey();
    const auto started = Clock::now();
    for (int i = 0; i < 2; ++i) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_key(db, key.data(), static_cast<int>(key.size()));
        sqlite3_exec(db, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr);
        if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
            std::abort();
        }
        sqlite3_close(db);
    }
    QWidget window;
    window.resize(720, 120);
    FirstPaint firstPaint(false);
    window.installEventFilter(&firstPaint);
    window.show();
    QElapsedTimer timer;
    timer.start();
    while (!firstPaint.painted && timer.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return (firstPaint.painted ? *firstPaint.painted : Clock::now()) - started;
}

// A file of the data folder: size, modification time and bytes.
struct Stamp {
    uintmax_t size;
    std::filesystem::file_time_type time;
    std::string bytes;
};
using Files = std::map<std::string, Stamp>;

Files Snapshot() {
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(DataFolder().toStdString())) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] = {
                entry.file_size(), entry.last_write_time(),
                std::string(std::istreambuf_iterator<char>(in), {})};
        }
    }
    return files;
}

bool Prepared() {
    // The first start makes the data files and settings; the benchmark times later ones.
    static const bool made = StartProgram().has_value() && StartProgram().has_value();
    return made;
}

void BM_StartToFrame(benchmark::State& state) {
    if (!Prepared()) {
        state.SkipWithError("the frame did not show");
        return;
    }
    Seconds ours{}, reference{};
    for (auto _ : state) {
        const std::optional<Seconds> start = StartProgram();
        if (!start) {
            state.SkipWithError("the frame did not show");
            return;
        }
        const Seconds bare = Reference();
        ours += *start;
        reference += bare;
        state.SetIterationTime(start->count());
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours.count() * 1000 / runs;
    state.counters["raw_ms"] = reference.count() * 1000 / runs;
    state.counters["ratio"] = ours.count() / reference.count();
}
BENCHMARK(BM_StartToFrame)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The files made, or changed in size or modification time, between two snapshots; those
// written again with the same bytes are marked so.
std::string Written(const Files& before, const Files& after) {
    std::string written;
    for (const auto& [name, stamp] : after) {
        const auto it = before.find(name);
        if (it == before.end() || it->second.size != stamp.size || it->second.time != stamp.time) {
            const bool same = it != before.end() && it->second.bytes == stamp.bytes;
            written += (written.empty() ? "" : ", ") + name + (same ? " (same bytes)" : "");
        }
    }
    return written.empty() ? "nothing" : written;
}

// A start on a folder where nothing changed since the last start, and the frame closed: the
// label names the files written up to the frame shown, and those written by the close.
void BM_UnchangedStartWrites(benchmark::State& state) {
    if (!Prepared()) {
        state.SkipWithError("the frame did not show");
        return;
    }
    std::string label;
    for (auto _ : state) {
        const Files before = Snapshot();
        Files shown;
        StartProgram([&] { shown = Snapshot(); });
        const Files closed = Snapshot();
        label = "written by the start: " + Written(before, shown) +
                "; by the close: " + Written(shown, closed);
    }
    state.SetLabel(label);
}
BENCHMARK(BM_UnchangedStartWrites)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ql

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillock"));
    ql::QtMessageService messages;
    ql::ScopedMessageService useMessages(messages);
    ql::UseHelpBook(ql::QuillockHelp());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
