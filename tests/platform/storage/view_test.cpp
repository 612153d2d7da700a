/*
 * Tests the View over the passwords table: ordering by key or by expression, ranging on a key's
 * leading value, filters and counts, and paging forward and backward from a position or a locator.
 * Every test starts from the seven records that ViewTest::SetUp adds to a newly created file, and
 * each expected string traces back to that table. The last test counts SQLite virtual machine
 * steps to show that the cost of a page does not grow with its distance into a run of equal
 * leading values.
 */
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/storage/storage_fixture.h"

namespace ql::testing {
namespace {

using Code = StorageErrorCode;

// Joins each row's clipped service with commas, with none before the first, so a whole order is
// checked in one comparison.
std::string Services(const std::vector<Record>& rows) {
    std::string text;
    for (const Record& row : rows) {
        text += (text.empty() ? "" : ",") + row.Clipped("P_:Service");
    }
    return text;
}

class ViewTest : public StorageTest {
  protected:
    void SetUp() override {
        StorageTest::SetUp();
        ASSERT_TRUE(file_.Open(File("QL_DATA.TPS"), kOwnerPassword, {.create = true}));
        struct Row {
            const char* user;
            const char* service;
            const char* name;
            const char* url;
            int expiry;
        };
        // Six rows belong to "alice" or "ALICE", which tells case-blind ranges from case-sensitive
        // ones. Services and URLs come in pairs that differ only in case, and the quote-laden
        // service shows text is stored and compared as data. The expiry values feed the filter
        // test.
        const Row rows[] = {
            {"alice", "bank", "zed", "b", 0},
            {"alice", "Cloud", "amy", "B", 100},
            {"alice", "apple", "kim", "a", 150},
            {"alice", "Apple", "jo", "A", 200},
            {"ALICE", "dentist", "kim", "c", 99},
            {"bob", "apple", "bob", "a", 50},
            {"alice", "O'Brien\" OR 1=1 --", "q", "q", 0},
        };
        for (const Row& row : rows) {
            Record record = Password(row.user, row.service, row.name);
            record.SetText("P_:URL", row.url);
            record.SetNumber("P_:ExpiryDate", row.expiry);
            ASSERT_TRUE(file_.Add(record)) << file_.LastError().message;
        }
    }
    DataFile file_{PasswordsSchema()};
};

TEST_F(ViewTest, KeyOrdersAreRangedOnTheUserWithoutRegardToCase) {
    View view(file_);
    ASSERT_TRUE(view.SetOrderKey("P_:KEYSERVICE"));
    // The range applies to the key's first component, the user, so "alice" also admits the ALICE
    // row, whose service is dentist.
    ASSERT_TRUE(view.SetRange("P_:KEYSERVICE", {std::string("alice")}));
    std::vector<Record> rows;
    ASSERT_TRUE(view.First(100, rows));
    // "no case": Apple/apple tie on the service and are ordered by name.
    EXPECT_EQ(Services(rows), "Apple,apple,bank,Cloud,dentist,O'Brien\" OR 1=1 --");

    // The case-sensitive URL key keeps "A" and "B" before "a" and "b", and its
    // range on the user is case-sensitive too.
    ASSERT_TRUE(view.SetOrderKey("P_:KEYURL"));
    // The case-sensitive range drops ALICE's dentist and leaves five rows, whose URLs A, B, a, b,
    // q sort in byte order.
    ASSERT_TRUE(view.SetRange("P_:KEYURL", {std::string("alice")}));
    ASSERT_TRUE(view.First(100, rows));
    EXPECT_EQ(Services(rows), "Apple,Cloud,apple,bank,O'Brien\" OR 1=1 --");
}

TEST_F(ViewTest, OrderExpressionsMapFieldsAndRefuseUnknownOnes) {
    View view(file_);
    ASSERT_TRUE(view.SetOrderExpression("UPPER(P_:User), UPPER(P_:Service),-UPPER(P_:Name)"));
    std::vector<Record> rows;
    // With no range all seven rows take part; the six users that upper-case to ALICE come before
    // BOB.
    ASSERT_TRUE(view.First(4, rows));
    EXPECT_EQ(Services(rows), "apple,Apple,bank,Cloud") << "kim before jo: name descending";

    // Descending expiry puts Apple (200) first, then apple (150).
    ASSERT_TRUE(view.SetOrderExpression("-P_:ExpiryDate"));
    ASSERT_TRUE(view.First(2, rows));
    EXPECT_EQ(Services(rows), "Apple,apple");

    // Each refused text covers one case: an unknown field, an unclosed parenthesis, a trailing
    // statement, an empty text, another prefix, and a blob field.
    for (const char* bad : {"P_:Nothing", "UPPER(P_:Service", "P_:Service; DROP TABLE Pwd", "",
                            "X_:Service", "P_:EncryptedFile"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(view.SetOrderExpression(bad));
        EXPECT_EQ(view.LastError().code, Code::BadExpression);
    }
    ASSERT_TRUE(view.First(2, rows)) << "a refused order leaves the last good one";
    EXPECT_EQ(Services(rows), "Apple,apple");
}

TEST_F(ViewTest, FiltersCountAndTreatValuesAsData) {
    View view(file_);
    ASSERT_TRUE(view.SetOrderKey("P_:KEYEXPIRYDATE"));
    ASSERT_TRUE(view.SetRange("P_:KEYEXPIRYDATE", {std::string("alice")}));
    const int64_t today = 150;
    ASSERT_TRUE(view.SetFilter(Filter::All({
        Filter::Term("P_:ExpiryDate", FilterOp::Greater, int64_t{0}),
        Filter::Term("P_:ExpiryDate", FilterOp::LessEqual, today),
    })));
    std::vector<Record> rows;
    ASSERT_TRUE(view.First(100, rows));
    // Of the six rows in range, only the expiries 99, 100 and 150 fall in (0, 150]; they come in
    // expiry order as dentist, Cloud, apple.
    EXPECT_EQ(Services(rows), "dentist,Cloud,apple");
    int64_t count = 0;
    ASSERT_TRUE(view.Count(count));
    EXPECT_EQ(count, 3);

    // The service term passes true and matches "bank" despite "BANK"; the name term lacks that
    // argument and fails on "amy", so only bank is left.
    ASSERT_TRUE(view.SetFilter(Filter::Any({
        Filter::Term("P_:Service", FilterOp::Equal, std::string("BANK"), true),
        Filter::Term("P_:Name", FilterOp::Equal, std::string("AMY")),  // case counts here
    })));
    ASSERT_TRUE(view.First(100, rows));
    EXPECT_EQ(Services(rows), "bank");

    struct Case {
        Filter filter;
        int64_t expected;
    };
    // All counts stay within the six alice rows. "%" counts as a literal character rather than a
    // wildcard, Contains "PPL" finds both apple and Apple, and Any with no terms matches nothing.
    const Case cases[] = {
        {Filter::Term("P_:Service", FilterOp::Equal, std::string("O'Brien\" OR 1=1 --")), 1},
        {Filter::Term("P_:Service", FilterOp::Equal, std::string("x' OR '1'='1")), 0},
        {Filter::Term("P_:Service", FilterOp::Contains, std::string("1=1")), 1},
        {Filter::Term("P_:Service", FilterOp::Contains, std::string("%")), 0},
        {Filter::Term("P_:Service", FilterOp::Contains, std::string("PPL")), 2},
        {Filter::Term("P_:Service", FilterOp::Like, std::string("a%")), 2},
        {Filter::Term("P_:Service", FilterOp::NotEqual, std::string("bank")), 5},
        {Filter::Any({}), 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(view.SetFilter(c.filter));
        ASSERT_TRUE(view.Count(count));
        EXPECT_EQ(count, c.expected);
    }
    int64_t all = 0;
    ASSERT_TRUE(file_.Count(all));
    EXPECT_EQ(all, 7) << "no filter value reached the SQL";

    // A term on a field the schema lacks is refused with the same code as a bad order expression.
    EXPECT_FALSE(view.SetFilter(Filter::Term("P_:Secret", FilterOp::Equal, int64_t{1})));
    EXPECT_EQ(view.LastError().code, Code::BadExpression);
}

TEST_F(ViewTest, PagesForwardAndBackwardFromAnyPosition) {
    for (int i = 0; i < 40; ++i) {
        // Odd i gets the name "x" and even i gets "y", so the descending name order puts the
        // twenty even services first, each half in service order.
        Record record = Password("carol", "svc" + std::to_string(100 + i), i % 2 ? "x" : "y");
        ASSERT_TRUE(file_.Add(record));
    }
    View view(file_);
    ASSERT_TRUE(view.SetOrderExpression("UPPER(P_:User),-P_:Name,UPPER(P_:Service)"));
    ASSERT_TRUE(view.SetRange("P_:KEYSERVICE", {std::string("CAROL")}));
    std::vector<Record> all;
    ASSERT_TRUE(view.First(1000, all));
    ASSERT_EQ(all.size(), 40u);

    // Forward in pages of 7 and backward in pages of 6 give the same sequence.
    std::vector<std::string> forward;
    std::vector<Record> page;
    // Each next page starts after the last row of the page before. Forty rows give pages of 7, 7,
    // 7, 7, 7 and 5, then an empty page that ends the loop.
    ASSERT_TRUE(view.First(7, page));
    while (!page.empty()) {
        for (const Record& row : page) {
            forward.push_back(row.Clipped("P_:Service"));
        }
        ASSERT_TRUE(view.After(view.PositionOf(page.back()), 7, page));
    }
    std::vector<std::string> backward;
    // Last reads the final six rows and each Before starts before the current page's first row.
    // Rows are inserted at the front, so the list ends up in forward order.
    ASSERT_TRUE(view.Last(6, page));
    while (!page.empty()) {
        for (auto it = page.rbegin(); it != page.rend(); ++it) {
            backward.insert(backward.begin(), it->Clipped("P_:Service"));
        }
        ASSERT_TRUE(view.Before(view.PositionOf(page.front()), 6, page));
    }
    std::vector<std::string> expected;
    for (const Record& row : all) {
        expected.push_back(row.Clipped("P_:Service"));
    }
    EXPECT_EQ(forward, expected);
    EXPECT_EQ(backward, expected);
    EXPECT_EQ(expected.front(), "svc100") << "y before x, then services ascending";

    // From a locator: the first record at or after name "x", service "SVC121".
    ViewPosition locator{{std::string("x"), std::string("SVC121")}, std::nullopt};
    // Locator values follow the user in order. svc121 has the name "x", so it is itself the first
    // match: From reads it and the row after, and UpTo reads the row before and it.
    ASSERT_TRUE(view.From(locator, 2, page));
    EXPECT_EQ(Services(page), "svc121,svc123");
    ASSERT_TRUE(view.UpTo(locator, 2, page));
    EXPECT_EQ(Services(page), "svc119,svc121");
}

// The work of reading a page, in SQLite's virtual machine steps (not time).
int64_t StepsToRead(DataFile& file, const std::function<bool()>& read) {
    int64_t steps = 0;
    // With a period of one, the handler runs about once per virtual machine instruction. Returning
    // 0 lets the statement go on, while any other value would interrupt it. The read finishes and
    // the handler is removed before steps goes out of scope.
    sqlite3_progress_handler(
        file.database()->handle(), 1,
        [](void* counter) {
            ++*static_cast<int64_t*>(counter);
            return 0;
        },
        &steps);
    const bool read_ = read();
    sqlite3_progress_handler(file.database()->handle(), 0, nullptr, nullptr);
    EXPECT_TRUE(read_);
    return steps;
}

// A file whose records all share their leading key value (a synchronisation file: every record
// carries the sender's verifier): a page far into it costs what a page at its start costs, in
// both directions, and holds the same records as a read of the whole.
TEST_F(ViewTest, APageCostsTheSameWhereverItLiesAmongEqualLeadingValues) {
    ASSERT_TRUE(file_.Begin());
    for (int i = 0; i < 3000; ++i) {
        Record record = Password("dave", "svc" + std::to_string(10000 + i), "n");
        ASSERT_TRUE(file_.Add(record));
    }
    ASSERT_TRUE(file_.Commit());
    View view(file_);
    ASSERT_TRUE(view.SetOrderKey("P_:KEYSERVICE"));
    std::vector<Record> all;
    ASSERT_TRUE(view.First(5000, all));
    ASSERT_EQ(all.size(), 3007u);
    // With no range, the seven rows of alice, ALICE and bob sort before dave's, so after the erase
    // index i holds svc(10000+i).
    all.erase(all.begin(), all.begin() + 7);  // the records of the others come first
    ASSERT_EQ(all.front().Clipped("P_:Service"), "svc10000");

    std::vector<Record> page;
    const int64_t early =
        StepsToRead(file_, [&] { return view.After(view.PositionOf(all[10]), 5, page); });
    EXPECT_EQ(Services(page), "svc10011,svc10012,svc10013,svc10014,svc10015");
    const int64_t late =
        StepsToRead(file_, [&] { return view.After(view.PositionOf(all[2990]), 5, page); });
    EXPECT_EQ(Services(page), "svc12991,svc12992,svc12993,svc12994,svc12995");
    // The bound is twice the early cost, so a read that walked the 2990 equal-user rows before its
    // position would fail it.
    EXPECT_LT(late, 2 * early) << "a page after record 2990 read from the start";
    const int64_t back =
        StepsToRead(file_, [&] { return view.Before(view.PositionOf(all[10]), 5, page); });
    EXPECT_EQ(Services(page), "svc10005,svc10006,svc10007,svc10008,svc10009");
    EXPECT_LT(back, 2 * early) << "a page before record 10 read from the end";
}

}  // namespace
}  // namespace ql::testing
