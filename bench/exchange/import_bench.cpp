// CSV import into an empty folder: ours (the window "Assign fields for Import...", A&uto from
// the file's header line, OK, then the run behind its progress window, offscreen) against the
// bare reference of the same rows with the same key through SQLCipher's C API alone (the lines
// into a temporary table, then one INSERT ... SELECT into Passwords). Prints ours, the
// reference and their ratio (ours_ms, ref_ms, ratio) at 10,000 and 100,000 lines. Ours also
// enciphers every password, which the reference does not. Take the figures from a Release
// build.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "beside_reference.h"
#include "exchange/csv_file.h"
#include "exchange/import_passwords.h"

namespace ql {
namespace {

using Seconds = std::chrono::duration<double>;

std::string WriteCsv(const QTemporaryDir& dir, int64_t lines) {
    const std::string path = dir.filePath("import.csv").toStdString();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "\"P_:Service\",\"P_:Name\",\"P_:Password\"\r\n";
    for (int64_t i = 0; i < lines; ++i) {
        out << "\"Service " << i << "\",\"name " << i << "\",\"pw" << i << "\"\r\n";
    }
    return path;
}

// Ours: the import window opened on the file as StartImportPasswords opens it (the log-in
// done), assigned automatically, run to its end.
Seconds Ours(BenchFolder& folder, const std::string& path) {
    UserSession session;
    session.user.SetText("U_:Name", "alice");
    if (folder.files()
            .dictionary()
            .Access(DataFileId::Users)
            .FetchSilently("U_:KEYNAME", session.user) != CompletionLevel::Benign) {
        std::abort();
    }
    const auto start = std::chrono::steady_clock::now();
    folder.messages().AnswerFile(QString::fromStdString(path));
    auto csv = std::make_unique<CsvFile>();
    const int64_t size = csv->OpenImport({});
    if (size == 0 || csv->ReadLine() == 0) {
        std::abort();
    }
    std::vector<ImportPasswords::Column> columns;
    while (csv->NextField() != CsvFieldResult::None) {
        columns.push_back({QStringLiteral("Field_") + QString::number(columns.size() + 1),
                           QStringLiteral("@S1000"),
                           QString::fromStdString(csv->Field()).trimmed()});
    }
    csv->SetFile();
    csv->ReadLine();
    QPointer<ImportPasswords> window = new ImportPasswords(
        folder.app(), std::move(session), std::move(csv), size, std::move(columns), false);
    if (!window->Start()) {
        std::abort();
    }
    window->findChild<QPushButton*>(QStringLiteral("autoButton"))->click();
    window->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    while (window) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return std::chrono::steady_clock::now() - start;
}

void Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::abort();
    }
}

// The reference: the file's lines into a temporary table, then one INSERT ... SELECT.
Seconds Reference(BenchFolder& folder, const std::string& path) {
    const std::string key = folder.files().settings().cipherKey;
    const auto start = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(folder.Path("QL_DATA.TPS").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK ||
        sqlite3_key(db, key.data(), static_cast<int>(key.size())) != SQLITE_OK) {
        std::abort();
    }
    Exec(db,
         "PRAGMA cipher_page_size = 4096; PRAGMA temp_store = MEMORY; PRAGMA cache_size = "
         "-32768; CREATE TEMP TABLE lines(service, name, password); BEGIN IMMEDIATE");
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO lines VALUES(?1, ?2, ?3)", -1, &insert, nullptr) !=
        SQLITE_OK) {
        std::abort();
    }
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        // "a","b","c"\r
        std::vector<std::string> fields;
        size_t at = 1;
        for (size_t end; (end = line.find('"', at)) != std::string::npos; at = end + 3) {
            fields.push_back(line.substr(at, end - at));
        }
        for (int i = 0; i < 3; ++i) {
            sqlite3_bind_text(insert, i + 1, fields[size_t(i)].data(),
                              static_cast<int>(fields[size_t(i)].size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(insert) != SQLITE_DONE) {
            std::abort();
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(db,
         "INSERT INTO Pwd (ID, USER, SERVICE, NAME, PASSWORD, CONFIRMPASSWORD) SELECT "
         "rowid, 'alice', service, name, password, password FROM lines; COMMIT");
    sqlite3_close_v2(db);
    return std::chrono::steady_clock::now() - start;
}

void BM_ImportIntoAnEmptyFolder(benchmark::State& state) {
    // The windows need an application object; the benchmark's own main makes none.
    NeedApplication("import_bench");
    QTemporaryDir dir;
    const std::string path = WriteCsv(dir, state.range(0));
    Seconds ours{};
    Seconds reference{};
    for (auto _ : state) {
        {
            BenchFolder folder("alice", 80000);
            const Seconds run = Ours(folder, path);
            int64_t imported = 0;
            if (!folder.Passwords().file().Count(imported) || imported != state.range(0)) {
                state.SkipWithError("the import did not add every line");
            }
            ours += run;
            state.SetIterationTime(run.count());
        }
        BenchFolder folder("alice", 80000);
        reference += Reference(folder, path);
    }
    bench::ReportBesideReference(state, ours, reference);
}

BENCHMARK(BM_ImportIntoAnEmptyFolder)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ql
