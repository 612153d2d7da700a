// The storage layer beside the bare SQLCipher C API on the program's own Passwords table
// (its fields, keys and order indexes) with 1,000, 10,000 and 100,000 records of one user:
// one-transaction insert, and for each browse tab the orders, ranges and filters as the
// password browse issues them, reading 100-row pages (first, last, and the page past the
// last one read), and a filtered count. Each prints ours and the bare reference side by side
// with their ratio.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_directory.h"
#include "core/dictionary/dictionary_schemas.h"
#include "platform/storage/data_file.h"

namespace ql {
namespace {

constexpr int kRecords = 100000;
constexpr size_t kPage = 100;
constexpr int64_t kToday = 80000;
constexpr const char* kPassword = "bench-owner-password";

const TableSchema& Schema() {
    return PasswordsSchema();
}

using bench::BenchDir;

struct Sample {
    std::string service, url, name, password;
    int64_t changeDate, changeTime, expiry;
};

std::vector<Sample> Samples() {
    std::mt19937 random(42);
    std::vector<Sample> samples;
    for (int i = 0; i < kRecords; ++i) {
        Sample s;
        s.service = "Service " + std::to_string(random() % 1000000) + "-" + std::to_string(i);
        s.url = "https://host" + std::to_string(random() % 5000) + ".example/login";
        s.name = "user" + std::to_string(random() % 100000);
        s.password.resize(128);
        for (char& c : s.password) {
            c = static_cast<char>(random());
        }
        s.changeDate = 70000 + random() % 10000;
        s.changeTime = 1 + random() % 8640000;
        s.expiry = random() % 4 == 0 ? 0 : 75000 + random() % 10000;
        samples.push_back(std::move(s));
    }
    return samples;
}

const std::vector<Sample>& SampleData() {
    static const std::vector<Sample> samples = Samples();
    return samples;
}

void Fill(Record& record, const Sample& s) {
    record.Clear();
    record.SetText("P_:User", "alice");
    record.SetText("P_:Service", s.service);
    record.SetText("P_:URL", s.url);
    record.SetText("P_:Name", s.name);
    record.SetText("P_:Password", s.password);
    record.SetText("P_:ConfirmPassword", s.password);
    record.SetNumber("P_:LastChangeDate", s.changeDate);
    record.SetNumber("P_:LastChangeTime", s.changeTime);
    record.SetNumber("P_:ExpiryDate", s.expiry);
    record.SetNumber("P_:Level", 4000);
}

// The files that the read benchmarks share, one per size, made once by the layer.
std::filesystem::path SharedFile(int records) {
    static std::map<int, std::filesystem::path> files;
    auto it = files.find(records);
    if (it != files.end()) {
        return it->second;
    }
    std::filesystem::path file = BenchDir() / ("QL_DATA" + std::to_string(records) + ".TPS");
    DataFile data(Schema());
    if (!data.Open(file, kPassword, {.create = true}) || !data.Begin()) {
        std::abort();
    }
    Record record(Schema());
    for (int i = 0; i < records; ++i) {
        Fill(record, SampleData()[size_t(i)]);
        if (!data.Add(record)) {
            std::abort();
        }
    }
    data.Commit();
    return files[records] = file;
}

using Seconds = std::chrono::duration<double>;

// The statements that make the program's Passwords table in an empty file: its columns, keys
// and order indexes, as the layer creates them.
std::vector<std::string> SchemaStatements() {
    const std::filesystem::path file = BenchDir() / "SCHEMA.TPS";
    {
        DataFile data(Schema());
        if (!data.Open(file, kPassword, {.create = true})) {
            std::abort();
        }
    }
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_key(db, kPassword, static_cast<int>(strlen(kPassword)));
    sqlite3_exec(db, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT sql FROM sqlite_master WHERE tbl_name = 'Pwd' AND sql IS NOT NULL "
                       "ORDER BY type = 'table' DESC",
                       -1, &statement, nullptr);
    std::vector<std::string> statements;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        statements.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return statements;
}

// 100,000 records in one transaction: through the layer, and through the C API into the same
// table and indexes.
void BM_Insert(benchmark::State& state) {
    SampleData();
    const std::vector<std::string> schema = SchemaStatements();
    int run = 0;
    Seconds ours{}, raw{};
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        {
            std::filesystem::path file = BenchDir() / ("insert" + std::to_string(run) + ".TPS");
            DataFile data(Schema());
            data.Open(file, kPassword, {.create = true});
            data.Begin();
            Record record(Schema());
            for (const Sample& s : SampleData()) {
                Fill(record, s);
                data.Add(record);
            }
            data.Commit();
        }
        const auto between = std::chrono::steady_clock::now();
        {
            std::filesystem::path file = BenchDir() / ("raw" + std::to_string(run) + ".TPS");
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            sqlite3_key(db, kPassword, static_cast<int>(strlen(kPassword)));
            sqlite3_exec(db, "PRAGMA cipher_page_size = 4096; PRAGMA cache_size = -32768", nullptr,
                         nullptr, nullptr);
            for (const std::string& sql : schema) {
                sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
            }
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(
                db,
                "INSERT INTO Pwd(ID, USER, SERVICE, URL, NAME, PASSWORD, "
                "CONFIRMPASSWORD, EXPIRYDATE, LASTCHANGEDATE, LASTCHANGETIME, LEVEL) "
                "VALUES((SELECT coalesce(max(ID), 0) + 1 FROM Pwd), 'alice', ?, ?, "
                "?, ?, ?, ?, ?, ?, 4000)",
                -1, &insert, nullptr);
            for (const Sample& s : SampleData()) {
                sqlite3_bind_text(insert, 1, s.service.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 2, s.url.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 3, s.name.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_blob(insert, 4, s.password.data(), 128, SQLITE_STATIC);
                sqlite3_bind_blob(insert, 5, s.password.data(), 128, SQLITE_STATIC);
                sqlite3_bind_int64(insert, 6, s.expiry);
                sqlite3_bind_int64(insert, 7, s.changeDate);
                sqlite3_bind_int64(insert, 8, s.changeTime);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        const auto ended = std::chrono::steady_clock::now();
        ours += between - started;
        raw += ended - between;
        state.SetIterationTime(Seconds(between - started).count());
        ++run;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours.count() * 1000 / runs;
    state.counters["raw_ms"] = raw.count() * 1000 / runs;
    state.counters["ratio"] = ours.count() / raw.count();
}
BENCHMARK(BM_Insert)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The browse tabs as the password browse puts them on its view: the order (a key, or the URL
// tab's expression that ignores case), the key whose leading user field is the range, and
// the Expired filter; beside each, the same statements written against the C API.
struct BrowseTab {
    const char* name;
    const char* key;         // the order's key, when no expression
    const char* expression;  // the order expression, when set
    const char* rangeKey;
    bool expired;
    const char* rawOrder;  // the ORDER BY of the free parts, for the C API version
};
const BrowseTab kTabs[] = {
    {"Service", "P_:KEYSERVICE", nullptr, "P_:KEYSERVICE", false,
     "SERVICE COLLATE NOCASE, NAME COLLATE NOCASE"},
    {"URL", nullptr, "UPPER(P_:URL),UPPER(P_:Name)", "P_:KEYSERVICE", false,
     "URL COLLATE NOCASE, NAME COLLATE NOCASE"},
    {"Name", "P_:KEYNAME", nullptr, "P_:KEYNAME", false,
     "NAME COLLATE NOCASE, SERVICE COLLATE NOCASE"},
    {"Last Changed", "P_:KEYDATECHANGED", nullptr, "P_:KEYDATECHANGED", false,
     "LASTCHANGEDATE, LASTCHANGETIME, SERVICE COLLATE NOCASE"},
    {"Expired", "P_:KEYEXPIRYDATE", nullptr, "P_:KEYEXPIRYDATE", true,
     "EXPIRYDATE, SERVICE COLLATE NOCASE"},
};

Filter ExpiredFilter() {
    return Filter::All({Filter::Term("P_:ExpiryDate", FilterOp::Greater, int64_t{0}),
                        Filter::Term("P_:ExpiryDate", FilterOp::LessEqual, kToday)});
}

void ReadRows(sqlite3_stmt* statement, size_t& rows) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            benchmark::DoNotOptimize(sqlite3_column_blob(statement, c));
        }
        ++rows;
    }
    sqlite3_reset(statement);
}

sqlite3* RawOpen(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_key(db, kPassword, static_cast<int>(strlen(kPassword)));
    sqlite3_exec(db, "PRAGMA cipher_page_size = 4096; PRAGMA cache_size = -32768", nullptr, nullptr,
                 nullptr);
    return db;
}

// Ours: a tab change as the browse makes it (a fresh order, range and filter on the view), the
// first page, the last page (Ctrl+End), and the page after the first one (paging down past the
// rows read). The reference: the same three pages through the C API (the next one by its
// offset, which costs the bare engine 100 more index entries). Both on the same file, opened once,
// as in the program.
void BM_TabFirstLastAndNextPage(benchmark::State& state) {
    const BrowseTab& tab = kTabs[state.range(0)];
    const int records = static_cast<int>(state.range(1));
    const std::filesystem::path file = SharedFile(records);
    DataFile data(Schema());
    if (!data.Open(file, kPassword)) {
        state.SkipWithError(data.LastError().message.c_str());
        return;
    }
    sqlite3* db = RawOpen(file);
    const std::string filter = tab.expired ? " AND EXPIRYDATE > 0 AND EXPIRYDATE <= 80000" : "";
    std::string descending = std::string(tab.rawOrder) + " DESC";
    for (size_t at = 0; (at = descending.find(',', at)) != std::string::npos; at += 6) {
        descending.replace(at, 1, " DESC,");
    }
    const std::string base =
        "SELECT rowid, * FROM Pwd WHERE USER COLLATE NOCASE = 'alice'" + filter + " AND ";
    const std::string firstSql = base + "1 ORDER BY " + tab.rawOrder + ", rowid LIMIT 100";
    const std::string lastSql = base + "1 ORDER BY " + descending + ", rowid DESC LIMIT 100";
    const std::string nextSql =
        base + "1 ORDER BY " + tab.rawOrder + ", rowid LIMIT 100 OFFSET 100";
    std::vector<Record> first, last, next;
    Seconds ours{}, raw{};
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        View view(data);
        const bool ordered =
            tab.expression ? view.SetOrderExpression(tab.expression) : view.SetOrderKey(tab.key);
        view.SetRange(tab.rangeKey, {std::string("alice")});
        if (tab.expired) {
            view.SetFilter(ExpiredFilter());
        }
        if (!ordered || !view.First(kPage, first) || !view.Last(kPage, last) || first.empty() ||
            !view.After(view.PositionOf(first.back()), kPage, next)) {
            state.SkipWithError("a page could not be read");
            break;
        }
        const auto between = std::chrono::steady_clock::now();
        size_t rows = 0;
        for (const std::string* sql : {&firstSql, &lastSql, &nextSql}) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, sql->c_str(), -1, &statement, nullptr);
            ReadRows(statement, rows);
            sqlite3_finalize(statement);
        }
        const auto ended = std::chrono::steady_clock::now();
        ours += between - started;
        raw += ended - between;
        state.SetIterationTime(Seconds(between - started).count());
        if (rows != first.size() + last.size() + next.size()) {
            state.SkipWithError("the reference read other pages");
            break;
        }
    }
    sqlite3_close(db);
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours.count() * 1000 / runs;
    state.counters["raw_ms"] = raw.count() * 1000 / runs;
    state.counters["ratio"] = ours.count() / raw.count();
    state.SetLabel(std::string(tab.name) + " tab, " + std::to_string(records) + " records");
}
BENCHMARK(BM_TabFirstLastAndNextPage)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1000, 10000, 100000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_LayerExpiredCount(benchmark::State& state) {
    DataFile data(Schema());
    data.Open(SharedFile(kRecords), kPassword);
    int64_t count = 0;
    for (auto _ : state) {
        View view(data);
        view.SetOrderKey("P_:KEYEXPIRYDATE");
        view.SetRange("P_:KEYEXPIRYDATE", {std::string("alice")});
        view.SetFilter(ExpiredFilter());
        view.Count(count);
    }
    state.counters["records"] = static_cast<double>(count);
}
BENCHMARK(BM_LayerExpiredCount)->Unit(benchmark::kMillisecond);

void BM_RawExpiredCount(benchmark::State& state) {
    sqlite3* db = RawOpen(SharedFile(kRecords));
    int64_t count = 0;
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT count(*) FROM Pwd WHERE USER COLLATE NOCASE = 'alice' AND "
                           "EXPIRYDATE > 0 AND EXPIRYDATE <= 80000",
                           -1, &statement, nullptr);
        sqlite3_step(statement);
        count = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    state.counters["records"] = static_cast<double>(count);
}
BENCHMARK(BM_RawExpiredCount)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ql
