/*
 * Packs column, sort and appended-component descriptions to bytes with the Pack functions, then
 * reads them back with UnpackDescriptions and checks the queues it builds. The all queue holds
 * every column that gets a queue position, and the shown queue only the visible ones. Each test
 * gives the unpacker the packed bytes and a column count, plus optional sort data with its count
 * and appended components. Position numbers, justification and the per-column flags are checked,
 * as are the errors returned for short or inconsistent input.
 */
#include "listext/column_descriptions.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

// Every column built here gets the same view, graph, sort and locator settings, so the tests
// differ only in the arguments passed.
ColumnDescription Column(const char* field, int width, const char* header, const char* picture,
                         const char* description, char just, bool shown) {
    ColumnDescription c;
    c.field = field;
    c.width = width;
    c.header = header;
    c.picture = picture;
    c.description = description;
    c.justification = QChar(just);
    c.shown = shown;
    c.viewField = true;
    c.graphOk = true;
    c.sortField = 1;
    c.locatorType = u'S';
    return c;
}

// The nine columns of the password list.
std::vector<ColumnDescription> PasswordColumns() {
    return {
        Column("P_:Service", 512, "Service", "@s30", "Service", 'L', true),
        Column("P_:URL", 1020, "URL/Document", "@s90", "Internet Address", 'L', true),
        Column("P_:Name", 512, "Name", "@s30", "Name used on this service", 'L', true),
        Column("P_:Notes", 1020, "Notes", "@s255", "Notes", 'L', true),
        Column("P_:ExpiryDate", 40, "Expiry Date", "@d17", "Expiry Date", 'L', true),
        Column("P_:LastChangeDate", 40, "Last Change Date", "@d17",
               "Date this record was last changed", 'L', true),
        Column("P_:ID", 56, "ID", "@n-14", "Unique ID", 'R', false),
        Column("P_:User", 512, "User", "@s128", "User", 'L', false),
        Column("P_:LastChangeTime", 28, "Last Change Time:", "@t3",
               "Time this record was last changed", 'L', false),
    };
}

TEST(ColumnDescriptions, PasswordListTableReadsIntoBothQueues) {
    const QByteArray packed = PackColumnDescriptions(PasswordColumns());
    // The truncation check in SortAndAppendedComponentsAndShortTables cuts exactly one byte from
    // this size.
    EXPECT_EQ(packed.size(), 520);
    const auto described = UnpackDescriptions(packed, 9, {}, 0, {});
    ASSERT_TRUE(described.has_value());
    ASSERT_EQ(described->all.size(), 9u);
    ASSERT_EQ(described->shown.size(), 6u);
    // ID is the seventh column, so it has qnos and seq 7 even though hidden; col is 0 because a
    // hidden column takes no display column, and its 'R' sets both justifications.
    const ListColumn& id = described->all[6];
    EXPECT_EQ(id.field, "P_:ID");
    EXPECT_EQ(id.qnos, 7);
    EXPECT_EQ(id.seq, 7);
    EXPECT_EQ(id.col, 0);
    EXPECT_EQ(id.fjust, u'R');
    EXPECT_EQ(id.hjust, u'R');
    EXPECT_FALSE(id.controlField);
    // Notes is the fourth shown column, which gives it seq 4 and col 4.
    const ListColumn& notes = described->shown[3];
    EXPECT_EQ(notes.field, "P_:Notes");
    EXPECT_EQ(notes.widthDlu, 1020);
    EXPECT_EQ(notes.picture, "@s255");
    EXPECT_EQ(notes.description, "Notes");
    EXPECT_EQ(notes.seq, 4);
    EXPECT_EQ(notes.col, 4);
    // Column never sets these fields, so they are the values an ordinary column is given on
    // reading.
    EXPECT_EQ(notes.foffset, 1);
    EXPECT_EQ(notes.hoffset, 1);
    EXPECT_TRUE(notes.border && notes.resize && !notes.fixed && !notes.uline);
    EXPECT_EQ(notes.nfg, -1);
    EXPECT_TRUE(notes.viewField && notes.graphOk && notes.controlField);
    EXPECT_EQ(notes.sortField, 1);
    EXPECT_EQ(notes.locatorType, u'S');
}

TEST(ColumnDescriptions, QueuePositionsCountExtrasAndHiddenLocatorColumns) {
    std::vector<ColumnDescription> columns = {
        Column("A", 10, "A", "@s5", "A", 'L', true), Column("B", 10, "B", "@s5", "B", 'L', true),
        Column("C", 10, "C", "@s5", "C", 'L', false), Column("D", 10, "D", "@s5", "D", 'L', true)};
    columns[0].colors = true;       // four colour values follow A
    columns[1].icon = true;         // an icon value follows B
    columns[2].locatorType = u'X';  // hidden, locator only: a position but no column
    // Worked positions: A is 1, its four colour values take 2 to 5, so B is 6 and its icon is 7.
    // The locator-only C takes 8 but no column, leaving D at 9 as the third entry of all.
    const auto described = UnpackDescriptions(PackColumnDescriptions(columns), 4, {}, 0, {});
    ASSERT_TRUE(described.has_value());
    ASSERT_EQ(described->all.size(), 3u);
    EXPECT_EQ(described->all[0].qnos, 1);
    EXPECT_EQ(described->all[1].qnos, 6);
    EXPECT_EQ(described->all[2].field, "D");
    EXPECT_EQ(described->all[2].qnos, 9);
    // D is the third shown column, and C takes no column number, so D's col is 3.
    EXPECT_EQ(described->shown[2].col, 3);
}

TEST(ColumnDescriptions, SortAndAppendedComponentsAndShortTables) {
    const QByteArray columns = PackColumnDescriptions(PasswordColumns());
    // Two components: Name with ascDesc 0, then ID with ascDesc 1.
    SortDescription byName{"P_:Name", {{0, 0, "P_:Name", 0, "@s"}, {0, 0, "P_:ID", 1, "@n"}}};
    const QByteArray sorts = PackSortDescriptions({byName});
    // The true flag reads back as applyAll.
    const QByteArray appended = PackAppendedComponents(true, {{0, 0, "P_:ID", 0, "@n"}});
    const auto described = UnpackDescriptions(columns, 9, sorts, 1, appended);
    ASSERT_TRUE(described.has_value());
    ASSERT_EQ(described->sortComponents.size(), 2u);
    EXPECT_EQ(described->sortComponents[1].qnos, 3);
    EXPECT_EQ(described->sortComponents[1].seq, 2);
    EXPECT_EQ(described->sortComponents[1].ascDesc, 1);
    EXPECT_TRUE(described->applyAll);
    ASSERT_EQ(described->appendedComponents.size(), 1u);
    EXPECT_EQ(described->appendedComponents[0].seq, 1);

    QString error;
    // One byte less than the packed nine columns fails with an error about the data being shorter.
    // A count of 8 for data holding nine columns fails with an error about data beyond it.
    // Claiming two sorts when one is packed also fails.
    EXPECT_FALSE(UnpackDescriptions(columns.left(519), 9, {}, 0, {}, &error).has_value());
    EXPECT_TRUE(error.contains("shorter"));
    EXPECT_FALSE(UnpackDescriptions(columns, 8, {}, 0, {}, &error).has_value());
    EXPECT_TRUE(error.contains("beyond"));
    EXPECT_FALSE(UnpackDescriptions(columns, 9, sorts, 2, {}, &error).has_value());
}

}  // namespace
}  // namespace ql
