/*
 * Drives ListExtClass through a real browse of a password table. Each test builds a Fixture that
 * writes four records to a data file in a temporary directory. It then opens a BrowseWindow whose
 * Initialize wires a ViewManager, a BrowseManager, a PopupMenuManager and the TestListExt subclass
 * together before any saved layout is restored. The window's HandleWindowEvent passes events
 * numbered 1025 to 1079 to the extension, so header clicks, drags and menu choices reach it as
 * they would in the program. Helpers read back the list's field order, the model's cell text and
 * header cell positions, so tests can check sorting, moving, hiding, filters, best fit and the
 * layout kept in the INI file.
 */
#include "listext/list_ext_class.h"

#include <gtest/gtest.h>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "listext/column_descriptions.h"
#include "listext/list_format.h"
#include "platform/runtime/ini_file.h"
#include "platform/runtime/scripted_message_service.h"
#include "platform/storage/data_file.h"
#include "platform/ui/browse_manager.h"
#include "platform/ui/popup_menu_manager.h"
#include "platform/ui/window_manager.h"
#include "support/cells_fit.h"
#include "support/help_page.h"

// Failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace ql {
namespace {

// Built once on the first call and shared by the DataFile and every Record, so both address fields
// by the same "P_:" labels.
const TableSchema& PwdSchema() {
    static const TableSchema schema = [] {
        TableSchema s;
        s.label = "Passwords";
        s.prefix = "P_";
        s.table = "Pwd";
        // Notes is a memo of up to 10000 characters, room enough for the 905-character notes of
        // the long-note test.
        s.fields = {{"Service", FieldType::String, 30},
                    {"Name", FieldType::String, 30},
                    {"Notes", FieldType::Memo, 10000},
                    {"ExpiryDate", FieldType::Date},
                    {"ID", FieldType::Long}};
        s.keys = {{"P_:KEYSERVICE", "Service", {{"P_:Service"}}, false, true},
                  {"P_:KEYID", "ID", {{"P_:ID"}}, true, false, true}};
        return s;
    }();
    return schema;
}

// expiry is stored as a plain number in the date field through SetNumber, so ordering on it is
// numeric.
struct Row {
    const char* service;
    const char* name;
    std::string notes;
    int expiry;
};

// The list's records: services in one order, names in another, dates in a third.
const std::vector<Row>& Rows() {
    // Worked orders: by service ignoring case Alpha, beta, Delta, gamma; by name alice, Bob,
    // Carol, dave; by expiry Delta (60000), Alpha (70000), beta (80000), gamma (90000).
    static const std::vector<Row> rows = {{"beta", "Carol", "b", 80000},
                                          {"Alpha", "dave", "a", 70000},
                                          {"gamma", "alice", "c", 90000},
                                          {"Delta", "Bob", "d", 60000}};
    return rows;
}

// Every column gets left justification and graphOk set; sortable is stored as sortField, and 0
// makes a header click on that column report an error instead of sorting.
ColumnDescription Describe(const char* field, int width, const char* header, const char* picture,
                           const char* description, bool shown, int sortable) {
    ColumnDescription c;
    c.field = field;
    c.width = width;
    c.header = header;
    c.picture = picture;
    c.description = description;
    c.justification = u'L';
    c.shown = shown;
    c.graphOk = true;
    c.sortField = sortable;
    return c;
}

// The browse's side of the extension: five columns (ID hidden, Notes not sortable), one
// order per sortable column direction on the service key.
class TestListExt : public ListExtClass {
  public:
    // Set by BrowseWindow::Initialize before Init; BindSortOrder dereferences it, so it must not
    // be null when orders are bound.
    ViewManager* views = nullptr;
    // Counts SortColumnChanged callbacks; the header test expects four after its four sorting
    // clicks.
    int sortColumnChanges = 0;

  protected:
    void DescribeColumns() override {
        const std::vector<ColumnDescription> columns = {
            Describe("P_:Service", 60, "Service", "@s30", "Service", true, 1),
            Describe("P_:Name", 60, "Name", "@s30", "Name used", true, 1),
            Describe("P_:Notes", 60, "Notes", "@s255", "Notes", true, 0),
            Describe("P_:ExpiryDate", 40, "Expiry Date", "@d10", "Expiry Date", true, 1),
            Describe("P_:ID", 30, "ID", "@n-14", "Unique ID", false, 1)};
        // The count passed must match the vector that was packed.
        AddField(PackColumnDescriptions(columns), int(columns.size()));
        AddSavedFormat(1);
    }
    // Ignores its argument: each bound order uses the service key and the field of the column
    // being bound, and returns the ViewManager's result.
    int BindSortOrder(int) override {
        return views->AddSortOrder("P_:KEYSERVICE", BindingColumn().field.toStdString());
    }
    void SortColumnChanged() override { ++sortColumnChanges; }
};

// A browse window as a password browse binds the extension: it hands the list events to
// the extension and takes the extension's order on 1031.
class BrowseWindow : public WindowManager {
  public:
    // "BrowseList" is also the INI section that RestoreLayout and SaveLayout use throughout the
    // tests.
    BrowseWindow(DataFile& file, QString ini, uint32_t mask)
        : WindowManager("BrowseList"), views(file), ini_(std::move(ini)), mask_(mask) {}

    ViewManager views;
    BrowseManager* browse = nullptr;
    std::unique_ptr<PopupMenuManager> popup;
    TestListExt ext;
    QTableView* list = nullptr;
    // Runs after AddSortOrders and before RestoreLayout, so a test can change the designed format
    // before a saved layout is compared with it.
    std::function<void()> beforeRestore;

  protected:
    // The order matters: the extension needs the browse, popup and views in place before Init, and
    // its columns and orders before the layout is restored and the sort applied.
    int Initialize() override {
        WindowManager::Initialize();
        auto* layout = new QVBoxLayout(this);
        list = new QTableView(this);
        list->setObjectName("list");
        layout->addWidget(list);
        resize(700, 300);
        // The opening order on the service key is why each test starts with Alpha, beta, Delta,
        // gamma in model column 0.
        views.AddSortOrder("P_:KEYSERVICE", "P_:Service");
        browse = new BrowseManager(*this, list, views);
        browse->AddColumn("P_:Service", "Service", "@s30");
        browse->AddColumn("P_:Name", "Name", "@s30");
        browse->AddColumn("P_:Notes", "Notes", "@s255");
        browse->AddColumn("P_:ExpiryDate", "Expiry Date", "@d10");
        browse->AddColumn("P_:ID", "ID", "@n-14");
        popup = std::make_unique<PopupMenuManager>(this);
        ext.upper = true;
        ext.views = &views;
        // kUnderline is the sort marking the tests check through each column's uline flag and the
        // "_" in the format string.
        ext.Init(*this, *browse, *popup, ini_, ListExtClass::kUnderline, false, mask_);
        ext.AddSortOrders(true);
        if (beforeRestore) {
            beforeRestore();
        }
        // The same "?Browse:1" and "BrowseList" strings are given to SaveLayout, so a later Open
        // reads what an earlier window saved.
        ext.RestoreLayout("?Browse:1", "BrowseList");
        // Starting from column 0 means no column is sorted; the reapply then shows the browse in
        // its current order.
        ext.SetSortColumn(0);
        browse->ReapplySortOrder(true);
        return 0;
    }
    // Every event from 1025 to 1079 returns true, so WindowManager never sees them. A button-up
    // ends any column drag. A reset hands the extension's column sort state to the browse only
    // while a view order is requested. A right-button-up is dropped, and each other event goes to
    // HandleEvent.
    bool HandleWindowEvent(QEvent* event) override {
        const int type = int(event->type());
        if (type >= 1025 && type <= 1079) {
            if (type == ListExtClass::kButtonUp) {
                ext.SetFileOrderRequested(false);
                ext.EndColumnDrag(true);
            } else if (type == ListExtClass::kResetWindow) {
                if (ext.ViewOrderRequested()) {
                    browse->SetSortOrder(ext.ColumnSortState());
                }
            } else if (type != ListExtClass::kRightUp) {
                ext.HandleEvent(type);
            }
            return true;
        }
        return WindowManager::HandleWindowEvent(event);
    }

  private:
    QString ini_;
    uint32_t mask_;
};

// The mask the password list passes to Init; the menu test shows the "&ListExt" items it yields.
constexpr uint32_t kPasswordMask = 538770663u;

// dir is declared before file, so the file is destroyed first and closes before the temporary
// directory is removed.
struct Fixture {
    QTemporaryDir dir;
    DataFile file{PwdSchema()};
    QString ini;

    Fixture() {
        EXPECT_TRUE(file.Open(dir.filePath("PWD.TPS").toStdString(), "k", {.create = true}));
        ini = dir.filePath("POSITION.INI");
        Record record(PwdSchema());
        for (const Row& row : Rows()) {
            // Cleared for each row so that no field carries over from the previous record; ID is
            // never set.
            record.Clear();
            record.SetText("P_:Service", row.service);
            record.SetText("P_:Name", row.name);
            record.SetText("P_:Notes", row.notes);
            record.SetNumber("P_:ExpiryDate", row.expiry);
            EXPECT_TRUE(file.Add(record));
        }
    }

    // The window is created with new and handed back as a raw pointer; each test closes it when
    // done.
    BrowseWindow* Open(uint32_t mask = kPasswordMask,
                       std::function<void(BrowseWindow&)> beforeRestore = {}) {
        auto* window = new BrowseWindow(file, ini, mask);
        if (beforeRestore) {
            // The lambda copies the test's callback and captures the window pointer, which lives
            // at least as long as the window's own member.
            window->beforeRestore = [window, beforeRestore] { beforeRestore(*window); };
        }
        EXPECT_TRUE(window->Start());
        // Lets events posted during Start run before the test inspects the list.
        QCoreApplication::processEvents();
        return window;
    }
};

// The field labels of the list's columns, in order.
QStringList Fields(BrowseWindow& w) {
    QStringList fields;
    for (const ListColumn& c : w.ext.ShownColumns()) {
        fields << c.field;
    }
    return fields;
}

// Reads model columns, which are numbered from 0 in AddColumn order (0 Service, 1 Name, 2 Notes, 3
// Expiry, 4 ID), while list columns count from 1. So ClickHeader(w, 2) sorts Name and Column(w, 1)
// reads the names.
QStringList Column(BrowseWindow& w, int modelColumn) {
    QStringList values;
    const auto* model = w.list->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        values << model->data(model->index(r, modelColumn)).toString().trimmed();
    }
    return values;
}

QWidget* HeaderArea(BrowseWindow& w) {
    return w.list->horizontalHeader()->viewport();
}

// The middle of a list column's header cell.
QPoint HeaderCell(BrowseWindow& w, int listColumn) {
    // Uses the list's own geometry, so the point follows moves and hidden columns rather than
    // QHeaderView section numbers.
    FormatList& list = w.ext.List();
    return QPoint(list.ColumnLeft(listColumn) + list.ColumnWidthPixels(listColumn) / 2,
                  list.HeaderHeight() / 2);
}

void ClickHeader(BrowseWindow& w, int listColumn) {
    QTest::mouseClick(HeaderArea(w), Qt::LeftButton, {}, HeaderCell(w, listColumn));
    // A second pass handles events that are posted while the first pass handles the click.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// A sort on Name orders it ignoring case, so "alice" comes before "Bob".
TEST(ListExtClass, HeaderClicksSortBothWaysAndMarkTheColumn) {
    Fixture f;
    ScriptedMessageService messages;
    ScopedMessageService scoped(messages);
    BrowseWindow& w = *f.Open();
    ASSERT_EQ(Fields(w), QStringList({"P_:Service", "P_:Name", "P_:Notes", "P_:ExpiryDate"}));
    EXPECT_EQ(Column(w, 0), QStringList({"Alpha", "beta", "Delta", "gamma"}));

    ClickHeader(w, 2);  // Name, ascending, without regard to case
    EXPECT_EQ(w.ext.SortColumn(), 2);
    EXPECT_EQ(w.ext.SortDirection(), 0);
    EXPECT_EQ(Column(w, 1), QStringList({"alice", "Bob", "Carol", "dave"}));
    EXPECT_TRUE(w.ext.List().Column(2).uline);
    // The "_" before the M in the format string is how the underline mark is written into the list
    // format.
    EXPECT_TRUE(w.ext.List().Format().contains("_M|~Name~"));

    ClickHeader(w, 2);  // again: descending
    EXPECT_EQ(w.ext.SortDirection(), 1);
    EXPECT_EQ(Column(w, 1), QStringList({"dave", "Carol", "Bob", "alice"}));

    ClickHeader(w, 2);  // and ascending once more
    EXPECT_EQ(Column(w, 1), QStringList({"alice", "Bob", "Carol", "dave"}));

    ClickHeader(w, 4);  // another column: ascending; the mark moves with the sort
    EXPECT_EQ(w.ext.SortColumn(), 4);
    // Ascending by expiry: 60000, 70000, 80000, 90000 give Delta, Alpha, beta, gamma.
    EXPECT_EQ(Column(w, 0), QStringList({"Delta", "Alpha", "beta", "gamma"}));
    EXPECT_FALSE(w.ext.List().Column(2).uline);
    EXPECT_TRUE(w.ext.List().Column(4).uline);
    EXPECT_EQ(w.ext.sortColumnChanges, 4);

    // Notes was described with sortable 0, so the click leaves the sort on column 4 and shows one
    // exclamation message.
    ClickHeader(w, 3);  // Notes cannot be sorted on: the user is told, the sort stays
    EXPECT_EQ(w.ext.SortColumn(), 4);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].request.title, "Re-Order Option");
    EXPECT_EQ(messages.Shown()[0].request.text,
              "Data cannot be ordered on column: Notes(P_:Notes)");
    EXPECT_EQ(messages.Shown()[0].request.icon, MessageIcon::Exclamation);

    // File Sequence ends the column sort.
    w.ext.ChooseSequence(true);
    // Choosing file sequence sets the sort column to 0 and drops the underline from the former
    // sort column.
    EXPECT_EQ(w.ext.SortColumn(), 0);
    EXPECT_TRUE(w.ext.FileOrderRequested());
    EXPECT_FALSE(w.ext.List().Column(4).uline);
    w.close();
}

TEST(ListExtClass, DraggingAHeaderMovesTheColumnByOne) {
    Fixture f;
    BrowseWindow& w = *f.Open();
    // The Service sort is set up first to check that the underline and sort column follow the
    // field when it moves.
    ClickHeader(w, 1);  // sorted on Service
    const QPoint start = HeaderCell(w, 1);
    QWidget* header = HeaderArea(w);
    QTest::mousePress(header, Qt::LeftButton, {}, start);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.ext.List().Dragging());  // the drag is the list's own
    // Far to the right, past the column's own right edge (and past its neighbour too: a
    // drop moves one column whatever the distance).
    const int right = w.ext.List().ColumnLeft(1) + w.ext.List().ColumnWidthPixels(1);
    // Moves in 20-pixel steps so that the list sees a run of moves, as a real drag would give,
    // before the button goes up.
    for (int x = start.x(); x < right + 150; x += 20) {
        QTest::mouseMove(header, QPoint(x, start.y()));
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(w.ext.List().DragBoxVisible());
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(right + 150, start.y()));
    // The release posts a button-up that the window routes to EndColumnDrag, so several passes are
    // needed before the result shows.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(w.ext.List().Dragging());
    EXPECT_FALSE(w.ext.List().DragBoxVisible());
    EXPECT_EQ(Fields(w), QStringList({"P_:Name", "P_:Service", "P_:Notes", "P_:ExpiryDate"}));
    // Service moved from 1 to 2, so the sort column moves with it.
    EXPECT_EQ(w.ext.SortColumn(), 2);  // the sort follows its field
    EXPECT_TRUE(w.ext.List().Column(2).uline);
    // The header's visual order mirrors the list: model column 1 (Name) is shown first.
    EXPECT_EQ(w.list->horizontalHeader()->visualIndex(1), 0);  // Name's model column first
    EXPECT_EQ(w.list->horizontalHeader()->visualIndex(0), 1);

    // A drag that ends inside the column's own span changes nothing.
    const QPoint name = HeaderCell(w, 1);
    // A move of 15 pixels stays inside the column's own span, so the drop keeps the order.
    QTest::mousePress(header, Qt::LeftButton, {}, name);
    QCoreApplication::processEvents();
    QTest::mouseMove(header, name + QPoint(15, 0));
    QCoreApplication::processEvents();
    QTest::mouseRelease(header, Qt::LeftButton, {}, name + QPoint(15, 0));
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(Fields(w), QStringList({"P_:Name", "P_:Service", "P_:Notes", "P_:ExpiryDate"}));
    w.close();
}

TEST(ListExtClass, MovingAndHidingKeepFormatAndQueuesInStep) {
    Fixture f;
    BrowseWindow& w = *f.Open();
    ListExtClass& ext = w.ext;
    // The sort is put on the expiry date to check that the sort column follows it through the
    // move.
    ClickHeader(w, 4);  // sorted on the expiry date
    ext.SetCurrentColumn(4);
    ext.HandleEvent(ListExtClass::kMoveLeft);
    EXPECT_EQ(Fields(w), QStringList({"P_:Service", "P_:Name", "P_:ExpiryDate", "P_:Notes"}));
    EXPECT_EQ(ext.CurrentColumn(), 3);
    EXPECT_EQ(ext.SortColumn(), 3);
    const auto parsed = ParseListFormat(ext.List().Format());
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), 4u);
    // qnos stays with its field: Expiry keeps queue number 4 at position 3, and Notes keeps 3 at
    // position 4.
    EXPECT_EQ((*parsed)[2].qnos, 4);
    EXPECT_EQ((*parsed)[3].qnos, 3);
    // After the move, seq and col are renumbered 1 to 4 in the shown order.
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(ext.ShownColumns()[size_t(c - 1)].seq, c);
        EXPECT_EQ(ext.ShownColumns()[size_t(c - 1)].col, c);
    }

    // The first column cannot go further left; nothing changes.
    const QString before = ext.List().Format();
    ext.SetCurrentColumn(1);
    ext.HandleEvent(ListExtClass::kMoveLeft);
    EXPECT_EQ(ext.List().Format(), before);

    // Hiding a column before the sort column: the sort column is found by its field.
    ext.SetCurrentColumn(2);
    // Hiding Name, column 2, moves Expiry from 3 to 2; the sort column is found again by field and
    // keeps its underline.
    ext.HandleEvent(ListExtClass::kHideColumn);
    EXPECT_EQ(Fields(w), QStringList({"P_:Service", "P_:ExpiryDate", "P_:Notes"}));
    EXPECT_EQ(ext.SortColumn(), 2);
    EXPECT_TRUE(ext.List().Column(2).uline);
    // Model section 1 (Name) is hidden in the view, and section 3 (Expiry) stays shown.
    EXPECT_TRUE(w.list->horizontalHeader()->isSectionHidden(1));
    EXPECT_FALSE(w.list->horizontalHeader()->isSectionHidden(3));
    // icon is 0 for each hidden field (Name just hidden, and ID hidden by design) and 1 for each
    // shown one.
    for (const ListColumn& c : ext.AllColumns()) {
        EXPECT_EQ(c.icon, c.field == "P_:Name" || c.field == "P_:ID" ? 0 : 1)
            << c.field.toStdString();
    }
    ext.HandleEvent(ListExtClass::kHideColumn);
    ext.HandleEvent(ListExtClass::kHideColumn);
    // Three more hides leave one column, because the last shown column is never hidden.
    ext.HandleEvent(ListExtClass::kHideColumn);  // the last shown column stays
    EXPECT_EQ(ext.ShownColumns().size(), 1u);
    EXPECT_EQ(ext.List().ColumnCount(), 1);

    // Back to the designed layout; the list is still sorted on the expiry date, which
    // keeps its mark.
    ext.HandleEvent(ListExtClass::kResetToDefault);
    EXPECT_EQ(Fields(w), QStringList({"P_:Service", "P_:Name", "P_:Notes", "P_:ExpiryDate"}));
    EXPECT_EQ(ext.SortColumn(), 4);
    // Expected: the designed format with the underline mark added to the Expiry column, since the
    // sort on it survives the reset.
    EXPECT_EQ(ext.List().Format(),
              QString(ext.DesignedFormat()).replace("40L(1)M|~Expiry", "40L(1)_M|~Expiry"));
    w.close();
}

TEST(ListExtClass, MovesNeedTheirMaskBitAndJustificationReachesTheList) {
    Fixture f;
    BrowseWindow& w = *f.Open(0x7);  // data justification only
    ListExtClass& ext = w.ext;
    ext.SetCurrentColumn(2);
    // The mask 0x7 lacks the move bit, so the request leaves the order as designed.
    ext.HandleEvent(ListExtClass::kMoveRight);
    EXPECT_EQ(Fields(w), QStringList({"P_:Service", "P_:Name", "P_:Notes", "P_:ExpiryDate"}));

    // A right press in the data area at column 2's x makes it the current column.
    QTest::mousePress(w.list->viewport(), Qt::RightButton, {}, QPoint(HeaderCell(w, 2).x(), 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(ext.CurrentColumn(), 2);
    // The event only applies because the mask carries data justification.
    ext.HandleEvent(1042);  // "Data Just Right"
    EXPECT_EQ(ext.List().Column(2).fjust, u'R');
    EXPECT_EQ(ext.ShownColumns()[1].fjust, u'R');
    EXPECT_TRUE(ext.List().Format().startsWith(ext.ShownColumns()[0].widthDlu > 0
                                                   ? QString::number(ext.List().Column(1).widthDlu)
                                                   : QString()));
    // Only the data justification of Name changes to R; its header justification stays L.
    EXPECT_TRUE(ext.List().Format().contains("R(1)M|~Name~L(1)"));
    w.close();
}

TEST(ListExtClass, PopupItemsFollowTheMaskAndTheColumn) {
    Fixture f;
    BrowseWindow& w = *f.Open();
    PopupMenuManager& popup = *w.popup;
    // Items outside the mask have no event number, so EventOfItem returns 0.
    EXPECT_NE(w.ext.EventOfItem("MCL"), 0);
    EXPECT_EQ(w.ext.EventOfItem("FXD"), 0);  // not in the password list's mask
    EXPECT_EQ(w.ext.EventOfItem("XPS"), 0);
    EXPECT_TRUE(testing::HelpPageSays("list_menu.html",
                                      "Resize, Border switch the column's mouse resizing and its "
                                      "right-hand border line."));
    EXPECT_FALSE(popup.ItemEnabled("PVW"));  // this list does not print
    EXPECT_TRUE(popup.ItemEnabled("HDR"));
    EXPECT_TRUE(popup.ItemEnabled("PRP"));

    // Row 1 in the Service order is beta, whose name is Carol; the filter texts below take their
    // value from this row.
    w.browse->SelectRow(1);  // beta / Carol
    QTest::mousePress(w.list->viewport(), Qt::RightButton, {},
                      QPoint(HeaderCell(w, 3).x(), w.list->rowViewportPosition(1) + 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.ext.CurrentColumn(), 3);
    EXPECT_EQ(popup.Menu()->findChild<QAction*>("SRT")->text(), "Sort on Notes");
    // Notes was described as not sortable, so its Sort item is offered but disabled.
    EXPECT_FALSE(popup.ItemEnabled("SRT"));
    EXPECT_TRUE(popup.ItemChecked("FJL"));
    EXPECT_FALSE(popup.ItemChecked("FJR"));

    // The items name the column by its heading ("Name"), not its description ("Name used").
    w.ext.SetCurrentColumn(2);
    // filterEqual checks the EQL item and turns the less and greater filters into <= and >=.
    w.ext.filterEqual = true;
    w.ext.PrepareMenu();
    EXPECT_TRUE(popup.ItemEnabled("SRT"));
    EXPECT_EQ(popup.Menu()->findChild<QAction*>("SRT")->text(), "Sort on Name");
    EXPECT_EQ(popup.Menu()->findChild<QAction*>("ADDF1")->text(), "Add Filter of (Name=Carol)");
    EXPECT_EQ(popup.Menu()->findChild<QAction*>("ADDF4")->text(), "Add Filter of (Name<>Carol)");
    EXPECT_EQ(popup.Menu()->findChild<QAction*>("ADDF2")->text(), "Add Filter of (Name<=Carol)");
    EXPECT_EQ(popup.Menu()->findChild<QAction*>("ADDF3")->text(), "Add Filter of (Name>=Carol)");
    EXPECT_TRUE(popup.ItemChecked("EQL"));
    w.close();
}

TEST(ListExtClass, FiltersNarrowTheViewAndCancelClearsThemAll) {
    Fixture f;
    BrowseWindow& w = *f.Open();
    ListExtClass& ext = w.ext;
    // The filter value is read from the selected row's cell in the current column, so the row is
    // chosen before the event.
    auto filterOn = [&](int listColumn, int row, int event) {
        w.browse->SelectRow(row);
        ext.SetCurrentColumn(listColumn);
        ext.HandleEvent(event);
    };
    // Rows by service: Alpha/dave/70000, beta/Carol/80000, Delta/Bob/60000, gamma/alice/90000.
    filterOn(1, 1, ListExtClass::kFilterEqual);  // Service = beta
    EXPECT_EQ(Column(w, 0), QStringList({"beta"}));
    ext.HandleEvent(ListExtClass::kCancelFilter);
    EXPECT_EQ(Column(w, 0).size(), 4);

    filterOn(1, 1, ListExtClass::kFilterNotEqual);  // Service <> beta, without case
    EXPECT_EQ(Column(w, 0), QStringList({"Alpha", "Delta", "gamma"}));
    // A date bound on another field applies together with it: expiry > 60000.
    filterOn(4, 1, ListExtClass::kFilterGreater);  // row 1 is now Delta (60000)
    EXPECT_EQ(Column(w, 0), QStringList({"Alpha", "gamma"}));
    // Including the value itself.
    ext.filterEqual = true;
    // Row 0 is Alpha at 70000; with filterEqual set, the bound keeps 70000 itself and drops gamma.
    filterOn(4, 0, ListExtClass::kFilterLess);  // expiry <= 70000 (Alpha)
    EXPECT_EQ(Column(w, 0), QStringList({"Alpha"}));
    // Cancel Filter clears every field, not only the column's.
    ext.HandleEvent(ListExtClass::kCancelFilter);
    EXPECT_EQ(Column(w, 0), QStringList({"Alpha", "beta", "Delta", "gamma"}));
    // Checks that each field's lower bound, upper bound and equal value are emptied, not only
    // those of the columns filtered here.
    for (const QueryManager::Field& field : ext.Query().Fields()) {
        EXPECT_TRUE(field.lower.isEmpty() && field.upper.isEmpty() && field.equal.isEmpty());
    }
    w.close();
}

// Waits for QueryManager to keep a value whole: it still cuts each value to 500
// characters, so an equal filter on a longer note matches nothing.
TEST(ListExtClass, AFilterOnALongNoteComparesTheWholeNote) {
    Fixture f;
    // Two notes alike in their first 900 characters.
    const std::string common(900, 'n');
    Record record(PwdSchema());
    for (const char* end : {"first", "second"}) {
        record.Clear();
        record.SetText("P_:Service", std::string("long ") + end);
        record.SetText("P_:Notes", common + end);
        ASSERT_TRUE(f.file.Add(record));
    }
    BrowseWindow& w = *f.Open();
    // The four fixture rows plus the two long ones.
    ASSERT_EQ(Column(w, 0).size(), 6);
    // Ignoring case, "long first" sorts after gamma, so it is row 4 in the Service order.
    w.browse->SelectRow(4);  // "long first"
    w.ext.SetCurrentColumn(3);
    w.ext.HandleEvent(ListExtClass::kFilterEqual);
    EXPECT_EQ(Column(w, 0), QStringList({"long first"}));
    w.close();
}

TEST(ListExtClass, LayoutIsSavedAndRestored) {
    Fixture f;
    BrowseWindow* w = f.Open();
    w->ext.SetCurrentColumn(1);
    // Service moves right, giving Name, Service, Notes, Expiry; hiding column 3 then removes
    // Notes.
    w->ext.HandleEvent(ListExtClass::kMoveRight);
    w->ext.SetCurrentColumn(3);
    w->ext.HandleEvent(ListExtClass::kHideColumn);
    // Model section 3 is Expiry; the widening must reach the list's format so that it is saved.
    w->list->horizontalHeader()->resizeSection(3, 200);  // the user widens Expiry Date
    const QString layout = w->ext.List().Format();
    EXPECT_TRUE(layout.contains("~Expiry Date~"));
    // The 2 and 1 passed here come back as the ListExtPrevCol and ListExtAscDesc entries.
    ASSERT_TRUE(w->ext.SaveLayout(2, 1, "?Browse:1", "BrowseList"));
    const QString designed = w->ext.DesignedFormat();
    w->close();

    const IniFile ini = IniFile::Load(f.ini);
    EXPECT_EQ(ini.Get("BrowseList", "ListExtFormatString-?Browse:11"), layout);
    EXPECT_EQ(ini.Get("BrowseList", "ListExtOrigFormatString-?Browse:1"), designed);
    EXPECT_EQ(ini.Get("BrowseList", "ListExtPrevCol-?Browse:1"), "2");
    EXPECT_EQ(ini.Get("BrowseList", "ListExtAscDesc-?Browse:1"), "1");
    EXPECT_FALSE(ini.Get("BrowseList", "ListExtWidth-?Browse:1").isEmpty());

    // Opens a new window on the same INI path, so RestoreLayout reads what was just saved.
    BrowseWindow* reopened = f.Open();
    EXPECT_EQ(reopened->ext.List().Format(), layout);
    // A sorted column's mark is not part of the layout.
    ClickHeader(*reopened, 3);
    EXPECT_TRUE(reopened->ext.List().Column(3).uline);
    ASSERT_TRUE(reopened->ext.SaveLayout(3, 1, "?Browse:1", "BrowseList"));
    // The stored format is unchanged even though column 3 now carries the underline.
    EXPECT_EQ(IniFile::Load(f.ini).Get("BrowseList", "ListExtFormatString-?Browse:11"), layout);
    reopened->close();

    BrowseWindow& again = *f.Open();
    EXPECT_EQ(Fields(again), QStringList({"P_:Name", "P_:Service", "P_:ExpiryDate"}));
    // The restored width in dialog units is turned into the header section's pixel size.
    EXPECT_EQ(again.list->horizontalHeader()->sectionSize(3),
              again.ext.List().PixelsFromDlu(again.ext.List().Column(3).widthDlu));
    // The first click on a column after a restore sorts in the restored direction once.
    EXPECT_EQ(again.ext.RestoredDirection(), 1);
    // The first click sorts Name descending from the restored direction 1, giving dave, Carol,
    // Bob, alice; the next click on Service goes back to ascending.
    ClickHeader(again, 1);
    EXPECT_EQ(again.ext.SortDirection(), 1);
    EXPECT_EQ(Column(again, 1), QStringList({"dave", "Carol", "Bob", "alice"}));
    ClickHeader(again, 2);
    EXPECT_EQ(again.ext.SortDirection(), 0);
    again.close();
}

TEST(ListExtClass, ChangedDesignOrDamagedLayoutGivesTheDesignedLayout) {
    Fixture f;
    BrowseWindow* w = f.Open();
    w->ext.SetCurrentColumn(1);
    w->ext.HandleEvent(ListExtClass::kMoveRight);
    ASSERT_TRUE(w->ext.SaveLayout(1, 0, "?Browse:1", "BrowseList"));
    const QString designed = w->ext.DesignedFormat();
    w->close();

    // The window's designed list changed: the saved layout is discarded.
    const QString newDesign = "80L(1)M|~Name~L(1)@s30@#2#60L(1)M|~Service~L(1)@s30@#1#";
    BrowseWindow& changed = *f.Open(
        kPasswordMask, [&](BrowseWindow& b) { ASSERT_TRUE(b.ext.SetDesignedFormat(newDesign)); });
    EXPECT_EQ(changed.ext.List().Format(), newDesign);
    EXPECT_EQ(Fields(changed), QStringList({"P_:Name", "P_:Service"}));
    changed.close();

    // A saved layout that does not read, or names fields the list lacks, is not applied.
    for (const char* damaged : {"60L(1)M|~Ser", "60L(1)M|~A~L(1)@s30@#9#", "garbage"}) {
        IniFile ini = IniFile::Load(f.ini);
        // The saved designed format is made to match, so only the damaged layout can cause the
        // rejection.
        ini.Set("BrowseList", "ListExtOrigFormatString-?Browse:1", designed);
        ini.Set("BrowseList", "ListExtFormatString-?Browse:11", damaged);
        ASSERT_TRUE(ini.Save());
        BrowseWindow& restored = *f.Open();
        EXPECT_EQ(restored.ext.List().Format(), designed) << damaged;
        EXPECT_EQ(Fields(restored),
                  QStringList({"P_:Service", "P_:Name", "P_:Notes", "P_:ExpiryDate"}));
        restored.close();
    }
}

TEST(ListExtClass, ATildeInACaptionCannotCorruptTheSavedLayout) {
    Fixture f;
    BrowseWindow* w = f.Open();
    ColumnLayout name = w->ext.List().Column(2);
    // The caption holds tildes and "#9#", the marks the format uses around captions and queue
    // numbers; it must come back whole with queue number 2.
    name.header = "Name ~#9#~ x";
    w->ext.List().SetColumn(2, name);
    // Copies the edited list column back into the extension, so SaveLayout writes the new caption.
    w->ext.SyncColumnsFromList(true);
    ASSERT_TRUE(w->ext.SaveLayout(0, 0, "?Browse:1", "BrowseList"));
    w->close();

    BrowseWindow& again = *f.Open();
    EXPECT_EQ(again.ext.List().Column(2).header, "Name ~#9#~ x");
    EXPECT_EQ(again.ext.List().Column(2).qnos, 2);
    EXPECT_EQ(Fields(again), QStringList({"P_:Service", "P_:Name", "P_:Notes", "P_:ExpiryDate"}));
    again.close();
}

// Best fit shows the widest value of a column whole: its cell's text, as the list draws it
// (indent and margins counted), fits the column ("Caro..." when only the text was measured).
TEST(ListExtClass, BestFitWidensAColumnToItsWidestValue) {
    Fixture f;
    BrowseWindow& w = *f.Open();
    ListExtClass& ext = w.ext;
    const auto showsWhole = [&](int listColumn, const char* widest) {
        // qnos counts from 1 and model columns from 0, hence the minus one.
        testing::ExpectCellsFit(*w.list, ext.List().Column(listColumn).qnos - 1, "");
        // Wide enough, and not much more: the widest value and its two dialog units of extras.
        const ColumnLayout& layout = ext.List().Column(listColumn);
        // The expected width is the widest cell's dialog units plus the column's foffset plus one.
        EXPECT_EQ(layout.widthDlu, ext.List().CellDlu(layout, widest) + layout.foffset + 1);
    };
    ext.HandleEvent(ListExtClass::kBestFitAll);
    showsWhole(2, "Carol");
    EXPECT_EQ(ext.ShownColumns()[1].maxWidth, ext.List().CellDlu(ext.List().Column(2), "Carol"));

    // A double-click on the right edge of a header cell fits that column alone.
    ColumnLayout wide = ext.List().Column(1);
    wide.widthDlu = 300;
    ext.List().SetColumn(1, wide);
    // Two pixels inside the right edge, where a double-click fits the column to its contents.
    const int edge = ext.List().ColumnLeft(1) + ext.List().ColumnWidthPixels(1) - 2;
    QTest::mouseDClick(HeaderArea(w), Qt::LeftButton, {}, QPoint(edge, 5));
    const QFontMetrics metrics(w.list->font());
    // Starting from the empty string, the first service always becomes the widest; later ones
    // replace it only when their font advance is larger.
    const char* widestService = "";
    for (const Row& row : Rows()) {
        if (metrics.horizontalAdvance(row.service) > metrics.horizontalAdvance(widestService)) {
            widestService = row.service;
        }
    }
    showsWhole(1, widestService);
    w.close();
}

TEST(ListExtClass, KeyboardReachesThePopupAndTheLayoutKeys) {
    Fixture f;
    BrowseWindow& w = *f.Open();
    ListExtClass& ext = w.ext;
    ext.SetCurrentColumn(0);
    EXPECT_TRUE(ext.HandleKey(1101));  // column selection off: nothing
    EXPECT_EQ(ext.CurrentColumn(), 0);
    EXPECT_TRUE(ext.HandleKey(1106));
    // 1106 turns column selection on and selects column 1.
    EXPECT_EQ(ext.List().SelectedColumn(), 1);
    QTest::keyClick(w.list, Qt::Key_Right);
    QTest::keyClick(w.list, Qt::Key_Right);
    EXPECT_EQ(ext.List().SelectedColumn(), 3);
    // Five lefts from column 3 stop at column 1; selection does not wrap or go below 1.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(w.list, Qt::Key_Left);
    }
    EXPECT_EQ(ext.List().SelectedColumn(), 1);
    // Pressing 1106 again turns selection off, and the selected column returns to 0.
    EXPECT_TRUE(ext.HandleKey(1106));
    EXPECT_EQ(ext.List().SelectedColumn(), 0);
    ext.SetCurrentColumn(1);
    ext.HandleEvent(ListExtClass::kMoveRight);
    EXPECT_TRUE(ext.HandleKey(1147));  // Alt+F12: the designed layout
    EXPECT_EQ(ext.List().Format(), ext.DesignedFormat());
    // A key the extension does not handle returns false, leaving it to the window.
    EXPECT_FALSE(ext.HandleKey(116));
    w.close();
}

}  // namespace
}  // namespace ql
