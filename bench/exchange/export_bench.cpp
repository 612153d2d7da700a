// CSV export of alice's records, all twenty fields, no header line: ours (the window "Choose
// Fields for Export..." opened as File > Tools > Export opens it, alice chosen in Select User,
// OK, the file named, the records written, offscreen) against the bare reference of the same
// rows with the same key through SQLCipher's C API alone (one SELECT of the twenty columns in
// the order of the export, each row written as a CSV line: texts quoted, numbers bare, the
// stored password in hexadecimal). Prints ours, the reference and their ratio (ours_ms,
// ref_ms, ratio) at 10,000 and 100,000 records. Ours also writes the dates and times by their
// pictures and clips every text, which the reference does not. Take the figures from a Release
// build.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "bench_folder.h"
#include "beside_reference.h"
#include "core/login/select_users.h"
#include "event_loop.h"
#include "exchange/csv_password_fields.h"
#include "exchange/export_passwords.h"

namespace ql {
namespace {

using Seconds = std::chrono::duration<double>;

constexpr int kWait = 600000;

// Ours: the export window opened, alice logged in, OK with the file named, run to its end.
// Empty when the export did not write every record.
std::optional<Seconds> Ours(BenchFolder& folder, const std::string& path, int64_t records) {
    const auto start = std::chrono::steady_clock::now();
    QPointer<ExportPasswords> window = OpenExportPasswords(folder.app());
    SelectUsers* select = window ? bench::Awaited<SelectUsers>(kWait) : nullptr;
    if (select == nullptr) {
        return std::nullopt;
    }
    auto* list = select->findChild<QTableView*>(QStringLiteral("userList"));
    list->setCurrentIndex(list->model()->index(0, 0));
    select->findChild<QPushButton*>(QStringLiteral("selectButton"))->click();
    auto* ok = window->findChild<QPushButton*>(QStringLiteral("okButton"));
    if (!bench::Until([&] { return window && ok->isEnabled(); }, kWait)) {
        return std::nullopt;
    }
    folder.messages().AnswerFile(QString::fromStdString(path));
    ok->click();
    bench::Until([&] { return !window; }, kWait);
    const Seconds run = std::chrono::steady_clock::now() - start;
    const auto& shown = folder.messages().Shown();
    if (window || shown.empty() || shown.back().request.title != "Done" ||
        shown.back().request.text !=
            QString::number(records) + QStringLiteral(" record(s) exported.")) {
        return std::nullopt;
    }
    return run;
}

// The twenty columns in the export's order, the password as its stored bytes in hexadecimal.
std::string ExportColumns() {
    std::string columns;
    for (size_t i = 0; i < kCsvPasswordFieldCount; ++i) {
        std::string name = CsvPasswordFields()[i].field;
        for (char& c : name) {
            c = char(std::toupper(static_cast<unsigned char>(c)));
        }
        name = "\"" + name + "\"";
        columns += (i > 0 ? ", " : "") + (i == kCsvPasswordIndex ? "hex(" + name + ")" : name);
    }
    return columns;
}

// The reference: the user's rows in the order of the service key, each written as a line.
// The number of lines written.
int64_t Reference(BenchFolder& folder, const std::string& path, Seconds& took) {
    const std::string key = folder.files().settings().cipherKey;
    const std::string sql = "SELECT " + ExportColumns() +
                            " FROM Pwd WHERE USER = 'alice' COLLATE NOCASE ORDER BY USER COLLATE "
                            "NOCASE, SERVICE COLLATE NOCASE, NAME COLLATE NOCASE";
    const auto start = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_open_v2(folder.Path("QL_DATA.TPS").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK ||
        sqlite3_key(db, key.data(), static_cast<int>(key.size())) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA cipher_page_size = 4096; PRAGMA cache_size = -32768", nullptr,
                     nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr) != SQLITE_OK) {
        std::abort();
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::abort();
    }
    int64_t lines = 0;
    std::string line;
    while (sqlite3_step(select) == SQLITE_ROW) {
        line.clear();
        for (int i = 0; i < int(kCsvPasswordFieldCount); ++i) {
            if (i > 0) {
                line += ',';
            }
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, i));
            const std::string_view value(text != nullptr ? text : "",
                                         size_t(sqlite3_column_bytes(select, i)));
            if (sqlite3_column_type(select, i) == SQLITE_INTEGER) {
                line += value;
                continue;
            }
            line += '"';
            for (char c : value) {
                line += c;
                if (c == '"') {
                    line += '"';
                }
            }
            line += '"';
        }
        line += "\r\n";
        std::fwrite(line.data(), 1, line.size(), out);
        ++lines;
    }
    if (std::fclose(out) != 0) {
        std::abort();
    }
    sqlite3_finalize(select);
    sqlite3_close_v2(db);
    took = std::chrono::steady_clock::now() - start;
    return lines;
}

void BM_ExportAllFields(benchmark::State& state) {
    // The windows need an application object; the benchmark's own main makes none.
    NeedApplication("export_bench");
    BenchFolder folder(int(state.range(0)), 80000);
    QTemporaryDir dir;
    const std::string ourFile = dir.filePath("export.csv").toStdString();
    const std::string referenceFile = dir.filePath("reference.csv").toStdString();
    Seconds ours{};
    Seconds reference{};
    for (auto _ : state) {
        const std::optional<Seconds> run = Ours(folder, ourFile, state.range(0));
        if (!run) {
            state.SkipWithError("the export did not write every record");
            break;
        }
        ours += *run;
        state.SetIterationTime(run->count());
        Seconds took{};
        if (Reference(folder, referenceFile, took) != state.range(0)) {
            state.SkipWithError("the reference did not write every record");
            break;
        }
        reference += took;
    }
    bench::ReportBesideReference(state, ours, reference);
}

BENCHMARK(BM_ExportAllFields)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ql
