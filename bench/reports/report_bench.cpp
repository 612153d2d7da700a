// "Passwords by Name" of 10,000, 100,000 and 1,000,000 records run the way a user starts it:
// the preview question answered Yes, the user logged in through Select User, the records
// walked behind the progress window at its cadence (25 records per tick of a hundredth of a
// second), each password deciphered, and the pages handed to the preview. Beside it two bare
// references: the same number of pages drawn with plain Qt, each page a QPicture held in
// memory (for the memory the held pages take), and the same pages drawn straight into a PDF
// writer that holds none (for the process's peak memory).
//
// Beside them the user-designed report with all seventeen fields over 10,000 records at the
// default font, at 24 points and at 36 points (the largest report font), so that a layout that
// multiplies the pages at a large font shows in its page count; at a size where one record of
// the design cannot fit a page the run is refused before it starts (refused 1, no pages).
//
// Each case gives its wall time and CPU time; the run and the held pictures the memory their
// pages take (the heap in use while the pages are held, less the heap in use just before the
// run started); the run and the PDF writer the process's peak resident memory during the run
// (peak_MB: the high-water mark is started again from what the process holds when the run
// starts, so it includes the data folder's and Qt's memory). The references' rows add the
// run's figures over their own (held_ratio, peak_ratio, cpu_ratio, wall_ratio), and every row
// the machine's load. The pages never leave memory: nothing is written to disk.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench_folder.h"
#include "core/cipher/password_cipher.h"
#include "core/login/select_users.h"
#include "event_loop.h"
#include "platform/report/preview_service.h"
#include "platform/report/report_layout.h"
#include "platform/runtime/ini_file_manager.h"
#include "reports/custom_report.h"
#include "reports/custom_report_window.h"
#include "reports/password_report.h"

namespace ql {
namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "report_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // No display is needed: windows are made offscreen.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Bytes of heap in use.
double HeapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The process's peak resident memory since the last ResetPeak(), in MB (the kernel's
// high-water mark, VmHWM).
double PeakMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

// Starts the high-water mark again from the memory the process holds now.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// How long a run may take before the benchmark gives up, in milliseconds.
constexpr int kWait = 600000;

std::string Note(int i) {
    return i % 10 == 0 ? "A longer note: " + std::string(280, 'n') : std::string("note");
}

// A data folder with `records` records of Ann (enciphered with Blowfish) and a few of Ben.
class Folder {
  public:
    explicit Folder(int records) {
        if (!bench_.files().AddUser("Ben")) {
            std::abort();
        }
        AddPasswords(records);
    }

    Application& app() { return bench_.app(); }
    QString settingsFile() const {
        return QString::fromStdString(bench_.Path("RPTPREV.INI").string());
    }
    ScriptedMessageService& messages() { return bench_.messages(); }

  private:
    void AddPasswords(int records) {
        FileManager& passwords = bench_.Passwords();
        DataFile& file = passwords.file();
        if (!file.Begin()) {
            std::abort();
        }
        Record record = passwords.NewRecord();
        for (int i = 0; i < records + 50; ++i) {
            const std::string password = bench_.Enciphered("pw-" + std::to_string(i * 7919));
            passwords.ClearAndPrime(record);
            record.SetText("P_:User", i < records ? "Ann" : "Ben");
            record.SetText("P_:Service", "Service " + std::to_string(i));
            record.SetText("P_:URL", "https://service" + std::to_string(i) + ".example");
            record.SetText("P_:Name", "ann" + std::to_string(i % 97));
            record.SetText("P_:Password", password);
            record.SetText("P_:ConfirmPassword", password);
            record.SetText("P_:Notes", Note(i));
            if (!file.Add(record)) {
                std::abort();
            }
        }
        if (!file.Commit()) {
            std::abort();
        }
    }

    BenchFolder bench_{"Ann", 80000};
};

// Takes what the preview gets: the heap in use and the pages at that moment; closes it.
class MeasuringPreview final : public report::PreviewService {
  public:
    void Preview(std::shared_ptr<const report::ReportPages> pages, const report::PreviewRequest&,
                 std::function<void(report::PreviewResult)> done) override {
        heldBytes = HeapBytes();
        wall = timer.elapsed() / 1000.0;
        cpu = CpuSeconds() - cpuStart;
        pageCount = pages->Count();
        pages.reset();
        done(report::PreviewResult::Close);
    }
    double heldBytes = 0;
    double wall = 0;
    double cpu = 0;
    double cpuStart = 0;
    int pageCount = 0;
    QElapsedTimer timer;
};

// What a run gave per record count, for the reference that draws as many pages.
struct RunFigures {
    int pages = 0;
    double wall = 0, cpu = 0, heldMB = 0, peakMB = 0;
};
std::map<int, RunFigures>& Runs() {
    static std::map<int, RunFigures> runs;
    return runs;
}

// Chooses Ann, the first user, in the log-in window once it shows and waits for the run to
// give its `response`; what went wrong, or nullptr.
const char* LogInAnnAndWait(const std::optional<int>& response) {
    SelectUsers* select = bench::Awaited<SelectUsers>(kWait);
    if (select == nullptr) {
        return "no log-in window";
    }
    auto* list = select->findChild<QTableView*>(QStringLiteral("userList"));
    list->setCurrentIndex(list->model()->index(0, 0));
    select->findChild<QPushButton*>(QStringLiteral("selectButton"))->click();
    return bench::Until([&] { return response.has_value(); }, kWait, true) ? nullptr
                                                                           : "the run did not end";
}

void BM_ReportRunToPreview(benchmark::State& state) {
    App();
    const int records = int(state.range(0));
    Folder folder(records);
    MeasuringPreview preview;
    report::ScopedPreviewService usePreview(preview);
    for (auto _ : state) {
        folder.messages().Answer(MessageButton::Yes);  // preview
        PasswordReportSetup setup;
        setup.settingsFile = folder.settingsFile();
        malloc_trim(0);
        const double before = HeapBytes();
        ResetPeak();
        preview.cpuStart = CpuSeconds();
        preview.timer.start();
        std::optional<int> response;
        PasswordReport* run = PasswordReport::Start(folder.app(), FixedReport::ByName, setup);
        QObject::connect(run, &PasswordReport::Finished, [&](int r) { response = r; });
        if (const char* error = LogInAnnAndWait(response)) {
            state.SkipWithError(error);
            return;
        }
        const RunFigures figures{preview.pageCount, preview.wall, preview.cpu,
                                 (preview.heldBytes - before) / 1e6, PeakMB()};
        state.counters["wall_s"] = figures.wall;
        state.counters["cpu_s"] = figures.cpu;
        state.counters["held_MB"] = figures.heldMB;
        state.counters["peak_MB"] = figures.peakMB;
        state.counters["pages"] = figures.pages;
        state.SetLabel("load " + bench::MachineLoad());
        Runs()[records] = figures;
    }
}
BENCHMARK(BM_ReportRunToPreview)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// The user-designed report of every field; the argument is the report font's size in points
// (0: the designs' own fonts).
void BM_CustomReportOfEveryField(benchmark::State& state) {
    App();
    const int records = 10000;
    const int points = int(state.range(0));
    Folder folder(records);
    CustomReportDesign design;
    for (const CustomReportField& field : CustomReportFields()) {
        design.controls.push_back(field.control);
    }
    if (!SaveCustomReportDesign(design, GlobalIniManager().FileName())) {
        state.SkipWithError("the design could not be kept");
        return;
    }
    if (points > 0) {
        folder.app().settings().fontType = "Liberation Serif";
        folder.app().settings().fontSize = std::to_string(points);
    }
    MeasuringPreview preview;
    report::ScopedPreviewService usePreview(preview);
    for (auto _ : state) {
        PasswordReportSetup setup;
        setup.settingsFile = folder.settingsFile();
        preview.pageCount = 0;
        preview.cpuStart = CpuSeconds();
        preview.timer.start();
        std::optional<int> response;
        CustomReport* run = CustomReport::Start(folder.app(), setup);
        QObject::connect(run, &CustomReport::Finished, [&](int r) { response = r; });
        CustomReportWindow* window = bench::Awaited<CustomReportWindow>(kWait);
        if (window == nullptr) {
            state.SkipWithError("no design window");
            return;
        }
        // Nothing queued: the note that the design does not fit is answered with its OK, the
        // preview question with its default, Yes.
        window->findChild<QPushButton*>(QStringLiteral("finishButton"))->click();
        const bool refused = bench::Until([&] { return response.has_value(); }, 2000, true);
        if (const char* error = refused ? nullptr : LogInAnnAndWait(response)) {
            state.SkipWithError(error);
            return;
        }
        state.counters["refused"] = refused ? 1 : 0;
        state.counters["wall_s"] = refused ? 0 : preview.wall;
        state.counters["pages"] = preview.pageCount;
        state.SetLabel("load " + bench::MachineLoad());
    }
}
BENCHMARK(BM_CustomReportOfEveryField)
    ->Arg(0)
    ->Arg(24)
    ->Arg(36)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// One page of the references: the records from `next` on, as "Passwords by Name" draws them.
void DrawReferencePage(QPainter& painter, int page, int perPage, int records, int& next) {
    static const QFont font = report::DeviceFont(report::MakeFont(QStringLiteral("Arial"), 8));
    painter.setFont(font);
    painter.drawText(1000, 1150, QStringLiteral("Passwords by Name"));
    for (int row = 0; row < perPage && next < records; ++row, ++next) {
        const int i = next;
        const int y = 1700 + row * 160;
        painter.drawText(1104, y, QStringLiteral("Service %1").arg(i));
        painter.drawText(2563, y, QStringLiteral("https://service%1.example").arg(i));
        painter.drawText(4021, y, QStringLiteral("ann%1").arg(i % 97));
        painter.drawText(5479, y, QStringLiteral("pw-%1").arg(i * 7919));
        const QString note = QString::fromStdString(Note(i));
        for (qsizetype at = 0; at < note.size(); at += 60) {
            painter.drawText(4021, y + 80 + int(at / 60) * 80, note.mid(at, 60));
        }
        painter.drawLine(1052, y + 150, 6948, y + 150);
    }
    painter.drawText(6250, 9150, QStringLiteral("Page %1").arg(page + 1));
}

// The bare reference: the same texts and lines on the same number of Letter pages, drawn with
// QPainter into QPictures that are held, as a preview holds its pages.
void BM_PlainQtPages(benchmark::State& state) {
    App();
    const int records = int(state.range(0));
    const RunFigures ours = Runs().count(records) != 0 ? Runs()[records] : RunFigures{};
    const int pages = ours.pages != 0 ? ours.pages : records / 45;
    const int perPage = (records + pages - 1) / pages;
    for (auto _ : state) {
        malloc_trim(0);
        const double before = HeapBytes();
        const double cpuStart = CpuSeconds();
        QElapsedTimer timer;
        timer.start();
        std::vector<QPicture> held;
        held.reserve(size_t(pages));
        int i = 0;
        for (int page = 0; page < pages; ++page) {
            QPicture& picture = held.emplace_back();
            QPainter painter(&picture);
            DrawReferencePage(painter, page, perPage, records, i);
        }
        const double wall = timer.elapsed() / 1000.0;
        const double cpu = CpuSeconds() - cpuStart;
        const double heldMB = (HeapBytes() - before) / 1e6;
        benchmark::DoNotOptimize(held.data());
        state.counters["wall_s"] = wall;
        state.counters["cpu_s"] = cpu;
        state.counters["held_MB"] = heldMB;
        state.counters["pages"] = pages;
        // The run's figures over these (when the run came first).
        if (ours.pages != 0) {
            state.counters["held_ratio"] = ours.heldMB / heldMB;
            state.counters["cpu_ratio"] = ours.cpu / cpu;
            state.counters["wall_ratio"] = ours.wall / wall;
        }
        state.SetLabel("load " + bench::MachineLoad());
    }
}
BENCHMARK(BM_PlainQtPages)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// The streaming reference for the process's peak memory: the same pages drawn straight into a
// PDF writer (its output thrown away), so nothing but the page being drawn is held.
void BM_PdfWriterPages(benchmark::State& state) {
    App();
    const int records = int(state.range(0));
    const RunFigures ours = Runs().count(records) != 0 ? Runs()[records] : RunFigures{};
    const int pages = ours.pages != 0 ? ours.pages : records / 45;
    const int perPage = (records + pages - 1) / pages;
    for (auto _ : state) {
        malloc_trim(0);
        ResetPeak();
        const double cpuStart = CpuSeconds();
        QElapsedTimer timer;
        timer.start();
        QFile sink(QStringLiteral("/dev/null"));
        if (!sink.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no /dev/null");
            return;
        }
        {
            QPdfWriter pdf(&sink);
            pdf.setResolution(1000);
            QPainter painter(&pdf);
            int i = 0;
            for (int page = 0; page < pages; ++page) {
                if (page > 0) {
                    pdf.newPage();
                }
                DrawReferencePage(painter, page, perPage, records, i);
            }
        }
        const double wall = timer.elapsed() / 1000.0;
        const double cpu = CpuSeconds() - cpuStart;
        const double peakMB = PeakMB();
        state.counters["wall_s"] = wall;
        state.counters["cpu_s"] = cpu;
        state.counters["peak_MB"] = peakMB;
        state.counters["pages"] = pages;
        if (ours.pages != 0) {
            state.counters["peak_ratio"] = ours.peakMB / peakMB;
            state.counters["cpu_ratio"] = ours.cpu / cpu;
        }
        state.SetLabel("load " + bench::MachineLoad());
    }
}
BENCHMARK(BM_PdfWriterPages)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
}  // namespace ql
