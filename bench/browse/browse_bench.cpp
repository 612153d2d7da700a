// The password browse window (offscreen) on a data folder holding 100,000 records of one user.
// Opening it is timed as the user meets it: from the command up to the list's first paint with
// its rows, beside a plain Qt window (a table of the same columns) showing the same first page,
// read through a bare SQLCipher statement on a connection opened once. On every tab: the tab's
// page shown and Ctrl+Home / Ctrl+End up to the first / last record shown, beside the same two
// 100-row pages read through bare statements. Each prints ours and the reference side by side
// with their ratio and the machine's load. The folder is made once and reused (see
// bench/support).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "event_loop.h"
#include "passwords/application.h"
#include "passwords/browse/password_list.h"
#include "passwords/browse_passwords.h"

namespace ql {
namespace {

using bench::Until;

constexpr int kRecords = 100000;
constexpr int64_t kToday = 80000;

using Seconds = std::chrono::duration<double>;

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

// The 100,000-record data folder and the application object, opened once and shared by every
// benchmark.
BenchFolder& Folder() {
    static BenchFolder folder(kRecords, kToday);
    return folder;
}

// A browse of the folder's user, logged in and showing its first page.
BrowsePasswords* OpenBrowse() {
    Application& app = Folder().app();
    app.autoLoginUser = 1;
    QPointer<BrowsePasswords> browse = OpenBrowsePasswords(app);
    if (!browse || !Until([&] {
            return !browse ||
                   (browse->Session().has_value() && browse->List()->Model().rowCount() > 0);
        })) {
        return nullptr;
    }
    return browse;
}

void Close(BrowsePasswords* browse) {
    QPointer<BrowsePasswords> closing = browse;
    closing->close();
    Until([&] { return closing.isNull(); });
}

// The bare reference: a tab's first and last 100-row pages, the service of each page's first row.
class RawPages {
  public:
    RawPages() {
        const std::string& key = Folder().app().CipherKey();
        sqlite3_open_v2(Folder().Path("QL_DATA.TPS").c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_key(db_, key.data(), static_cast<int>(key.size()));
        sqlite3_exec(db_, "PRAGMA cipher_page_size = 4096; PRAGMA cache_size = -32768", nullptr,
                     nullptr, nullptr);
    }
    ~RawPages() { sqlite3_close(db_); }
    RawPages(const RawPages&) = delete;
    RawPages& operator=(const RawPages&) = delete;

    // The first page of the Service tab as the list's shown columns give it, as texts.
    std::vector<QStringList> ShownColumns() {
        std::vector<QStringList> rows;
        sqlite3_stmt* statement = nullptr;
        const char* sql =
            "SELECT SERVICE, URL, NAME, NOTES, EXPIRYDATE, LASTCHANGEDATE FROM Pwd WHERE USER "
            "COLLATE NOCASE = 'alice' ORDER BY SERVICE COLLATE NOCASE, NAME COLLATE NOCASE, "
            "rowid LIMIT 100";
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
            return rows;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row.append(QString::fromUtf8(text != nullptr ? text : "").trimmed());
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        return rows;
    }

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

void Report(benchmark::State& state, Seconds ours, Seconds raw, const std::string& load) {
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours.count() * 1000 / runs;
    state.counters["raw_ms"] = raw.count() * 1000 / runs;
    state.counters["ratio"] = ours.count() / raw.count();
    state.SetLabel(std::to_string(kRecords) + " records; load " + load + " / " +
                   bench::MachineLoad());
}

// Notes the first paint of a list's rows: a table view's viewport painted while its model holds
// rows, in a window of the kind.
template <class Window>
class RowsPainted : public QObject {
  public:
    RowsPainted() { qApp->installEventFilter(this); }
    ~RowsPainted() override { qApp->removeEventFilter(this); }
    std::optional<std::chrono::steady_clock::time_point> painted;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || painted || !watched->isWidgetType()) {
            return false;
        }
        auto* view = qobject_cast<QTableView*>(watched->parent());
        if (view != nullptr && view->viewport() == watched && view->model() != nullptr &&
            view->model()->rowCount() > 0 && qobject_cast<Window*>(view->window()) != nullptr) {
            painted = std::chrono::steady_clock::now();
        }
        return false;
    }
};

// The reference: a plain Qt window with a table of the same columns, filled from the same first
// page read through a bare statement, up to its rows' first paint.
class PlainPage : public QWidget {
    Q_OBJECT
};

Seconds PlainPageShown(RawPages& raw) {
    RowsPainted<PlainPage> watch;
    const auto started = std::chrono::steady_clock::now();
    const std::vector<QStringList> rows = raw.ShownColumns();
    PlainPage window;
    auto* model = new QStandardItemModel(int(rows.size()), 6, &window);
    model->setHorizontalHeaderLabels({QStringLiteral("Service"), QStringLiteral("URL/Document"),
                                      QStringLiteral("Name"), QStringLiteral("Notes"),
                                      QStringLiteral("Expiry Date"),
                                      QStringLiteral("Last Change Date")});
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < 6; ++c) {
            model->setItem(r, c, new QStandardItem(rows[size_t(r)][c]));
        }
    }
    auto* view = new QTableView(&window);
    view->setModel(model);
    window.resize(800, 500);
    view->resize(window.size());
    window.show();
    Until([&] { return watch.painted.has_value(); });
    return (watch.painted ? *watch.painted : std::chrono::steady_clock::now()) - started;
}

// Opening the window, from the command up to its list's rows painted (Service tab), beside the
// plain window showing the same page.
void BM_OpenToPaintedList(benchmark::State& state) {
    Folder();
    RawPages raw;
    const std::string load = bench::MachineLoad();
    Seconds ours{}, reference{};
    for (auto _ : state) {
        RowsPainted<BrowsePasswords> watch;
        const auto started = std::chrono::steady_clock::now();
        BrowsePasswords* browse = OpenBrowse();
        if (browse == nullptr || !Until([&] { return watch.painted.has_value(); })) {
            state.SkipWithError("the browse did not show its first page");
            return;
        }
        const Seconds took = *watch.painted - started;
        Close(browse);
        ours += took;
        reference += PlainPageShown(raw);
        state.SetIterationTime(took.count());
    }
    Report(state, ours, reference, load);
}
BENCHMARK(BM_OpenToPaintedList)->UseManualTime()->Unit(benchmark::kMillisecond);

// On an open browse: the tab chosen (from another tab) up to its page shown (the one around
// the record highlighted before), Ctrl+Home up to the first page shown and Ctrl+End up to the
// last record highlighted. The reference reads the first and the last page; the switch, a
// page read from a place in the order, is set against a first page. The first and last rows
// shown are checked against the reference's.
void BM_TabFirstAndLastPage(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    Folder();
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
    const std::string load = bench::MachineLoad();
    Seconds switchTime{}, firstTime{}, lastTime{}, rawFirst{}, rawLast{};
    for (auto _ : state) {
        // Untimed: leave for another tab so that choosing this one makes a fresh order.
        sheet->setCurrentIndex((index + 1) % 5);
        Until([&] { return list.CurrentTab() == (index + 1) % 5 + 1; });

        const auto started = std::chrono::steady_clock::now();
        sheet->setCurrentIndex(index);
        const bool switched = Until([&] {
            return list.CurrentTab() == index + 1 && model.rowCount() > 0 && view->isVisible();
        });
        const auto atSwitch = std::chrono::steady_clock::now();
        press(Qt::Key_Home);
        const bool first = Until([&] { return list.CurrentRow() == 0; });
        const auto atFirst = std::chrono::steady_clock::now();
        const std::string firstShown = shownService(0);
        press(Qt::Key_End);
        const bool last = Until([&] { return list.CurrentRow() == model.rowCount() - 1; });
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
                   " records; load " + load + " / " + bench::MachineLoad());
    Close(browse);
}
BENCHMARK(BM_TabFirstAndLastPage)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ql

#include "browse_bench.moc"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
