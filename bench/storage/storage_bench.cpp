// The storage layer beside the bare SQLCipher C API on 100,000 password records
// of one user: one-transaction insert, first and last page of each browse order,
// a filtered count.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/storage/data_file.h"
#include "tests/platform/storage/sample_schemas.h"

namespace ql {
namespace {

constexpr int kRecords = 100000;
constexpr size_t kPage = 30;
constexpr int64_t kToday = 80000;
constexpr const char* kPassword = "bench-owner-password";

const TableSchema& Schema() {
    return testing::PasswordsSchema();
}

// A directory for the benchmark's files, removed when the program ends.
struct BenchDirectory {
    BenchDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ql_storage_bench_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path = pattern;
    }
    ~BenchDirectory() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

std::filesystem::path BenchDir() {
    static const BenchDirectory dir;
    return dir.path;
}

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

// The file that the read benchmarks share, made once by the layer.
std::filesystem::path SharedFile() {
    static const std::filesystem::path path = [] {
        std::filesystem::path file = BenchDir() / "QL_DATA.TPS";
        DataFile data(Schema());
        if (!data.Open(file, kPassword, {.create = true}) || !data.Begin()) {
            std::abort();
        }
        Record record(Schema());
        for (const Sample& s : SampleData()) {
            Fill(record, s);
            if (!data.Add(record)) {
                std::abort();
            }
        }
        data.Commit();
        return file;
    }();
    return path;
}

void BM_LayerInsert(benchmark::State& state) {
    SampleData();
    int run = 0;
    for (auto _ : state) {
        std::filesystem::path file = BenchDir() / ("insert" + std::to_string(run++) + ".TPS");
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
}
BENCHMARK(BM_LayerInsert)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same table, keys and inserts written directly against the C API.
void BM_RawInsert(benchmark::State& state) {
    SampleData();
    int run = 0;
    for (auto _ : state) {
        std::filesystem::path file = BenchDir() / ("raw" + std::to_string(run++) + ".TPS");
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_key(db, kPassword, static_cast<int>(strlen(kPassword)));
        sqlite3_exec(db,
                     "PRAGMA cipher_page_size = 4096; PRAGMA cache_size = -32768;"
                     "CREATE TABLE Pwd(ID INTEGER NOT NULL DEFAULT 0, USER TEXT NOT NULL, "
                     "SERVICE TEXT NOT NULL, URL TEXT NOT NULL, NAME TEXT NOT NULL, PASSWORD "
                     "BLOB NOT NULL, CONFIRMPASSWORD BLOB NOT NULL, EXPIRYDATE INTEGER NOT NULL, "
                     "EXPIRYINTERVAL INTEGER NOT NULL, LASTCHANGEDATE INTEGER NOT NULL, "
                     "LASTCHANGETIME INTEGER NOT NULL, LEVEL INTEGER NOT NULL, MONITOR INTEGER "
                     "NOT NULL, SECONDSTOWAIT INTEGER NOT NULL, WINDOWTITLETOLOCATE TEXT NOT "
                     "NULL, PASTE TEXT NOT NULL, NOTES TEXT NOT NULL);"
                     "CREATE UNIQUE INDEX Pwd_KEYID ON Pwd(ID);"
                     "CREATE UNIQUE INDEX Pwd_KEYSERVICE ON Pwd(USER COLLATE NOCASE, SERVICE "
                     "COLLATE NOCASE, NAME COLLATE NOCASE);"
                     "CREATE UNIQUE INDEX Pwd_KEYNAME ON Pwd(USER COLLATE NOCASE, NAME COLLATE "
                     "NOCASE, SERVICE COLLATE NOCASE);"
                     "CREATE INDEX Pwd_KEYURL ON Pwd(USER, URL, NAME);"
                     "CREATE INDEX Pwd_KEYPASSWORD ON Pwd(PASSWORD, NAME COLLATE NOCASE, "
                     "SERVICE COLLATE NOCASE);"
                     "CREATE INDEX Pwd_KEYDATECHANGED ON Pwd(USER COLLATE NOCASE, LASTCHANGEDATE, "
                     "LASTCHANGETIME, SERVICE COLLATE NOCASE);"
                     "CREATE INDEX Pwd_KEYEXPIRYDATE ON Pwd(USER COLLATE NOCASE, EXPIRYDATE, "
                     "SERVICE COLLATE NOCASE);"
                     "BEGIN IMMEDIATE",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO Pwd VALUES((SELECT coalesce(max(ID), 0) + 1 FROM Pwd), "
                           "'alice', ?, ?, ?, ?, ?, ?, 0, ?, ?, 4000, 0, 0, '', '', '')",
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
}
BENCHMARK(BM_RawInsert)->Iterations(1)->Unit(benchmark::kMillisecond);

// The browse orders: tab order number, key, and whether the Expired filter applies.
struct BrowseOrder {
    const char* key;
    bool expired;
    const char* rawOrder;  // the ORDER BY of the free key parts, for the C API version
};
const BrowseOrder kOrders[] = {
    {"P_:KEYURL", false, "URL, NAME"},
    {"P_:KEYNAME", false, "NAME COLLATE NOCASE, SERVICE COLLATE NOCASE"},
    {"P_:KEYDATECHANGED", false, "LASTCHANGEDATE, LASTCHANGETIME, SERVICE COLLATE NOCASE"},
    {"P_:KEYEXPIRYDATE", true, "EXPIRYDATE, SERVICE COLLATE NOCASE"},
    {"P_:KEYSERVICE", false, "SERVICE COLLATE NOCASE, NAME COLLATE NOCASE"},
};

Filter ExpiredFilter() {
    return Filter::All({Filter::Term("P_:ExpiryDate", FilterOp::Greater, int64_t{0}),
                        Filter::Term("P_:ExpiryDate", FilterOp::LessEqual, kToday)});
}

// Opens a view of one order (as the browse does on a tab change) and reads its
// first and its last page. The file is opened once, as in the program.
void BM_LayerFirstAndLastPage(benchmark::State& state) {
    const BrowseOrder& order = kOrders[state.range(0)];
    DataFile data(Schema());
    if (!data.Open(SharedFile(), kPassword)) {
        state.SkipWithError(data.LastError().message.c_str());
        return;
    }
    std::vector<Record> first;
    std::vector<Record> last;
    for (auto _ : state) {
        View view(data);
        view.SetOrderKey(order.key);
        view.SetRange(order.key, {std::string("alice")});
        if (order.expired) {
            view.SetFilter(ExpiredFilter());
        }
        view.First(kPage, first);
        view.Last(kPage, last);
        if (first.size() != kPage || last.size() != kPage) {
            state.SkipWithError("short page");
        }
    }
    state.SetLabel(order.key);
}
BENCHMARK(BM_LayerFirstAndLastPage)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void ReadRows(sqlite3_stmt* statement, size_t& rows) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            benchmark::DoNotOptimize(sqlite3_column_blob(statement, c));
        }
        ++rows;
    }
    sqlite3_reset(statement);
}

sqlite3* RawOpen() {
    sqlite3* db = nullptr;
    sqlite3_open(SharedFile().c_str(), &db);
    sqlite3_key(db, kPassword, static_cast<int>(strlen(kPassword)));
    sqlite3_exec(db, "PRAGMA cipher_page_size = 4096; PRAGMA cache_size = -32768", nullptr, nullptr,
                 nullptr);
    return db;
}

void BM_RawFirstAndLastPage(benchmark::State& state) {
    const BrowseOrder& order = kOrders[state.range(0)];
    sqlite3* db = RawOpen();
    std::string user =
        std::string(order.key) == "P_:KEYURL" ? "USER = 'alice'" : "USER COLLATE NOCASE = 'alice'";
    std::string filter = order.expired ? " AND EXPIRYDATE > 0 AND EXPIRYDATE <= 80000" : "";
    std::string descending = std::string(order.rawOrder) + " DESC";
    for (size_t at = 0; (at = descending.find(',', at)) != std::string::npos; at += 6) {
        descending.replace(at, 1, " DESC,");
    }
    std::string base = "SELECT rowid, * FROM Pwd WHERE " + user + filter + " ORDER BY ";
    for (auto _ : state) {
        sqlite3_stmt* first = nullptr;
        sqlite3_stmt* last = nullptr;
        sqlite3_prepare_v2(db, (base + order.rawOrder + ", rowid LIMIT 30").c_str(), -1, &first,
                           nullptr);
        sqlite3_prepare_v2(db, (base + descending + ", rowid DESC LIMIT 30").c_str(), -1, &last,
                           nullptr);
        size_t rows = 0;
        ReadRows(first, rows);
        ReadRows(last, rows);
        sqlite3_finalize(first);
        sqlite3_finalize(last);
        if (rows != 2 * kPage) {
            state.SkipWithError("short page");
        }
    }
    sqlite3_close(db);
    state.SetLabel(order.key);
}
BENCHMARK(BM_RawFirstAndLastPage)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_LayerExpiredCount(benchmark::State& state) {
    DataFile data(Schema());
    data.Open(SharedFile(), kPassword);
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
    sqlite3* db = RawOpen();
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
