// The password browse window (offscreen) on a data folder holding 100,000 records of one user:
// opening it up to the first page shown, and on every tab the tab's first page shown and
// Ctrl+End up to the last record shown. The reference is the same two 100-row pages read
// through bare SQLCipher statements on a connection opened once (no widgets); each prints ours
// and the reference side by side with their ratio.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "bench/support/bench_folder.h"
#include "bench/support/until.h"
#include "core/cipher/password_cipher.h"
#include "core/dictionary/dictionary.h"
#include "core/login/user_password.h"
#include "core/settings/settings_store.h"
#include "passwords/application.h"
#include "passwords/browse/password_list.h"
#include "passwords/browse_passwords.h"
#include "passwords/unavailable_desktop.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/ini_file_manager.h"
#include "platform/runtime/scripted_message_service.h"
#include "platform/ui/clipboard.h"

namespace ql {
namespace {

constexpr int kRecords = 100000;
constexpr int64_t kToday = 80000;
const std::string kCipherKey(64, '7');

using Seconds = std::chrono::duration<double>;

// How long a step may take before the benchmark gives up, in milliseconds.
constexpr int kWait = 30000;

// The order of each tab as bare statements: what the browse shows first and last.
struct RawTab {
    const char* name;
    const char* filter;
    const char* order;
};
const RawTab kTabs[] = {
    {"Service", "", "SERVICE COLLATE NOCASE, NAME COLLATE NOCASE"},
    {"URL", "", "URL COLLATE NOCASE, NAME COLLATE NOCASE"},
    {"Name", "", "NAME COLLATE NOCASE, SERVICE COLLATE NOCASE"},
    {"Date", "", "LASTCHANGEDATE, LASTCHANGETIME, SERVICE COLLATE NOCASE"},
    {"Expired", " AND EXPIRYDATE > 0 AND EXPIRYDATE <= 80000",
     "EXPIRYDATE, SERVICE COLLATE NOCASE"},
};

// One data folder, its dictionary and application object, made once and shared by every
// benchmark: a user without a password and 100,000 records of his, written in one
// transaction.
class Folder {
  public:
    static Folder& Get() {
        static Folder folder;
        return folder;
    }
    Application& app() { return bench_.app(); }
    std::filesystem::path DataPath() const { return bench_.Path("QL_DATA.TPS"); }

  private:
    Folder() { AddPasswords(); }

    void AddPasswords() {
        FileManager& passwords = bench_.Passwords();
        // One enciphered password serves every record: the list never shows it.
        const std::string password = bench_.Enciphered("bench-password");
        std::mt19937 random(42);
        DataFile& file = passwords.file();
        if (!file.Begin()) {
            std::abort();
        }
        Record record = passwords.NewRecord();
        for (int i = 0; i < kRecords; ++i) {
            passwords.ClearAndPrime(record);
            record.SetText("P_:User", "alice");
            record.SetText("P_:Service", "Service " + std::to_string(random() % 1000000) + "-" +
                                             std::to_string(i));
            record.SetText("P_:URL",
                           "https://host" + std::to_string(random() % 5000) + ".example/login");
            record.SetText("P_:Name", "user" + std::to_string(random() % 100000));
            record.SetText("P_:Password", password);
            record.SetText("P_:ConfirmPassword", password);
            record.SetNumber("P_:LastChangeDate", 70000 + random() % 10000);
            record.SetNumber("P_:LastChangeTime", 1 + random() % 8640000);
            record.SetNumber("P_:ExpiryDate", random() % 4 == 0 ? 0 : 75000 + random() % 10000);
            if (!file.Add(record)) {
                std::abort();
            }
        }
        if (!file.Commit()) {
            std::abort();
        }
    }

    BenchFolder bench_{"alice", kToday};
};

// A browse of the folder's user, logged in and showing its first page.
BrowsePasswords* OpenBrowse() {
    Application& app = Folder::Get().app();
    app.autoLoginUser = 1;
    QPointer<BrowsePasswords> browse = OpenBrowsePasswords(app);
    if (!browse || !Until(
                       [&] {
                           return !browse || (browse->Session().has_value() &&
                                              browse->List()->Model().rowCount() > 0);
                       },
                       kWait)) {
        return nullptr;
    }
    return browse;
}

void Close(BrowsePasswords* browse) {
    QPointer<BrowsePasswords> closing = browse;
    closing->close();
    Until([&] { return closing.isNull(); }, kWait);
}

// The bare reference: a tab's first and last 100-row pages, the service of each page's first row.
class RawPages {
  public:
    RawPages() {
        sqlite3_open_v2(Folder::Get().DataPath().c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_key(db_, kCipherKey.data(), static_cast<int>(kCipherKey.size()));
        sqlite3_exec(db_, "PRAGMA cipher_page_size = 4096; PRAGMA cache_size = -32768", nullptr,
                     nullptr, nullptr);
    }
    ~RawPages() { sqlite3_close(db_); }
    RawPages(const RawPages&) = delete;
    RawPages& operator=(const RawPages&) = delete;

    // The rows read, and the trimmed service of the page's first row; 0 rows on failure.
    size_t Page(const RawTab& tab, bool last, std::string& firstService) {
        std::string order = tab.order;
        if (last) {
            order += " DESC";
            for (size_t at = 0; (at = order.find(',', at)) != std::string::npos; at += 6) {
                order.replace(at, 1, " DESC,");
            }
        }
        const std::string sql = std::string("SELECT rowid, * FROM Pwd WHERE USER COLLATE ") +
                                "NOCASE = 'alice'" + tab.filter + " ORDER BY " + order +
                                (last ? ", rowid DESC" : ", rowid") + " LIMIT 100";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            return 0;
        }
        size_t rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                benchmark::DoNotOptimize(sqlite3_column_blob(statement, c));
            }
            if (rows++ == 0) {
                const int service = ServiceColumn(statement);
                const auto* text =
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, service));
                firstService = text != nullptr ? text : "";
                while (!firstService.empty() && firstService.back() == ' ') {
                    firstService.pop_back();
                }
            }
        }
        sqlite3_finalize(statement);
        return rows;
    }

  private:
    static int ServiceColumn(sqlite3_stmt* statement) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            if (QString::fromUtf8(sqlite3_column_name(statement, c))
                    .compare(QStringLiteral("SERVICE"), Qt::CaseInsensitive) == 0) {
                return c;
            }
        }
        return 0;
    }

    sqlite3* db_ = nullptr;
};

void Report(benchmark::State& state, Seconds ours, Seconds raw) {
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours.count() * 1000 / runs;
    state.counters["raw_ms"] = raw.count() * 1000 / runs;
    state.counters["ratio"] = ours.count() / raw.count();
}

// Opening the window up to its first page (Service tab), beside the bare first page.
void BM_OpenFirstPage(benchmark::State& state) {
    Folder::Get();
    RawPages raw;
    Seconds ours{}, reference{};
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        BrowsePasswords* browse = OpenBrowse();
        const auto shown = std::chrono::steady_clock::now();
        if (browse == nullptr) {
            state.SkipWithError("the browse did not show its first page");
            return;
        }
        std::string service;
        raw.Page(kTabs[0], false, service);
        const auto ended = std::chrono::steady_clock::now();
        ours += shown - started;
        reference += ended - shown;
        state.SetIterationTime(Seconds(shown - started).count());
        Close(browse);
    }
    Report(state, ours, reference);
    state.SetLabel(std::to_string(kRecords) + " records");
}
BENCHMARK(BM_OpenFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond);

// On an open browse: the tab chosen (from another tab) up to its page shown (the one around
// the record highlighted before), Ctrl+Home up to the first page shown and Ctrl+End up to the
// last record highlighted. The reference reads the first and the last page; the switch, a
// page read from a place in the order, is set against a first page. The first and last rows
// shown are checked against the reference's.
void BM_TabFirstAndLastPage(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    Folder::Get();
    RawPages raw;
    BrowsePasswords* browse = OpenBrowse();
    if (browse == nullptr) {
        state.SkipWithError("the browse did not show its first page");
        return;
    }
    auto* sheet = browse->findChild<QTabWidget*>(QStringLiteral("sheet"));
    auto* view = browse->findChild<QTableView*>(QStringLiteral("list"));
    PasswordList& list = *browse->List();
    BrowseModel& model = list.Model();
    const auto shownService = [&](int row) {
        return row < 0 ? std::string() : model.RecordAt(row).Clipped("P_:Service");
    };
    const auto press = [&](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(view, &event);
    };
    Seconds switchTime{}, firstTime{}, lastTime{}, rawFirst{}, rawLast{};
    for (auto _ : state) {
        // Untimed: leave for another tab so that choosing this one makes a fresh order.
        sheet->setCurrentIndex((index + 1) % 5);
        Until([&] { return list.CurrentTab() == (index + 1) % 5 + 1; }, kWait);

        const auto started = std::chrono::steady_clock::now();
        sheet->setCurrentIndex(index);
        const bool switched = Until(
            [&] {
                return list.CurrentTab() == index + 1 && model.rowCount() > 0 && view->isVisible();
            },
            kWait);
        const auto atSwitch = std::chrono::steady_clock::now();
        press(Qt::Key_Home);
        const bool first = Until([&] { return list.CurrentRow() == 0; }, kWait);
        const auto atFirst = std::chrono::steady_clock::now();
        const std::string firstShown = shownService(0);
        press(Qt::Key_End);
        const bool last = Until([&] { return list.CurrentRow() == model.rowCount() - 1; }, kWait);
        const auto ended = std::chrono::steady_clock::now();
        if (!switched || !first || !last) {
            state.SkipWithError("a page was not shown");
            break;
        }
        switchTime += atSwitch - started;
        firstTime += atFirst - atSwitch;
        lastTime += ended - atFirst;
        state.SetIterationTime(Seconds(ended - started).count());

        std::string rawFirstService, rawLastService;
        const auto rawStarted = std::chrono::steady_clock::now();
        const size_t firstRows = raw.Page(kTabs[index], false, rawFirstService);
        const auto rawBetween = std::chrono::steady_clock::now();
        const size_t lastRows = raw.Page(kTabs[index], true, rawLastService);
        const auto rawEnded = std::chrono::steady_clock::now();
        rawFirst += rawBetween - rawStarted;
        rawLast += rawEnded - rawBetween;
        if (firstRows == 0 || lastRows == 0) {
            state.SkipWithError("the reference read no rows");
            break;
        }
        if (firstShown != rawFirstService || shownService(list.CurrentRow()) != rawLastService) {
            state.SkipWithError(("the browse showed " + firstShown + " .. " +
                                 shownService(list.CurrentRow()) + ", the reference read " +
                                 rawFirstService + " .. " + rawLastService)
                                    .c_str());
            break;
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["switch_ms"] = switchTime.count() * 1000 / runs;
    state.counters["first_ms"] = firstTime.count() * 1000 / runs;
    state.counters["last_ms"] = lastTime.count() * 1000 / runs;
    state.counters["raw_first_ms"] = rawFirst.count() * 1000 / runs;
    state.counters["raw_last_ms"] = rawLast.count() * 1000 / runs;
    state.counters["ratio"] =
        (switchTime + firstTime + lastTime).count() / (rawFirst + rawFirst + rawLast).count();
    state.SetLabel(std::string(kTabs[index].name) + " tab, " + std::to_string(kRecords) +
                   " records");
    Close(browse);
}
BENCHMARK(BM_TabFirstAndLastPage)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ql

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
