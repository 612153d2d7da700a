// A fixed report of 10,000 records to PDF: the user's records read through the report's
// reader, their passwords deciphered and their bands laid out, then the stored pages written
// as PDF; and the same pages printed three times, replayed rather than laid out again. The
// bare reference paints the same texts straight into a PDF with QPainter, one line per field.
// Each case prints its time and the peak memory of the process so far.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "core/cipher/password_cipher.h"
#include "core/dictionary/dictionary.h"
#include "platform/report/report_pages.h"
#include "platform/report/report_writer.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/scripted_message_service.h"
#include "reports/fixed_report_layouts.h"
#include "reports/password_reader.h"

namespace ql {
namespace {

constexpr int kRecords = 10000;

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

QApplication& App() {
    static int argc = 1;
    static char name[] = "report_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A data folder with kRecords records of one user and a few of another.
struct Folder {
    Folder() {
        settings.folder = dir.path().toStdString();
        settings.cipherKey = std::string(64, '7');
        errors.Initialize();
        dictionary.Initialize(errors, settings, clock);
        dictionary.Relate(DataFileId::Passwords).OpenWithRelated();
        FileManager& passwords = dictionary.Access(DataFileId::Passwords);
        for (int i = 0; i < kRecords + 50; ++i) {
            Record record = passwords.NewRecord();
            passwords.ClearAndPrime(record);
            record.SetText("P_:User", i < kRecords ? "Ann" : "Ben");
            record.SetText("P_:Service", "Service " + std::to_string(i));
            record.SetText("P_:URL", "https://service" + std::to_string(i) + ".example");
            record.SetText("P_:Name", "ann" + std::to_string(i % 97));
            record.SetText("P_:Password", "pw-" + std::to_string(i * 7919));
            record.SetText("P_:Notes", i % 10 == 0 ? std::string(300, 'n') : std::string("note"));
            passwords.StorePrimedRecordSilently(record);
        }
    }
    ~Folder() { dictionary.Shutdown(); }

    FakeClock clock{80000, 100};
    ScriptedMessageService messages;
    ScopedMessageService use{messages};
    QTemporaryDir dir;
    DataFileSettings settings;
    ErrorManager errors;
    Dictionary dictionary;
};

Folder& SampleFolder() {
    static Folder* folder = new Folder;
    return *folder;
}

// The run's work for "Passwords by Name": read, decipher, lay out.
report::ReportPages ByNamePages() {
    Folder& folder = SampleFolder();
    FileManager& passwords = folder.dictionary.Access(DataFileId::Passwords);
    ViewPasswordReader reader(passwords.file());
    reader.Open("P_:KEYNAME", "Ann");
    Record record = passwords.NewRecord();
    report::ReportWriter writer(PasswordsByNameLayout());
    const report::Band& detail = *writer.Layout().FindBand(report::BandKind::Detail);
    while (reader.Next(record) == PasswordReader::Step::Record) {
        PasswordFields fields;
        const std::string stored = record.Text("P_:Password");
        std::copy_n(stored.begin(), std::min(stored.size(), fields.password.size()),
                    fields.password.begin());
        DecryptPassword(folder.settings.cipherKey, 0, fields.password, fields.confirmPassword);
        report::BandValues values;
        for (const char* field : {"P_:Service", "P_:URL", "P_:Name", "P_:Notes"}) {
            values.Set(field, QString::fromStdString(record.Clipped(field)));
        }
        values.Set("P_:Password",
                   QString::fromLatin1(reinterpret_cast<const char*>(fields.password.data()),
                                       int(fields.password.size()))
                       .trimmed());
        writer.Print(detail, values);
    }
    return writer.TakePages();
}

void Report(benchmark::State& state, int pages) {
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = PeakMegabytes();
}

void BM_ByNameReportToPdf(benchmark::State& state) {
    App();
    SampleFolder();
    QTemporaryDir out;
    int pages = 0;
    for (auto _ : state) {
        const report::ReportPages laidOut = ByNamePages();
        pages = laidOut.Count();
        report::WritePdf(laidOut, out.filePath("report.pdf"));
    }
    Report(state, pages);
}
BENCHMARK(BM_ByNameReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ByNameLayoutOnly(benchmark::State& state) {
    App();
    SampleFolder();
    int pages = 0;
    for (auto _ : state) {
        pages = ByNamePages().Count();
    }
    Report(state, pages);
}
BENCHMARK(BM_ByNameLayoutOnly)->Unit(benchmark::kMillisecond)->Iterations(2);

// Copies cost painting only: the pages laid out once are replayed per copy.
void BM_ReplayCopies(benchmark::State& state) {
    App();
    const report::ReportPages laidOut = ByNamePages();
    QTemporaryDir out;
    for (auto _ : state) {
        report::PrinterChoice choice;
        choice.copies = int(state.range(0));
        choice.collate = true;
        report::WritePdf(laidOut, out.filePath("copies.pdf"),
                         report::PageSequence(laidOut.Count(), choice));
    }
    Report(state, laidOut.Count() * int(state.range(0)));
}
BENCHMARK(BM_ReplayCopies)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(2);

// The bare reference: the same texts painted straight into a PDF, no bands, no wrapping.
void BM_PlainQtReference(benchmark::State& state) {
    App();
    QTemporaryDir out;
    int pages = 0;
    for (auto _ : state) {
        QPdfWriter pdf(out.filePath("plain.pdf"));
        pdf.setResolution(1200);
        QPainter painter(&pdf);
        painter.setFont(QFont(QStringLiteral("Liberation Sans"), 8));
        const int lineHeight = painter.fontMetrics().height();
        const int pageHeight = painter.viewport().height();
        int y = lineHeight;
        pages = 1;
        for (int i = 0; i < kRecords; ++i) {
            if (y + 2 * lineHeight > pageHeight) {
                pdf.newPage();
                y = lineHeight;
                ++pages;
            }
            const QString n = QString::number(i);
            painter.drawText(0, y, QStringLiteral("Service ") + n);
            painter.drawText(1700, y, QStringLiteral("https://service") + n + ".example");
            painter.drawText(3600, y, QStringLiteral("ann") + QString::number(i % 97));
            painter.drawText(5400, y, QStringLiteral("pw-") + QString::number(i * 7919));
            painter.drawText(3600, y + lineHeight, QStringLiteral("note"));
            y += 2 * lineHeight + lineHeight / 2;
        }
    }
    Report(state, pages);
}
BENCHMARK(BM_PlainQtReference)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace ql
