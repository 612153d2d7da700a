// The list extension's attribute, caption, column-colour and preferences windows, driven
// from the list's popup events on real widgets.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "listext/attribute_window.h"
#include "listext/column_colors_window.h"
#include "listext/column_descriptions.h"
#include "listext/header_text_window.h"
#include "listext/list_ext_class.h"
#include "listext/list_format.h"
#include "listext/list_properties_window.h"
#include "listext/preferences_window.h"
#include "platform/runtime/ini_file.h"
#include "platform/runtime/scripted_message_service.h"
#include "platform/storage/data_file.h"
#include "platform/ui/browse_manager.h"
#include "platform/ui/popup_menu_manager.h"
#include "platform/ui/window_manager.h"
#include "support/help_page.h"

// Lets gtest print QString values in failure messages as quoted text, since gtest looks up a
// PrintTo for a type it cannot otherwise show.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace ql {
namespace {

// Built once on first call and shared by every fixture: four fields, with the P_:KEYSERVICE key
// over Service, which ListWindow adds as its sort order.
const TableSchema& Schema() {
    static const TableSchema schema = [] {
        TableSchema s;
        s.label = "Passwords";
        s.prefix = "P_";
        s.table = "Pwd";
        s.fields = {{"Service", FieldType::String, 30},
                    {"Name", FieldType::String, 30},
                    {"ExpiryDate", FieldType::Date},
                    {"Notes", FieldType::String, 40}};
        s.keys = {{"P_:KEYSERVICE", "Service", {{"P_:Service"}}, false, true}};
        return s;
    }();
    return schema;
}

// Fills a column description with left justification and a default width of 60. Notes passes shown
// false and width 0, and the properties test later sees that width come in as 10.
ColumnDescription Describe(const char* field, const char* header, const char* picture,
                           const char* description, bool shown = true, int width = 60) {
    ColumnDescription c;
    c.field = field;
    c.width = width;
    c.header = header;
    c.picture = picture;
    c.description = description;
    c.justification = u'L';
    c.shown = shown;
    return c;
}

// Supplies the designed columns: Service, Name and Expiry Date shown, Notes hidden. The list
// therefore starts with three columns out of four fields.
class TestListExt : public ListExtClass {
  protected:
    void DescribeColumns() override {
        const std::vector<ColumnDescription> columns = {
            Describe("P_:Service", "Service", "@s30", "Service"),
            Describe("P_:Name", "Name", "@s30", "Name used"),
            Describe("P_:ExpiryDate", "Expiry Date of the login", "@d10", "Expiry Date"),
            Describe("P_:Notes", "Notes", "@s40", "Notes", false, 0)};
        // The descriptions are packed into one field together with their count.
        AddField(PackColumnDescriptions(columns), int(columns.size()));
        AddSavedFormat(1);
    }
    // Returns 0 whatever column is asked for, so no sort order is bound from a column.
    int BindSortOrder(int) override { return 0; }
};

// Every popup bit on, so every window's item is there.
constexpr uint32_t kAllItems = 0x3FFFFFFF;

// Hosts a QTableView with a BrowseManager over the data file and a list extension on top. Its
// members are public so tests reach the list widget, popup and extension directly.
class ListWindow : public WindowManager {
  public:
    ListWindow(DataFile& file, QString ini, uint32_t mask)
        : WindowManager("ListWindow"), views(file), ini_(std::move(ini)), mask_(mask) {}

    ViewManager views;
    BrowseManager* browse = nullptr;
    std::unique_ptr<PopupMenuManager> popup;
    TestListExt ext;
    QTableView* list = nullptr;

  protected:
    // Order matters here. The sort order exists before the BrowseManager is built, and the browse
    // columns and popup exist before ext.Init takes them by reference. The saved layout is
    // restored from the ini file before the sort order is applied again.
    int Initialize() override {
        WindowManager::Initialize();
        auto* layout = new QVBoxLayout(this);
        list = new QTableView(this);
        list->setObjectName("list");
        layout->addWidget(list);
        resize(600, 300);
        views.AddSortOrder("P_:KEYSERVICE", "P_:Service");
        browse = new BrowseManager(*this, list, views);
        browse->AddColumn("P_:Service", "Service", "@s30");
        browse->AddColumn("P_:Name", "Name", "@s30");
        browse->AddColumn("P_:ExpiryDate", "Expiry Date", "@d10");
        browse->AddColumn("P_:Notes", "Notes", "@s40");
        popup = std::make_unique<PopupMenuManager>(this);
        // mask_ is the popup item mask passed in by Fixture::Open: kAllItems unless a test clears
        // bits.
        ext.Init(*this, *browse, *popup, ini_, ListExtClass::kUnderline, true, mask_);
        ext.AddSortOrders(true);
        // Reads any layout a previous window saved to the ini file, which is how the header test
        // sees its caption again after reopening.
        ext.RestoreLayout("?Browse:1", "ListWindow");
        browse->ReapplySortOrder(true);
        return 0;
    }
    bool HandleWindowEvent(QEvent* event) override {
        const int type = int(event->type());
        // Event types from 1025 to 1079, other than kRightUp, go to the extension and are reported
        // as handled. kRightUp and every other event reach the base handler.
        if (type >= 1025 && type <= 1079 && type != ListExtClass::kRightUp) {
            ext.HandleEvent(type);
            return true;
        }
        return WindowManager::HandleWindowEvent(event);
    }

  private:
    QString ini_;
    uint32_t mask_;
};

// Each test gets its own temporary folder holding the data file and the ini file, so tests never
// share saved layouts or preferences.
struct Fixture {
    // Declared first so it is destroyed last, after the data file inside it.
    QTemporaryDir dir;
    DataFile file{Schema()};
    QString ini;
    ScriptedMessageService messages;
    // Installs messages as the message service for the fixture's lifetime, so a shown message is
    // recorded for checks. It must be declared after messages, which it refers to.
    ScopedMessageService scoped{messages};

    Fixture() {
        EXPECT_TRUE(file.Open(dir.filePath("PWD.TPS").toStdString(), "k", {.create = true}));
        // Only the path is set here; the file appears once something is saved to it.
        ini = dir.filePath("POSITION.INI");
        Record record(Schema());
        // Added as beta, then alpha, so alpha shows first only if the key sort order is applied.
        for (const char* service : {"beta", "alpha"}) {
            record.Clear();
            record.SetText("P_:Service", service);
            record.SetText("P_:Name", "me");
            record.SetNumber("P_:ExpiryDate", 80000);
            EXPECT_TRUE(file.Add(record));
        }
    }

    // The window is created with new and not deleted here; each test ends it with close().
    ListWindow* Open(uint32_t mask = kAllItems) {
        auto* window = new ListWindow(file, ini, mask);
        EXPECT_TRUE(window->Start());
        QCoreApplication::processEvents();
        return window;
    }
};

// Runs the event loop three times so that events posted while earlier ones are handled are also
// delivered before the test checks. One example is a window opened from a posted popup event.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

// A right-button press on a data cell of the list column, as before the popup opens.
void PressOnColumn(ListWindow& w, int listColumn) {
    // Aims at the horizontal middle of the column and 3 pixels below the top of the first row, so
    // the press lands on data rather than on the header.
    FormatList& list = w.ext.List();
    const QPoint at(list.ColumnLeft(listColumn) + list.ColumnWidthPixels(listColumn) / 2,
                    w.list->rowViewportPosition(0) + 3);
    QTest::mousePress(w.list->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(w.list->viewport(), Qt::RightButton, {}, at);
    Settle();
}

// Posts a popup item's event the way the popup does and returns the window it opened.
template <typename Window>
Window* OpenFromPopup(ListWindow& w, const QString& item) {
    // An item with no event gives 0, which fails here. The item must also be enabled under the
    // window's mask.
    const int event = w.ext.EventOfItem(item);
    EXPECT_NE(event, 0) << item.toStdString();
    EXPECT_TRUE(w.popup->ItemEnabled(item)) << item.toStdString();
    // The posted event reaches ListWindow::HandleWindowEvent, which passes it to the extension by
    // its type.
    QCoreApplication::postEvent(&w, new QEvent(QEvent::Type(event)));
    Settle();
    // findChild returns the first matching child, so this expects at most one window of the type
    // open. A miss records a failure and returns null.
    auto* window = w.findChild<Window*>();
    EXPECT_NE(window, nullptr) << item.toStdString();
    if (window != nullptr) {
        EXPECT_TRUE(window->isVisible());
    }
    return window;
}

void Click(QWidget* window, const char* button) {
    auto* b = window->findChild<QPushButton*>(button);
    // ASSERT returns only from Click, so the calling test goes on after a missing button.
    ASSERT_NE(b, nullptr) << button;
    b->click();
    Settle();
}

TEST(ListExtWindows, AttributeWindowAppliesEachColumnValueAtOnce) {
    Fixture f;
    ListWindow& w = *f.Open();
    struct Case {
        const char* item;
        const char* prompt;
        // A pointer to member lets one loop read and check a different layout field in each case.
        int ColumnLayout::*field;
    };
    const Case cases[] = {{"WID", "Width:", &ColumnLayout::widthDlu},
                          {"HOS", "Header offset:", &ColumnLayout::hoffset},
                          {"DOS", "Data offset:", &ColumnLayout::foffset}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Pressed again on every pass so that column 2, captioned Name, is the one each item
        // edits.
        PressOnColumn(w, 2);
        const int before = w.ext.List().Column(2).*c.field;
        QPointer<AttributeWindow> window = OpenFromPopup<AttributeWindow>(w, c.item);
        ASSERT_NE(window, nullptr);
        // The window's title is the caption of the pressed column.
        EXPECT_EQ(window->windowTitle(), "Name");
        EXPECT_EQ(window->findChild<QLabel*>("prompt")->text(), c.prompt);
        auto* value = window->findChild<QSpinBox*>("value");
        EXPECT_EQ(value->value(), before);
        // Each step shows while the window is open, and reaches the FORMAT.
        value->stepUp();
        // No OK is needed: the spin box change is already in the column layout.
        EXPECT_EQ(w.ext.List().Column(2).*c.field, before + 1);
        value->setValue(before + 5);
        EXPECT_EQ(w.ext.List().Column(2).*c.field, before + 5);
        // ShownColumns is indexed from 0 while List().Column counts from 1, so column 2 is entry
        // 1.
        EXPECT_EQ(w.ext.ShownColumns()[1].*c.field, before + 5);
        const auto parsed = ParseListFormat(w.ext.List().Format());
        ASSERT_TRUE(parsed);
        EXPECT_EQ((*parsed)[1].*c.field, before + 5);
        // Column 1 is untouched and still matches its shown entry.
        EXPECT_EQ(w.ext.List().Column(1).*c.field, w.ext.ShownColumns()[0].*c.field);
        Click(window, "close");
        // The QPointer turns null when the window is deleted, so close both ends and deletes it.
        EXPECT_TRUE(window.isNull());
    }
    // Width, data offset and caption offset, each 5 more, in the column's own justification.
    EXPECT_TRUE(w.ext.List().Format().contains("#1#65L(6)M|~Name~L(6)@s30@#2#"))
        << w.ext.List().Format().toStdString();
    w.close();
}

TEST(ListExtWindows, AttributeWindowMovesAndSizesTheListBox) {
    Fixture f;
    ListWindow& w = *f.Open();
    struct Case {
        const char* item;
        const char* title;
        // Each case reads the value its item edits straight from the list widget.
        std::function<int()> read;
    };
    QTableView* list = w.list;
    const Case cases[] = {
        {"XPS", "X Pos", [list] { return list->geometry().x(); }},
        {"YPS", "Y Pos", [list] { return list->geometry().y(); }},
        {"BWI", "Width", [list] { return list->geometry().width(); }},
        {"BHI", "Height", [list] { return list->geometry().height(); }},
        {"LHI", "Line Height", [list] { return list->verticalHeader()->defaultSectionSize(); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const QRect geometry = list->geometry();
        const int before = c.read();
        QPointer<AttributeWindow> window = OpenFromPopup<AttributeWindow>(w, c.item);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), c.title);
        EXPECT_EQ(window->findChild<QLabel*>("prompt")->text(), QString(c.title) + ':');
        auto* value = window->findChild<QSpinBox*>("value");
        EXPECT_EQ(value->value(), before);
        // The window edits the widget directly, so the value read back moves by the same 3.
        value->setValue(before + 3);
        EXPECT_EQ(c.read(), before + 3);
        // Line height is not part of the geometry. Only the other four cases check that exactly
        // one value of the rectangle changed.
        if (QString(c.item) != "LHI") {
            // One value moves: the others stay where they were.
            const QRect now = list->geometry();
            const int changed = int(now.x() != geometry.x()) + int(now.y() != geometry.y()) +
                                int(now.width() != geometry.width()) +
                                int(now.height() != geometry.height());
            EXPECT_EQ(changed, 1);
        }
        Click(window, "close");
        EXPECT_TRUE(window.isNull());
    }
    // An item that is not an attribute opens nothing.
    w.ext.EditAttribute("XXX");
    Settle();
    EXPECT_EQ(w.findChild<AttributeWindow*>(), nullptr);
    w.close();
}

TEST(ListExtWindows, HeaderTextSurvivesTildesAndASavedLayout) {
    Fixture f;
    ListWindow* w = f.Open();
    PressOnColumn(*w, 3);
    w->ext.PrepareMenu();
    QPointer<HeaderTextWindow> window = OpenFromPopup<HeaderTextWindow>(*w, "HDR");
    ASSERT_NE(window, nullptr);
    // The title is cut to 20 characters.
    EXPECT_EQ(window->windowTitle(), "Header Text: Expiry ");
    auto* entry = window->findChild<QLineEdit*>("headerText");
    EXPECT_EQ(entry->text(), "Expiry Date of the login");
    EXPECT_EQ(entry->maxLength(), 25);
    // Accepting the entry shows the caption at once; OK closes.
    entry->setText("Ends ~ soon|M~x~");
    // setText does not emit editingFinished, so the test emits it as the line edit would on Enter.
    emit entry->editingFinished();
    EXPECT_EQ(w->ext.List().Column(3).header, "Ends ~ soon|M~x~");
    // The caption holds tildes and a bar, the characters the format uses around captions. Parsing
    // must still return the caption whole and the picture after it unchanged.
    const auto parsed = ParseListFormat(w->ext.List().Format());
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)[2].header, "Ends ~ soon|M~x~");
    EXPECT_EQ((*parsed)[2].picture, "@d10");
    Click(window, "ok");
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(w->ext.ShownColumns()[2].header, "Ends ~ soon|M~x~");

    // The layout with that caption is saved and read back whole.
    ASSERT_TRUE(w->ext.SaveLayout(0, 0, "?Browse:1", "ListWindow"));
    w->close();
    Settle();
    ListWindow* again = f.Open();
    // Notes is still hidden, so three columns come back, with the third's caption and qnos as
    // saved.
    ASSERT_EQ(again->ext.ShownColumns().size(), 3u);
    EXPECT_EQ(again->ext.List().Column(3).header, "Ends ~ soon|M~x~");
    EXPECT_EQ(again->ext.List().Column(3).qnos, 3);

    // Another item changes nothing.
    again->ext.EditHeaderText("WID");
    Settle();
    EXPECT_EQ(again->findChild<HeaderTextWindow*>(), nullptr);
    again->close();
}

TEST(ListExtWindows, ColumnColorsShowAndSetTheColumnColours) {
    Fixture f;
    ListWindow& w = *f.Open();
    // A colour set outside the window that has no name leaves its list unset.
    ColumnLayout layout = w.ext.List().Column(2);
    layout.nbg = 12345;
    layout.nfg = 255;
    w.ext.List().SetColumn(2, layout);
    PressOnColumn(w, 2);
    QPointer<ColumnColorsWindow> window = OpenFromPopup<ColumnColorsWindow>(w, "CLR");
    ASSERT_NE(window, nullptr);
    // The column is named by its caption, as the list's header names it.
    EXPECT_EQ(window->windowTitle(), "Colors for Column: Name");
    auto list = [&](const char* name) { return window->findChild<QComboBox*>(name); };
    // The test expects 255 to show as Red and 12345 to select no entry at all, while a colour
    // never set shows as None.
    EXPECT_EQ(list("normalText")->currentText(), "Red");
    EXPECT_EQ(list("normalBackground")->currentIndex(), -1);
    EXPECT_EQ(list("selectedText")->currentText(), "None");
    // Seventeen entries, with White last.
    EXPECT_EQ(list("normalText")->count(), 17);
    EXPECT_EQ(list("normalText")->itemText(16), "White");

    // Choosing a name replaces the colour in the list at once and in its FORMAT.
    QComboBox* background = list("normalBackground");
    background->setCurrentIndex(background->findText("Navy"));
    // setCurrentIndex does not emit activated, which only a user's pick raises, so the test emits
    // it to act as a choice.
    emit background->activated(background->currentIndex());
    QComboBox* selected = list("selectedBackground");
    selected->setCurrentIndex(selected->findText("Aqua"));
    emit selected->activated(selected->currentIndex());
    // The test expects 8388608 stored for Navy and 16776960 for Aqua, while normal text keeps the
    // 255 set before.
    EXPECT_EQ(w.ext.List().Column(2).nbg, 8388608);
    EXPECT_EQ(w.ext.List().Column(2).sbg, 16776960);
    EXPECT_EQ(w.ext.List().Column(2).nfg, 255);
    auto parsed = ParseListFormat(w.ext.List().Format());
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)[1].nbg, 8388608);
    EXPECT_EQ(w.ext.ShownColumns()[1].sbg, 16776960);

    // Reset: no colours at all.
    Click(window, "reset");
    EXPECT_EQ(list("normalBackground")->currentText(), "None");
    const ColumnLayout& reset = w.ext.List().Column(2);
    // Reset sets all four colours to -1, and the lists show None.
    EXPECT_EQ(std::vector<int32_t>({reset.nfg, reset.nbg, reset.sfg, reset.sbg}),
              std::vector<int32_t>(4, -1));
    Click(window, "ok");
    EXPECT_TRUE(window.isNull());
    w.close();
}

// Collects the text of every row, in list order.
QStringList Rows(QListWidget* list) {
    QStringList rows;
    for (int r = 0; r < list->count(); ++r) {
        rows << list->item(r)->text();
    }
    return rows;
}

// Reads a key from the ListExtPreferences section of the ini file on disk, so checks see what was
// written rather than what the window holds.
QString Pref(const QString& ini, const char* key) {
    return IniFile::Load(ini).Get("ListExtPreferences", key);
}

TEST(ListExtWindows, PreferencesKeepTheOrderOnlyThroughOk) {
    Fixture f;
    ListWindow& w = *f.Open();
    const QStringList defaults = ListExtPreferences::DefaultColors();

    // Preferences opens the window directly, with no popup press.
    w.ext.Preferences();
    Settle();
    QPointer<PreferencesWindow> window = w.findChild<PreferencesWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Preferences");
    auto* colors = window->findChild<QListWidget*>("colorList");
    EXPECT_EQ(Rows(colors), defaults);
    EXPECT_EQ(colors->currentRow(), 0);
    // The sample joins font name, size and style; the defaults give "Arial8 pt Bold".
    EXPECT_EQ(window->findChild<QLabel*>("fontSample")->text(), "Arial8 pt Bold");
    EXPECT_EQ(colors->item(0)->background().color(), QColor(128, 0, 0));

    Click(window, "moveUp");  // the first row cannot go up
    EXPECT_EQ(Rows(colors), defaults);
    // moveDown swaps the current row with the next, and the selection follows, so Maroon goes from
    // row 0 to row 1.
    Click(window, "moveDown");
    EXPECT_EQ(colors->currentRow(), 1);
    EXPECT_EQ(colors->item(1)->text(), "Maroon");
    // Closed without OK: the defaults are written, the reorder is not.
    window->close();
    Settle();
    EXPECT_TRUE(window.isNull());
    // The keys run from Col01 to Col16, one per row counting from 1, and hold the default order.
    EXPECT_EQ(Pref(f.ini, "Col01"), "Maroon");
    EXPECT_EQ(Pref(f.ini, "Col16"), "Black");
    // The test expects the default FontStyle written as 700.
    EXPECT_EQ(Pref(f.ini, "FontStyle"), "700");

    bool done = false;
    // The callback runs when the window closes through OK, as the check after the OK click shows.
    w.ext.Preferences([&] { done = true; });
    Settle();
    window = w.findChild<PreferencesWindow*>();
    ASSERT_NE(window, nullptr);
    colors = window->findChild<QListWidget*>("colorList");
    // Row 15 is the last of sixteen, holding Black.
    colors->setCurrentRow(15);
    Click(window, "moveDown");  // the last row cannot go down
    EXPECT_EQ(colors->item(15)->text(), "Black");
    Click(window, "moveUp");
    Click(window, "moveUp");
    // Black moves from row 15 to 13 and is saved as Col14. Aqua and White, from rows 13 and 14,
    // slide to Col15 and Col16.
    EXPECT_EQ(colors->currentRow(), 13);
    Click(window, "ok");
    EXPECT_TRUE(done);
    EXPECT_EQ(Pref(f.ini, "Col14"), "Black");
    EXPECT_EQ(Pref(f.ini, "Col15"), "Aqua");
    EXPECT_EQ(Pref(f.ini, "Col16"), "White");

    // The saved order comes back; Reset reaches the file even without OK.
    w.ext.Preferences();
    Settle();
    window = w.findChild<PreferencesWindow*>();
    ASSERT_NE(window, nullptr);
    colors = window->findChild<QListWidget*>("colorList");
    EXPECT_EQ(colors->item(13)->text(), "Black");
    // Reset puts back the default order and writes it at once, so the close without OK still
    // leaves Col14 Aqua and Col16 Black.
    Click(window, "reset");
    EXPECT_EQ(Rows(colors), defaults);
    window->close();
    Settle();
    EXPECT_EQ(Pref(f.ini, "Col14"), "Aqua");
    EXPECT_EQ(Pref(f.ini, "Col16"), "Black");
    w.close();
}

TEST(ListExtWindows, PreferencesFontChangeIsWrittenAndShown) {
    Fixture f;
    {
        // Written before the window opens so the preferences load it. The scope saves and drops
        // the IniFile first.
        IniFile ini = IniFile::Load(f.ini);
        ini.Set("ListExtPreferences", "Col01", "Mauve");  // not a named colour
        ASSERT_TRUE(ini.Save());
    }
    ListWindow& w = *f.Open();
    w.ext.Preferences();
    Settle();
    QPointer<PreferencesWindow> window = w.findChild<PreferencesWindow*>();
    ASSERT_NE(window, nullptr);
    auto* colors = window->findChild<QListWidget*>("colorList");
    EXPECT_EQ(colors->item(0)->text(), "Mauve");
    // A text that is not a colour name is kept as it is, with no background brush.
    EXPECT_EQ(colors->item(0)->background().style(), Qt::NoBrush);
    EXPECT_EQ(colors->item(1)->text(), "Olive");

    // The font dialog is a child of the preferences window named fontDialog.
    Click(window, "changeFont");
    auto* dialog = window->findChild<QFontDialog*>("fontDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Select font for vertical legend on graphs");
    // Point size 11, not bold, italic and underlined; the sample and the FontStyle value follow
    // these.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(11);
    font.setBold(false);
    font.setItalic(true);
    font.setUnderline(true);
    dialog->setCurrentFont(font);
    // The dialog deletes itself once it has closed: read it before.
    const QString family = dialog->currentFont().family();
    dialog->accept();
    Settle();
    const QString sample = window->findChild<QLabel*>("fontSample")->text();
    // Only the end is checked, because the family depends on the system font.
    EXPECT_TRUE(sample.endsWith("11 pt Italic Underline")) << sample.toStdString();
    window->close();  // the font is kept without OK
    Settle();
    EXPECT_EQ(Pref(f.ini, "FontSize"), "11");
    // The test expects 12288 for italic with underline and no bold.
    EXPECT_EQ(Pref(f.ini, "FontStyle"), "12288");
    // The font name is stored cut to 20 characters.
    EXPECT_EQ(Pref(f.ini, "FontName"), family.left(20));
    // Col01 is written back as Mauve, though it names no known colour.
    EXPECT_EQ(Pref(f.ini, "Col01"), "Mauve");
    const ListExtPreferences saved = ListExtPreferences::Load(f.ini);
    // Loading the file gives the same sample the window showed.
    EXPECT_EQ(saved.SampleText(), family.left(20) + "11 pt Italic Underline");
    w.close();
}

TEST(ListExtWindows, PreferencesThatCannotBeWrittenAreTold) {
    Fixture f;
    // The folder "missing" does not exist, so the ini file cannot be saved there.
    f.ini = f.dir.filePath("missing/POSITION.INI");
    ListWindow& w = *f.Open();
    w.ext.Preferences();
    Settle();
    QPointer<PreferencesWindow> window = w.findChild<PreferencesWindow*>();
    ASSERT_NE(window, nullptr);
    // OK still closes the window. The failed save is told by one Stop message titled ListExt.
    Click(window, "ok");
    EXPECT_TRUE(window.isNull());
    ASSERT_EQ(f.messages.Shown().size(), 1u);
    EXPECT_EQ(f.messages.Shown()[0].request.title, "ListExt");
    EXPECT_EQ(f.messages.Shown()[0].request.icon, MessageIcon::Stop);
    w.close();
}

// Rows of the named list widget inside window.
QStringList Rows(QWidget* window, const char* list) {
    return Rows(window->findChild<QListWidget*>(list));
}

// Column captions in list order, counting columns from 1.
QStringList Headers(ListWindow& w) {
    QStringList headers;
    for (int c = 1; c <= w.ext.List().ColumnCount(); ++c) {
        headers << w.ext.List().Column(c).header;
    }
    return headers;
}

TEST(ListExtWindows, ListPropertiesAddsHidesAndMovesColumns) {
    Fixture f;
    ListWindow& w = *f.Open();
    // PRP needs no press first.
    QPointer<ListPropertiesWindow> window = OpenFromPopup<ListPropertiesWindow>(w, "PRP");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "List Properties");
    // A key mark in a label is drawn as one only when the label has a buddy.
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text().contains(u'&')) {
            EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        }
    }
    // Both lists name the columns by their captions, as the list's header does.
    EXPECT_EQ(Rows(window, "columnList"),
              QStringList({"Service", "Name", "Expiry Date of the login"}));
    // fieldList holds every designed field, shown or not, and an icon marks those shown as
    // columns.
    EXPECT_EQ(Rows(window, "fieldList"),
              QStringList({"Service", "Name", "Expiry Date of the login", "Notes"}));
    auto* columns = window->findChild<QListWidget*>("columnList");
    auto* fields = window->findChild<QListWidget*>("fieldList");
    EXPECT_EQ(columns->currentRow(), 0);
    EXPECT_FALSE(fields->item(0)->icon().isNull());  // shown
    EXPECT_TRUE(fields->item(3)->icon().isNull());
    // Opening the window selects column 1, matching current row 0.
    EXPECT_EQ(w.ext.List().SelectedColumn(), 1);

    // A field designed with width 0 comes in with the width 10, at the end.
    fields->setCurrentRow(3);
    // Notes becomes column 4 with qnos 4, and its field gets the shown icon.
    Click(window, "add");
    EXPECT_EQ(Rows(window, "columnList").last(), "Notes");
    EXPECT_EQ(columns->currentRow(), 3);
    EXPECT_EQ(w.ext.List().ColumnCount(), 4);
    EXPECT_EQ(w.ext.List().Column(4).qnos, 4);
    EXPECT_EQ(w.ext.List().Column(4).widthDlu, 10);
    EXPECT_FALSE(fields->item(3)->icon().isNull());
    // A field already shown selects its column; the set stays.
    fields->setCurrentRow(1);
    Click(window, "add");
    EXPECT_EQ(w.ext.List().ColumnCount(), 4);
    EXPECT_EQ(columns->currentRow(), 1);

    // The current column's controls change the list at once.
    auto* caption = window->findChild<QLineEdit*>("caption");
    EXPECT_EQ(caption->text(), "Name");
    caption->setText("Login");
    // Emitted by hand, since setText alone does not emit editingFinished.
    emit caption->editingFinished();
    window->findChild<QSpinBox*>("width")->setValue(77);
    window->findChild<QRadioButton*>("headerRight")->click();
    auto* border = window->findChild<QCheckBox*>("border");
    // Read first so the check holds whichever state the border starts in.
    const bool hadBorder = border->isChecked();
    border->click();
    Settle();
    const ColumnLayout& name = w.ext.List().Column(2);
    EXPECT_EQ(name.header, "Login");
    EXPECT_EQ(name.widthDlu, 77);
    EXPECT_EQ(name.hjust, u'R');
    EXPECT_EQ(name.border, !hadBorder);
    // Right header justification shows as R in the column's part of the format.
    EXPECT_TRUE(w.ext.List().Format().contains("~Login~R(1)@s30@#2#"))
        << w.ext.List().Format().toStdString();

    // Each arrow's tip says what it does: "Move Column Right" moves the column one place
    // towards the end, "Move Column Left" one place towards the start. A changed caption is
    // the column's name in the window too.
    EXPECT_EQ(window->findChild<QPushButton*>("moveRight")->toolTip(), "Move Column Right");
    EXPECT_EQ(window->findChild<QPushButton*>("moveLeft")->toolTip(), "Move Column Left");
    // Login, at row 1, swaps with Expiry, and the current row follows it to 2.
    Click(window, "moveRight");
    EXPECT_EQ(Headers(w), QStringList({"Service", "Expiry Date of the login", "Login", "Notes"}));
    EXPECT_EQ(Rows(window, "columnList"),
              QStringList({"Service", "Expiry Date of the login", "Login", "Notes"}));
    EXPECT_EQ(columns->currentRow(), 2);
    // Two moves left carry Login from row 2 to row 0.
    Click(window, "moveLeft");
    Click(window, "moveLeft");
    EXPECT_EQ(Headers(w), QStringList({"Login", "Service", "Expiry Date of the login", "Notes"}));
    EXPECT_EQ(columns->currentRow(), 0);
    // The keys go with the arrows: Alt+Down moves right, Alt+Up left.
    QTest::keyClick(columns, Qt::Key_Down, Qt::AltModifier);
    Settle();
    EXPECT_EQ(Headers(w), QStringList({"Service", "Login", "Expiry Date of the login", "Notes"}));
    QTest::keyClick(columns, Qt::Key_Up, Qt::AltModifier);
    Settle();
    EXPECT_EQ(Headers(w), QStringList({"Login", "Service", "Expiry Date of the login", "Notes"}));
    // The help page must describe the same buttons and keys.
    EXPECT_TRUE(testing::HelpPageSays(
        "list_properties.html",
        "The up arrow (Move Column Left) moves the highlighted column one place to the left, the "
        "down arrow (Move Column Right) one place to the right; Alt+Up and Alt+Down do the same."));

    // Hiding goes on down to one column and no further.
    for (int i = 0; i < 4; ++i) {
        Click(window, "hide");
    }
    EXPECT_EQ(w.ext.List().ColumnCount(), 1);
    EXPECT_EQ(Rows(window, "columnList").size(), 1);
    // Name is among the hidden columns, so its field has lost the shown icon.
    EXPECT_TRUE(fields->item(1)->icon().isNull());

    // Default brings back the designed list.
    Click(window, "default");
    EXPECT_EQ(Headers(w), QStringList({"Service", "Name", "Expiry Date of the login"}));
    EXPECT_EQ(Rows(window, "columnList"),
              QStringList({"Service", "Name", "Expiry Date of the login"}));
    Click(window, "close");
    EXPECT_TRUE(window.isNull());
    // After close, no column is selected.
    EXPECT_EQ(w.ext.List().SelectedColumn(), 0);
    w.close();
}

TEST(ListExtWindows, ListPropertiesMoveTheListBoxAndFollowTheMask) {
    Fixture f;
    // Three mask bits are cleared. The test expects the caption entry, centred data justification
    // and horizontal scroll controls to be disabled while their neighbours stay enabled.
    ListWindow& w = *f.Open(kAllItems & ~uint32_t(1024 | 2 | 0x8000000));
    QPointer<ListPropertiesWindow> window = OpenFromPopup<ListPropertiesWindow>(w, "PRP");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->findChild<QLineEdit*>("caption")->isEnabled());
    EXPECT_FALSE(window->findChild<QRadioButton*>("fieldCenter")->isEnabled());
    EXPECT_TRUE(window->findChild<QRadioButton*>("fieldLeft")->isEnabled());
    EXPECT_FALSE(window->findChild<QCheckBox*>("hscroll")->isEnabled());
    EXPECT_TRUE(window->findChild<QCheckBox*>("vscroll")->isEnabled());

    const QRect before = w.list->geometry();
    auto* x = window->findChild<QSpinBox*>("xPos");
    EXPECT_EQ(x->value(), before.x());
    // The spin boxes edit the list widget directly: x moves by 4 and the size stays.
    x->setValue(before.x() + 4);
    window->findChild<QSpinBox*>("lineHeight")->setValue(31);
    // After one click on vscroll, the test expects the vertical scroll bar to be always off.
    window->findChild<QCheckBox*>("vscroll")->click();
    Settle();
    EXPECT_EQ(w.list->geometry().x(), before.x() + 4);
    EXPECT_EQ(w.list->geometry().size(), before.size());
    EXPECT_EQ(w.list->verticalHeader()->defaultSectionSize(), 31);
    EXPECT_EQ(w.list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // The colour button opens the column colour window for the chosen column.
    window->findChild<QListWidget*>("columnList")->setCurrentRow(2);
    Click(window, "colors");
    auto* colors = window->findChild<ColumnColorsWindow*>();
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->windowTitle(), "Colors for Column: Expiry Date of the login");
    // OK closes the colour window before the properties window is closed.
    Click(colors, "ok");
    Click(window, "close");
    w.close();
}

TEST(ListExtWindows, FontItemSetsTheListFont) {
    Fixture f;
    ListWindow& w = *f.Open();
    // Column 1's width in pixels before the font changes.
    const int width = w.ext.List().ColumnWidthPixels(1);
    // Posted without a press. FNT opens a font dialog named listFontDialog as a child of the
    // window.
    QCoreApplication::postEvent(&w, new QEvent(QEvent::Type(w.ext.EventOfItem("FNT"))));
    Settle();
    auto* dialog = w.findChild<QFontDialog*>("listFontDialog");
    ASSERT_NE(dialog, nullptr);
    QFont font = w.list->font();
    font.setPointSize(font.pointSize() * 2);
    dialog->setCurrentFont(font);
    dialog->accept();
    Settle();
    EXPECT_EQ(w.list->font().pointSize(), font.pointSize());
    // The widths are dialog units, so the larger font widens the columns.
    EXPECT_GT(w.ext.List().ColumnWidthPixels(1), width);
    w.close();
}

TEST(ListExtWindows, PopupOffersEveryWindow) {
    Fixture f;
    ListWindow& w = *f.Open();
    // With every mask bit on and a column pressed, each of the twelve items must be enabled.
    PressOnColumn(w, 1);
    for (const char* item :
         {"WID", "HOS", "DOS", "HDR", "XPS", "YPS", "BWI", "BHI", "LHI", "CLR", "PRP", "FNT"}) {
        EXPECT_TRUE(w.popup->ItemEnabled(item)) << item;
    }
    w.close();
}

}  // namespace
}  // namespace ql
