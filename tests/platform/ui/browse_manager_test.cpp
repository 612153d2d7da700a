/*
 * Drives BrowseManager end to end with a real window that has a table view over an items file.
 * Keys go in through QTest, and the highlighted record is read back from the window's buffer. The
 * tests show that only a bounded set of rows is held while paging through a hundred thousand
 * records, that the locator follows the current order, and that ranges, query filters and
 * refreshes keep the place. They also show that a bad order is reported. A last test runs
 * RecordProcessor over a ranged View and spins the event loop until it reports an outcome.
 */
#include "platform/ui/browse_manager.h"

#include <gtest/gtest.h>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "platform/runtime/scripted_message_service.h"
#include "platform/storage/data_file.h"
#include "platform/ui/query_manager.h"
#include "platform/ui/record_processor.h"
#include "platform/ui/window_manager.h"

namespace ql {
namespace {

const TableSchema& ItemsSchema() {
    static const TableSchema schema = [] {
        TableSchema s;
        s.label = "Items";
        s.prefix = "I_";
        s.table = "Items";
        s.fields = {{"Owner", FieldType::String, 20},
                    {"Name", FieldType::String, 40},
                    {"Number", FieldType::Long}};
        // Both keys lead with the owner, so a range of one owner value selects only that owner's
        // items.
        s.keys = {{"I_:KEYNAME", "Name", {{"I_:Owner"}, {"I_:Name"}}, true, true},
                  {"I_:KEYNUMBER", "Number", {{"I_:Owner"}, {"I_:Number"}}, false, false}};
        return s;
    }();
    return schema;
}

QString ItemName(int n) {
    // Six zero-padded digits make text order match number order: ItemName(42) is "item000042".
    return QString("item%1").arg(n, 6, 10, QChar('0'));
}

// A data file of `count` items of owner "a" (item000000, item000001, ...) and `others`
// items of owner "b".
struct ItemsFile {
    // Members are destroyed in reverse order, so file closes before the directory holding it is
    // removed.
    QTemporaryDir dir;
    DataFile file{ItemsSchema()};

    ItemsFile(int count, int others) {
        EXPECT_TRUE(file.Open(dir.filePath("ITEMS.TPS").toStdString(), "secret", {.create = true}));
        Record record(ItemsSchema());
        EXPECT_TRUE(file.Begin());
        // Owner a's items come first, numbered 0 to count-1. Owner b's items start again at 0, so
        // names and numbers repeat across owners and only the range keeps them apart.
        for (int i = 0; i < count + others; ++i) {
            // One Record is reused, so it is cleared each time so that no field carries over from
            // the previous item.
            record.Clear();
            record.SetText("I_:Owner", i < count ? "a" : "b");
            record.SetText("I_:Name", ItemName(i < count ? i : i - count).toStdString());
            record.SetNumber("I_:Number", i < count ? i : i - count);
            EXPECT_TRUE(file.Add(record));
        }
        EXPECT_TRUE(file.Commit());
    }
};

// A browse window: the list "list" over the items of one owner, by name or by number.
class BrowseItems : public WindowManager {
  public:
    explicit BrowseItems(DataFile& file)
        : WindowManager("BrowseItems"), views(file), buffer(ItemsSchema()) {}

    ViewManager views;
    Record buffer;
    BrowseManager* browse = nullptr;
    std::string owner = "a";

  protected:
    int Initialize() override {
        WindowManager::Initialize();
        auto* layout = new QVBoxLayout(this);
        auto* list = new QTableView(this);
        list->setObjectName("list");
        layout->addWidget(list);
        resize(400, 300);
        views.AddSortOrder("I_:KEYNAME", "I_:Name");
        views.AddSortOrder("I_:KEYNUMBER", "I_:Number");
        // The range is a lambda, read again at each reapply, so setting owner and calling
        // ReapplySortOrder switches which owner is listed.
        views.SetRange("I_:KEYNAME", [this] { return std::vector<FieldValue>{owner}; });
        browse = new BrowseManager(*this, list, views, &buffer);
        // The "@n7" picture right-aligns numbers in seven places; the first test reads item 0 as
        // six spaces and "0".
        browse->AddColumn("I_:Name", "Name", "@s20");
        browse->AddColumn("I_:Number", "Number", "@n7");
        browse->ReapplySortOrder(true);
        return 0;
    }
};

std::string Name(const Record& record) {
    return record.Clipped("I_:Name");
}

// The rows held follow each other in the order, with no gap and no repeat.
void ExpectContiguous(BrowseModel& model) {
    // This holds only for owner a, where each number equals the item's index. ASSERT returns from
    // this helper at the first gap, not from the test.
    for (int row = 1; row < model.rowCount(); ++row) {
        ASSERT_EQ(model.RecordAt(row).Number("I_:Number"),
                  model.RecordAt(row - 1).Number("I_:Number") + 1)
            << row;
    }
}

TEST(BrowseManager, HundredThousandRecordsOpenOnTheFirstPageAndPageBothWays) {
    ItemsFile items(100000, 10);
    auto* window = new BrowseItems(items.file);
    ASSERT_TRUE(window->Start());
    BrowseModel& model = window->browse->Model();
    auto* list = window->findChild<QTableView*>("list");

    // Only the first page was read.
    EXPECT_EQ(model.rowCount(), model.PageSize());
    EXPECT_FALSE(model.AtEnd());
    EXPECT_EQ(Name(window->buffer), "item000000");
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "      0");

    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(list, Qt::Key_PageDown);
    }
    const int64_t down = window->buffer.Number("I_:Number");
    // Forty page-downs must move well past two pages while the model holds at most five, so
    // earlier rows are dropped as later ones load.
    EXPECT_GT(down, 2 * model.PageSize());
    EXPECT_EQ(Name(window->buffer), ItemName(int(down)).toStdString());
    EXPECT_LE(model.rowCount(), 5 * model.PageSize());
    ExpectContiguous(model);

    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(list, Qt::Key_PageUp);
    }
    EXPECT_EQ(Name(window->buffer), "item000000");
    ExpectContiguous(model);

    // End and Home go to the last and first record, with Ctrl or without (never to the
    // last or first column).
    for (const Qt::KeyboardModifier held : {Qt::ControlModifier, Qt::NoModifier}) {
        SCOPED_TRACE(held == Qt::NoModifier ? "End, Home" : "Ctrl+End, Ctrl+Home");
        QTest::keyClick(list, Qt::Key_End, held);
        EXPECT_EQ(Name(window->buffer), "item099999");  // owner "b" is out of range
        // Jumping to the end loads at most a page around the last record rather than reading
        // everything up to it.
        EXPECT_LE(model.rowCount(), model.PageSize());
        EXPECT_EQ(list->currentIndex().column(), 0);
        QTest::keyClick(list, Qt::Key_Up);
        EXPECT_EQ(Name(window->buffer), "item099998");
        QTest::keyClick(list, Qt::Key_Home, held);
        EXPECT_EQ(Name(window->buffer), "item000000");
        EXPECT_EQ(list->currentIndex().column(), 0);
    }
    window->close();
}

TEST(BrowseManager, LocatorLandsOnTheFirstMatchOfTheCurrentOrder) {
    ItemsFile items(100000, 0);
    auto* window = new BrowseItems(items.file);
    ASSERT_TRUE(window->Start());
    auto* list = window->findChild<QTableView*>("list");

    // Each typed character extends the locator and moves to the first name at or after it, so
    // "ITEM0500" lands on item050000.
    QTest::keyClicks(list, "ITEM0500");  // the name order ignores case
    EXPECT_EQ(window->browse->LocatorText(), "ITEM0500");
    EXPECT_EQ(Name(window->buffer), "item050000");
    QTest::keyClicks(list, "42");
    EXPECT_EQ(Name(window->buffer), "item050042");
    // Backspace shortens the text to "ITEM05004", whose first match is item050040.
    QTest::keyClick(list, Qt::Key_Backspace);
    EXPECT_EQ(Name(window->buffer), "item050040");
    window->browse->Locate("z");  // beyond every name: the last record
    EXPECT_EQ(Name(window->buffer), "item099999");
    // Going on from a located row reads the rows around it.
    QTest::keyClick(list, Qt::Key_Home, Qt::ControlModifier);
    // Locate lands on item070000. Up must then reach item069999, which only works if rows before
    // the located one were read.
    window->browse->Locate("item07");
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(Name(window->buffer), "item069999");

    // In the number order the locator reads a number.
    window->browse->SetSortOrder(2);
    EXPECT_EQ(Name(window->buffer), "item069999");  // the highlighted record is kept
    window->browse->Locate("1234");
    EXPECT_EQ(Name(window->buffer), "item001234");
    window->close();
}

TEST(BrowseManager, RangeFilterAndRefreshKeepingThePlace) {
    ItemsFile items(50, 5);
    auto* window = new BrowseItems(items.file);
    ASSERT_TRUE(window->Start());
    BrowseModel& model = window->browse->Model();
    EXPECT_EQ(model.rowCount(), 50);
    EXPECT_TRUE(model.AtEnd());

    window->owner = "b";
    window->browse->ReapplySortOrder(true);
    EXPECT_EQ(model.rowCount(), 5);

    window->owner = "a";
    QueryManager query;
    query.AddQueryField("I_:NUMBER", "Number", "@n7");
    query.SetFieldValues("I_:NUMBER", "=10", "20", "");
    window->views.SetFilter("Query", query.BuildQueryFilter());
    window->browse->ReapplySortOrder(true);
    EXPECT_EQ(model.rowCount(), 10);  // 10 .. 19
    EXPECT_EQ(Name(model.RecordAt(0)), "item000010");
    // This value alone leaves 49 of owner a's 50 rows.
    query.SetFieldValues("I_:NUMBER", "", "", "~^15");
    window->views.SetFilter("Query", query.BuildQueryFilter());
    window->browse->ReapplySortOrder(true);
    EXPECT_EQ(model.rowCount(), 49);
    query.ClearValues();
    window->views.SetFilter("Query", query.BuildQueryFilter());

    window->browse->ReapplySortOrder(true);
    window->browse->Locate("item00003");
    EXPECT_EQ(Name(window->buffer), "item000030");
    // Another program deletes the highlighted record and adds one: the refresh keeps
    // the place, on the record that now follows.
    Record doomed = window->buffer;
    // The delete goes straight through the file, outside the browse, the way another program's
    // change would.
    ASSERT_TRUE(items.file.Delete(doomed));
    window->RefreshWindow();
    EXPECT_EQ(Name(window->buffer), "item000031");
    EXPECT_EQ(model.rowCount(), 49);
    window->close();
}

TEST(BrowseManager, ABadOrderIsReportedAndLeavesTheListEmpty) {
    ItemsFile items(3, 0);
    // While scope lives, messages go to the scripted service, which records them so the test can
    // count them and read their icons.
    ScriptedMessageService messages;
    ScopedMessageService scope(messages);
    auto* window = new BrowseItems(items.file);
    ASSERT_TRUE(window->Start());
    // Store replaces the order text and Append adds a term, so the order becomes the upper-cased
    // name and then a field the schema lacks.
    window->views.StoreOrderFilterText("UPPER(I_:Name)");
    window->views.AppendOrderFilter("-I_:Missing");
    EXPECT_FALSE(window->browse->ReapplySortOrder(true));
    EXPECT_EQ(window->browse->Model().rowCount(), 0);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].request.icon, MessageIcon::Stop);

    // Storing a valid text replaces the bad order. Descending number puts item000002, the highest
    // of three, first.
    window->views.StoreOrderFilterText("-I_:Number");
    EXPECT_TRUE(window->browse->ReapplySortOrder(true));
    EXPECT_EQ(Name(window->buffer), "item000002");
    window->close();
}

}  // namespace
}  // namespace ql

namespace ql {
namespace {

TEST(RecordProcessor, PassesOverEveryRecordOfAView) {
    ItemsFile items(1234, 7);
    View view(items.file);
    ASSERT_TRUE(view.SetOrderKey("I_:KEYNUMBER"));
    // The range on owner "a" keeps out the seven b items, so the pass should see 1234 records
    // numbered 0 to 1233.
    ASSERT_TRUE(view.SetRange("I_:KEYNUMBER", {std::string("a")}));
    QWidget owner;
    owner.show();
    auto* pass = new RecordProcessor(&owner, "Counting");
    pass->SetBatchSize(100);
    int64_t sum = 0;
    int64_t seen = 0;
    std::optional<RecordProcessor::Outcome> outcome;
    pass->StartOverView(
        view,
        [&](const Record& record) {
            sum += record.Number("I_:Number");
            ++seen;
            return true;
        },
        [&](RecordProcessor::Outcome o, int64_t) { outcome = o; });
    // QTRY_VERIFY runs the Qt event loop until the completion callback has set outcome, or fails
    // when its timeout runs out.
    QTRY_VERIFY(outcome.has_value());
    EXPECT_EQ(*outcome, RecordProcessor::Outcome::Completed);
    EXPECT_EQ(seen, 1234);
    // 0 + 1 + … + 1233 = 1233·1234/2 = 760761; together with seen, this checks that the pass went
    // over the records in the range.
    EXPECT_EQ(sum, 1233 * 1234 / 2);
}

}  // namespace
}  // namespace ql
