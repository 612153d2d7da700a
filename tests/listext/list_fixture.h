/*
 * Builds a list window with the list extension over a real data file in a temporary folder, for
 * the suites that check the list's exports and printing. Fixture fills the file from Rows and
 * creates an ExportWindow. It sets that window's folder before Start, so Initialize can place
 * POSITION.INI there, and then sets the title and the CSV and HTML file names. ExportListExt binds
 * sort orders through the window's ViewManager, which Initialize hands it before Init. Read
 * returns a written file's bytes for comparison.
 */
#pragma once

// A small list window with the list extension over a real data file, for the suites that
// drive the list's outputs (export, printing).

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "listext/column_descriptions.h"
#include "listext/list_ext_class.h"
#include "platform/runtime/scripted_message_service.h"
#include "platform/storage/data_file.h"
#include "platform/ui/browse_manager.h"
#include "platform/ui/popup_menu_manager.h"
#include "platform/ui/window_manager.h"

namespace ql::testing {

// Six fields, with Notes a memo and Amount a long.
inline const TableSchema& ExportSchema() {
    static const TableSchema schema = [] {
        TableSchema s;
        s.label = "Passwords";
        s.prefix = "P_";
        s.table = "Pwd";
        s.fields = {{"Service", FieldType::String, 30}, {"Name", FieldType::String, 30},
                    {"Notes", FieldType::Memo, 10000},  {"ExpiryDate", FieldType::Date},
                    {"Amount", FieldType::Long},        {"User", FieldType::String, 30}};
        s.keys = {{"P_:KEYSERVICE", "Service", {{"P_:Service"}}, false, true}};
        return s;
    }();
    return schema;
}

// One record's values. User is not part of a Row, because the fixture writes the same User in
// every record.
struct Row {
    std::string service, name, notes;
    int expiry;
    int amount;
};

// Commas, quotes, markup characters, blanks, an empty date, a number that shows a comma.
inline const std::vector<Row>& Rows() {
    // Gamma comes first, so records are stored out of key order. Its Name is empty, and Beta's
    // expiry is 0.
    static const std::vector<Row> rows = {
        {"Gamma <&>", "", "  lead", 70000, 0},
        {"Alpha", "a,b", "say \"hi\"", 80000, 1234},
        {"Beta", "it's, ok", "x,\"y\"", 0, 7},
    };
    return rows;
}

inline ColumnDescription Describe(const char* field, const char* header, const char* picture,
                                  bool shown, QChar justification = u'L', bool total = false) {
    ColumnDescription c;
    c.field = field;
    c.width = 60;
    c.header = header;
    c.picture = picture;
    c.description = header;
    c.justification = justification;
    c.shown = shown;
    c.viewField = true;
    c.sortField = 1;
    c.totalOk = total;
    return c;
}

// Five shown columns and a hidden User column.
class ExportListExt : public ListExtClass {
  public:
    // Set by ExportWindow before ext.Init; BindSortOrder dereferences it.
    ViewManager* views = nullptr;

  protected:
    void DescribeColumns() override {
        const std::vector<ColumnDescription> columns = {
            Describe("P_:Service", "Service", "@s30", true),
            Describe("P_:Name", "Name", "@s30", true),
            Describe("P_:Notes", "Notes", "@s255", true),
            Describe("P_:ExpiryDate", "Expiry Date", "@d6", true),
            Describe("P_:Amount", "Amount", "@n-14", true, u'R', true),
            Describe("P_:User", "User", "@s30", false)};
        AddField(PackColumnDescriptions(columns), int(columns.size()));
        AddSavedFormat(1);
    }
    int BindSortOrder(int) override {
        // Adds a sort order on the key, named after the binding column's field, and returns what
        // AddSortOrder gives.
        return views->AddSortOrder("P_:KEYSERVICE", BindingColumn().field.toStdString());
    }
};

class ExportWindow : public WindowManager {
  public:
    explicit ExportWindow(DataFile& file) : WindowManager("ExportList"), views(file) {}

    ViewManager views;
    BrowseManager* browse = nullptr;
    std::unique_ptr<PopupMenuManager> popup;
    ExportListExt ext;

  protected:
    int Initialize() override {
        WindowManager::Initialize();
        auto* layout = new QVBoxLayout(this);
        auto* list = new QTableView(this);
        layout->addWidget(list);
        // The sort order over Service exists before the BrowseManager is built.
        views.AddSortOrder("P_:KEYSERVICE", "P_:Service");
        browse = new BrowseManager(*this, list, views);
        for (const auto& [field, picture] :
             std::vector<std::pair<const char*, const char*>>{{"P_:Service", "@s30"},
                                                              {"P_:Name", "@s30"},
                                                              {"P_:Notes", "@s255"},
                                                              {"P_:ExpiryDate", "@d6"},
                                                              {"P_:Amount", "@n-14"},
                                                              {"P_:User", "@s30"}}) {
            // Each browse column's header is its field name, such as P_:Amount.
            browse->AddColumn(field, QString::fromLatin1(field), picture);
        }
        popup = std::make_unique<PopupMenuManager>(this);
        // Set before Init and before the sort orders are added.
        ext.views = &views;
        // The ini file lives in dir_, which Fixture sets before Start.
        ext.Init(*this, *browse, *popup, dir_ + "/POSITION.INI", ListExtClass::kUnderline, false,
                 538770663u);
        ext.AddSortOrders(true);
        ext.RestoreLayout("?Browse:1", "ExportList");
        browse->ReapplySortOrder(true);
        return 0;
    }

  public:
    // Empty until Fixture sets it; Initialize reads it.
    QString dir_;
};

struct Fixture {
    QTemporaryDir dir;
    DataFile file{ExportSchema()};
    ScriptedMessageService messages;
    ScopedMessageService scoped{messages};
    ExportWindow* window = nullptr;

    explicit Fixture(const std::vector<Row>& rows = Rows()) {
        EXPECT_TRUE(file.Open(dir.filePath("PWD.TPS").toStdString(), "k", {.create = true}));
        Record record(ExportSchema());
        for (const Row& row : rows) {
            record.Clear();
            record.SetText("P_:Service", row.service);
            record.SetText("P_:Name", row.name);
            record.SetText("P_:Notes", row.notes);
            record.SetNumber("P_:ExpiryDate", row.expiry);
            record.SetNumber("P_:Amount", row.amount);
            // The same value goes into every record, held by the hidden User column.
            record.SetText("P_:User", "secret-user");
            EXPECT_TRUE(file.Add(record));
        }
        window = new ExportWindow(file);
        // Must come before Start, since Initialize builds the ini path from dir_.
        window->dir_ = dir.path();
        EXPECT_TRUE(window->Start());
        // Set after Start. It holds markup characters and trailing blanks.
        window->setWindowTitle("Pass <list> & co   ");
        ListExtClass& ext = window->ext;
        // The output files go into the temporary folder.
        ext.asciiFileName = dir.filePath("XPort.CSV");
        ext.htmlFileName = dir.filePath("XPort.HTM");
        ext.browseHeader = true;
        QCoreApplication::processEvents();
    }
    // Closes the window the fixture opened.
    ~Fixture() { window->close(); }

    QByteArray Read(const QString& name) {
        QFile f(dir.filePath(name));
        // A file that cannot be opened reads as "<missing>", so a comparison fails with readable
        // text rather than an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

}  // namespace ql::testing
