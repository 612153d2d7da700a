// The password browse window (offscreen) on a data folder holding 100,000 records of one user.
// Opening it is timed as the user meets it: from the command up to the list's first paint with
// its rows, beside a plain Qt window (a table of the same columns) showing the same first page,
// read through a bare SQLCipher statement on a connection opened once. On every tab: the tab's
// page and Ctrl+Home / Ctrl+End each up to the list painted with that page, beside the same two
// 100-row pages read through bare statements and painted in a plain Qt table. Each prints ours
// and the reference side by side with their ratio and the machine's load. The folder is made once
// and reused (see bench/support).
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
#include <functional>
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

    // The rows read (their shown columns as texts into `shown`), and the trimmed service of the
    // page's first row; 0 rows on failure.
    size_t Page(const RawTab& tab, bool last, std::string& firstService,
                std::vector<QStringList>& shown) {
        shown.clear();
        std::string order = tab.order;
        if (last) {
            order += " DESC";
            for (size_t at = 0; (at = order.find(',', at)) != std::string::npos; at += 6) {
                order.replace(at, 1, " DESC,");
            }
        }
        const std::string sql = std::string(
                                    "SELECT SERVICE, URL, NAME, NOTES, EXPIRYDATE, "
                                    "LASTCHANGEDATE FROM Pwd WHERE USER COLLATE ") +
                                "NOCASE = 'alice'" + tab.filter + " ORDER BY " + order +
                                (last ? ", rowid DESC" : ", rowid") + " LIMIT 100";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            return 0;
        }
        size_t rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row.append(QString::fromUtf8(text != nullptr ? text : "").trimmed());
            }
            if (rows++ == 0) {
                firstService = row.value(0).toStdString();
            }
            shown.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        return rows;
    }

  private:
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

// Notes the first paint of a table's viewport that shows what `shows` asks for.
class PaintedWhen : public QObject {
  public:
    PaintedWhen(QTableView& view, std::function<bool()> shows)
        : viewport_(view.viewport()), shows_(std::move(shows)) {
        viewport_->installEventFilter(this);
    }
    ~PaintedWhen() override { viewport_->removeEventFilter(this); }
    std::optional<std::chrono::steady_clock::time_point> painted;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == viewport_ && event->type() == QEvent::Paint && !painted && shows_()) {
            painted = std::chrono::steady_clock::now();
        }
        return false;
    }

  private:
    QWidget* viewport_;
    std::function<bool()> shows_;
};

// The reference's window: a plain Qt table of the shown columns, open beside the browse; each
// page read through a bare statement is put into it and timed up to its paint.
class PlainTable {
  public:
    PlainTable() : model_(0, 6, &window_), view_(new QTableView(&window_)) {
        view_->setModel(&model_);
        window_.resize(800, 500);
        view_->resize(window_.size());
        window_.show();
        Until([&] { return view_->isVisible(); });
    }

    // Reads the page and shows it; the time to its paint, nothing when nothing was read.
    std::optional<Seconds> ShowPage(RawPages& raw, const RawTab& tab, bool last,
                                    std::string& firstService) {
        const auto started = std::chrono::steady_clock::now();
        std::vector<QStringList> rows;
        if (raw.Page(tab, last, firstService, rows) == 0) {
            return std::nullopt;
        }
        const QString first = rows.front().value(0);
        PaintedWhen watch(
            *view_, [&] { return model_.rowCount() > 0 && model_.item(0, 0)->text() == first; });
        model_.setRowCount(0);
        for (const QStringList& row : rows) {
            QList<QStandardItem*> items;
            for (const QString& text : row) {
                items.append(new QStandardItem(text));
            }
            model_.appendRow(items);
        }
        if (!Until([&] { return watch.painted.has_value(); })) {
            return std::nullopt;
        }
        return *watch.painted - started;
    }

  private:
    PlainPage window_;
    QStandardItemModel model_;
    QTableView* view_;
};

// On an open browse: the tab chosen (from another tab) up to its page painted (the one around
// the record highlighted before), Ctrl+Home up to the first page painted and Ctrl+End up to the
// list painted with the last record highlighted. The reference reads the first and the last
// page through bare statements and paints each in a plain Qt table; the switch, a page read
// from a place in the order, is set against a first page. The first and last rows shown are
// checked against the reference's.
void BM_TabFirstAndLastPage(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    Folder();
    RawPages raw;
    BrowsePasswords* browse = OpenBrowse();
    if (browse == nullptr) {
        state.SkipWithError("the browse did not show its first page");
        return;
    }
    PlainTable plain;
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
    // Runs the step and waits for the list's paint that shows what `shows` asks for; the
    // moment of that paint, nothing when it did not come.
    const auto paintedAfter =
        [&](const std::function<void()>& step,
            std::function<bool()> shows) -> std::optional<std::chrono::steady_clock::time_point> {
        PaintedWhen watch(*view, std::move(shows));
        step();
        if (!Until([&] { return watch.painted.has_value(); }, 10000)) {
            return std::nullopt;
        }
        return watch.painted;
    };
    const std::string load = bench::MachineLoad();
    Seconds switchTime{}, firstTime{}, lastTime{}, rawSwitch{}, rawFirst{}, rawLast{};
    for (auto _ : state) {
        // Untimed: leave for another tab so that choosing this one makes a fresh order.
        sheet->setCurrentIndex((index + 1) % 5);
        Until([&] { return list.CurrentTab() == (index + 1) % 5 + 1; });

        const auto started = std::chrono::steady_clock::now();
        const auto atSwitch =
            paintedAfter([&] { sheet->setCurrentIndex(index); },
                         [&] { return list.CurrentTab() == index + 1 && model.rowCount() > 0; });
        const auto atFirst =
            paintedAfter([&] { press(Qt::Key_Home); }, [&] { return list.CurrentRow() == 0; });
        const std::string firstShown = shownService(0);
        const auto ended = paintedAfter(
            [&] { press(Qt::Key_End); },
            [&] { return model.rowCount() > 0 && list.CurrentRow() == model.rowCount() - 1; });
        if (!atSwitch || !atFirst || !ended) {
            state.SkipWithError("a page was not painted");
            break;
        }
        switchTime += *atSwitch - started;
        firstTime += *atFirst - *atSwitch;
        lastTime += *ended - *atFirst;
        state.SetIterationTime(Seconds(*ended - started).count());

        std::string rawSwitchService, rawFirstService, rawLastService;
        const auto switched = plain.ShowPage(raw, kTabs[index], false, rawSwitchService);
        const auto first = plain.ShowPage(raw, kTabs[index], false, rawFirstService);
        const auto last = plain.ShowPage(raw, kTabs[index], true, rawLastService);
        if (!switched || !first || !last) {
            state.SkipWithError("the reference read or painted no rows");
            break;
        }
        rawSwitch += *switched;
        rawFirst += *first;
        rawLast += *last;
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
    state.counters["ref_switch_ms"] = rawSwitch.count() * 1000 / runs;
    state.counters["ref_first_ms"] = rawFirst.count() * 1000 / runs;
    state.counters["ref_last_ms"] = rawLast.count() * 1000 / runs;
    state.counters["ratio"] =
        (switchTime + firstTime + lastTime).count() / (rawSwitch + rawFirst + rawLast).count();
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
