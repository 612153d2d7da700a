// Start-up of quillock and qlmon as a user meets it: the real programs launched as processes on
// an Xvfb display with openbox, timed from the launch until their first window is mapped and
// drawn into (seen through the DAMAGE extension), on data folders of 1,000, 100,000 and
// 1,000,000 password records. Beside each, in the same run, the reference process: the keyed
// opens that program makes (quillock opens both data files, qlmon the one that holds the records)
// and a bare Qt window of the frame's size, timed the same way.
// Two seconds after the window shows, the resident memory of each process is read as its idle
// memory. A last run names the files of the data folder that a start changing nothing writes.
// "cold" runs first drop the data folder's files from the system's cache (for those files only),
// for ours and the reference alike. Every figure is printed with the machine's load, and a summary
// at the end sets the sizes side by side.
//
// The data folders are made once under QL_BENCH_DATA (default /tmp/ql-bench-data) and reused.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_data_folder.h"
#include "painted_window.h"
#include "x_session.h"

namespace ql::bench {
namespace {

using Clock = std::chrono::steady_clock;
using testing::ChildProcess;
using testing::XServer;

constexpr auto kShowTimeout = std::chrono::seconds(120);
constexpr auto kIdleWait = std::chrono::seconds(2);

struct Program {
    const char* name;
    const char* path;
    const char* referenceFiles;  // the data files the program opens with its key at start
};
const Program kPrograms[] = {{"quillock", QL_QUILLOCK_PATH, "QL_DATA.TPS,ZDQMDATA.TPS"},
                             {"qlmon", QL_QLMON_PATH, "QL_DATA.TPS"}};
constexpr const char* kReferencePath = QL_STARTUP_REFERENCE_PATH;

// The display every launch shows on, and the watch over it; made once.
struct Session {
    std::unique_ptr<XServer> server;
    std::unique_ptr<PaintedWindowWatch> watch;
    std::string error;

    static Session& Get() {
        static Session session;
        return session;
    }

  private:
    Session() {
        server = XServer::Start(true, &error);
        if (server) {
            watch = PaintedWindowWatch::Open(server->display(), &error);
        }
    }
};

// Drops the folder's files from the system's cache, so that the next start reads them from
// the disk.
void DropFromCache(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            fdatasync(fd);
            posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

struct Launch {
    double ms = 0;
    double idleMiB = 0;
};

// Launches the program on the folder and waits for its first painted window (`onPainted` runs
// then); its idle memory is read two seconds later, then it is ended (SIGTERM: both programs
// close in order).
std::optional<Launch> LaunchOnce(const char* path, const std::filesystem::path& folder, bool cold,
                                 const std::function<void()>& onPainted = {},
                                 const std::vector<std::string>& more = {}) {
    Session& session = Session::Get();
    if (cold) {
        DropFromCache(folder);
    }
    session.watch->Reset();
    const auto started = Clock::now();
    std::vector<std::string> arguments = {path, "Data=" + folder.string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    auto child =
        ChildProcess::Start(arguments, session.server->display(), false, {"QT_QPA_PLATFORM=xcb"});
    if (!child) {
        return std::nullopt;
    }
    const auto painted = session.watch->WaitForPaint(child->pid(), kShowTimeout);
    if (!painted) {
        return std::nullopt;
    }
    if (onPainted) {
        onPainted();
    }
    std::this_thread::sleep_for(kIdleWait);
    Launch launch;
    launch.ms = std::chrono::duration<double, std::milli>(*painted - started).count();
    launch.idleMiB = ResidentMiB(child->pid());
    child.reset();
    return launch;
}

// Per program and size: the medians, for the summary.
struct Figures {
    double oursMs = 0, referenceMs = 0, oursMiB = 0, referenceMiB = 0;
    std::string load;
};
std::map<std::string, std::map<int, Figures>>& Summary() {
    static std::map<std::string, std::map<int, Figures>> summary;
    return summary;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Arguments: program (0 quillock, 1 qlmon), records, cold (0 or 1).
void BM_StartToPaintedWindow(benchmark::State& state) {
    const Program& program = kPrograms[state.range(0)];
    const int records = static_cast<int>(state.range(1));
    const bool cold = state.range(2) != 0;
    Session& session = Session::Get();
    if (!session.watch) {
        state.SkipWithError(session.error.c_str());
        return;
    }
    const std::filesystem::path folder = BenchDataFolder(records);
    if (folder.empty()) {
        state.SkipWithError("the data folder could not be made");
        return;
    }
    // Untimed: the first start of a folder writes what a first start writes.
    if (!LaunchOnce(program.path, folder, false)) {
        state.SkipWithError("the program showed no window");
        return;
    }
    std::vector<double> ours, reference, oursMiB, referenceMiB;
    const std::string loadBefore = MachineLoad();
    for (auto _ : state) {
        const auto our = LaunchOnce(program.path, folder, cold);
        const auto bare = LaunchOnce(kReferencePath, folder, cold, {},
                                     {std::string("Files=") + program.referenceFiles});
        if (!our || !bare) {
            state.SkipWithError(our ? "the reference showed no window"
                                    : "the program showed no window");
            return;
        }
        ours.push_back(our->ms);
        reference.push_back(bare->ms);
        oursMiB.push_back(our->idleMiB);
        referenceMiB.push_back(bare->idleMiB);
        state.SetIterationTime(our->ms / 1000);
    }
    Figures figures{Median(ours), Median(reference), Median(oursMiB), Median(referenceMiB),
                    loadBefore + " / " + MachineLoad()};
    state.counters["ours_ms"] = figures.oursMs;
    state.counters["ref_ms"] = figures.referenceMs;
    state.counters["ratio"] = figures.oursMs / figures.referenceMs;
    state.counters["ours_MiB"] = figures.oursMiB;
    state.counters["ref_MiB"] = figures.referenceMiB;
    state.SetLabel(std::string(program.name) + ", " + std::to_string(records) + " records" +
                   (cold ? ", cold" : "") + "; load " + figures.load);
    if (!cold) {
        Summary()[program.name][records] = figures;
    }
}
BENCHMARK(BM_StartToPaintedWindow)
    ->ArgsProduct({{0, 1}, {1000, 100000, 1000000}, {0}})
    ->Args({0, 1000000, 1})
    ->Args({0, 1000, 1})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A file of the data folder: size, modification time and bytes.
struct Stamp {
    uintmax_t size;
    std::filesystem::file_time_type time;
    std::string bytes;
};
using Files = std::map<std::string, Stamp>;

Files Snapshot(const std::filesystem::path& folder) {
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] = {
                entry.file_size(), entry.last_write_time(),
                std::string(std::istreambuf_iterator<char>(in), {})};
        }
    }
    return files;
}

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

// A start of quillock on a folder where nothing changed since its last start, and its close:
// the label names the files written up to the painted frame, and those written by the close.
void BM_UnchangedStartWrites(benchmark::State& state) {
    Session& session = Session::Get();
    const std::filesystem::path folder = BenchDataFolder(1000);
    if (!session.watch || folder.empty() || !LaunchOnce(kPrograms[0].path, folder, false)) {
        state.SkipWithError("the program showed no window");
        return;
    }
    std::string label;
    for (auto _ : state) {
        const Files before = Snapshot(folder);
        Files shown;
        if (!LaunchOnce(kPrograms[0].path, folder, false, [&] { shown = Snapshot(folder); })) {
            state.SkipWithError("the program showed no window");
            return;
        }
        label = "written by the start: " + Written(before, shown) +
                "; by the close: " + Written(shown, Snapshot(folder));
    }
    state.SetLabel(label);
}
BENCHMARK(BM_UnchangedStartWrites)->Iterations(1)->Unit(benchmark::kMillisecond);

void PrintSummary() {
    for (const auto& [program, sizes] : Summary()) {
        std::printf("\n%s: start to painted window (medians; ratio = ours / reference)\n",
                    program.c_str());
        std::printf("%10s %10s %10s %7s %10s %10s  %s\n", "records", "ours ms", "ref ms", "ratio",
                    "ours MiB", "ref MiB", "load (before / after)");
        for (const auto& [records, f] : sizes) {
            std::printf("%10d %10.1f %10.1f %7.2f %10.1f %10.1f  %s\n", records, f.oursMs,
                        f.referenceMs, f.oursMs / f.referenceMs, f.oursMiB, f.referenceMiB,
                        f.load.c_str());
        }
        if (sizes.size() > 1) {
            const Figures& smallest = sizes.begin()->second;
            const Figures& largest = sizes.rbegin()->second;
            std::printf("largest / smallest folder: start %.2f, idle memory %.2f\n",
                        largest.oursMs / smallest.oursMs, largest.oursMiB / smallest.oursMiB);
        }
    }
}

}  // namespace
}  // namespace ql::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ql::bench::PrintSummary();
    return 0;
}
