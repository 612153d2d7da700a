/*
 * Tests the list graph, starting with its helpers. These cover GraphCategories counting and
 * ordering, the weekday, month and hour-band texts, colour names, preferences loaded from an INI
 * file, bar geometry and label readability. GraphListExt and GraphListWindow then build a list
 * window over a temporary data file, and the window hands popup events in the ListExtClass range
 * to the extension. Fixture fills the file with rows and starts the window. Its GraphOn posts
 * kGraph as the popup would and returns the GraphWindow that is showing. ScriptedMessageService
 * records every message and gives scripted answers, so refusals and the quit question can be
 * checked.
 */
#include "listext/list_graph.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "listext/column_descriptions.h"
#include "listext/list_ext_class.h"
#include "listext/list_graph_window.h"
#include "listext/preferences_window.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/ini_file.h"
#include "platform/runtime/scripted_message_service.h"
#include "platform/storage/data_file.h"
#include "platform/ui/browse_manager.h"
#include "platform/ui/popup_menu_manager.h"
#include "platform/ui/window_manager.h"
#include "support/help_page.h"
#include "support/showing.h"

// Failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace ql {
namespace {

using Counts = std::vector<std::pair<QString, int>>;

// Keeps only value and count, so the case tables need not spell out percentages.
Counts CountsOf(const std::vector<GraphCategory>& categories) {
    Counts out;
    for (const GraphCategory& c : categories) {
        out.emplace_back(c.value, c.count);
    }
    return out;
}

// Categories are sorted as texts after trailing blanks are dropped, and values agreeing in their
// first 80 characters count as one. Month texts sort in calendar order because their numbers are
// padded to two places.
TEST(ListGraph, CategoriesCountValuesInTextOrder) {
    const QString longA = QString(80, u'x') + "A";
    const QString longB = QString(80, u'x') + "B";
    struct Case {
        const char* what;
        QStringList values;
        Counts counts;
    };
    const std::vector<Case> cases = {
        {"trailing blanks do not make a new category",
         {"beta  ", "Alpha", "beta", "Alpha "},
         {{"Alpha", 2}, {"beta", 2}}},
        {"values agreeing in 80 characters are one category",
         {longA, longB, "y"},
         {{QString(80, u'x'), 2}, {"y", 1}}},
        {"numbers sort as texts: 10 before 9",
         {"9", "10", "9", "100"},
         {{"10", 1}, {"100", 1}, {"9", 2}}},
        {"grouped months sort in calendar order",
         {MonthName(12), MonthName(5), MonthName(1), MonthName(5)},
         {{" 1 =January", 1}, {" 5 =May", 2}, {"12 =December", 1}}},
    };
    for (const Case& c : cases) {
        GraphCategories categories;
        for (const QString& v : c.values) {
            categories.Add(v);
        }
        EXPECT_EQ(CountsOf(categories.Categories()), c.counts) << c.what;
        // Rows counts every value added, including those that merged into an existing category.
        EXPECT_EQ(categories.Rows(), c.values.size()) << c.what;
    }

    // Counts 1, 2 and 3 of 6 rows give shares rounded to one decimal: 16.666… becomes 16.7, then
    // 33.3 and 50.0.
    GraphCategories thirds;
    for (const char* v : {"a", "b", "b", "c", "c", "c"}) {
        thirds.Add(QString::fromLatin1(v));
    }
    const std::vector<GraphCategory> shares = thirds.Categories();
    EXPECT_DOUBLE_EQ(shares[0].percent, 16.7);
    EXPECT_DOUBLE_EQ(shares[1].percent, 33.3);
    EXPECT_DOUBLE_EQ(shares[2].percent, 50.0);
    // With the second argument true the share is rounded to a whole number, so 16.7 prints as
    // "17".
    EXPECT_EQ(PercentText(16.7, false), "16.7");
    EXPECT_EQ(PercentText(16.7, true), "17");
    EXPECT_EQ(PercentText(50.0, false), "50.0");
}

// Day and month texts carry a two-place number, a space and "=" before the name. A number out of
// range gives an empty text.
TEST(ListGraph, GroupingTexts) {
    const QStringList days = {" 1 =Sunday",   " 2 =Monday", " 3 =Tuesday", " 4 =Wednesday",
                              " 5 =Thursday", " 6 =Friday", " 7 =Saturday"};
    for (int d = 1; d <= 7; ++d) {
        EXPECT_EQ(WeekdayName(d), days[d - 1]);
    }
    EXPECT_EQ(MonthName(1), " 1 =January");
    EXPECT_EQ(MonthName(9), " 9 =September");
    EXPECT_EQ(MonthName(10), "10 =October");
    EXPECT_EQ(MonthName(12), "12 =December");
    EXPECT_EQ(WeekdayName(0), "");
    EXPECT_EQ(MonthName(13), "");

    // A bar shows a grouped text from its fifth character on.
    EXPECT_EQ(BarText(" 5 =May"), "May");
    EXPECT_EQ(BarText("12 =December"), "December");
    EXPECT_EQ(BarText("Alpha"), "Alpha");

    struct Band {
        const char* text;
        const char* four;
        const char* six;
    };
    // A time or a bare hour falls into its band, e.g. "07:45" gives 04:00-07:59 in four-hour bands
    // and 06:00-11:59 in six-hour bands. "24" and "x" are left as they were.
    for (const Band& b : std::vector<Band>{{"00", "00:00-03:59", "00:00-05:59"},
                                           {"03:59", "00:00-03:59", "00:00-05:59"},
                                           {"07:45", "04:00-07:59", "06:00-11:59"},
                                           {"11", "08:00-11:59", "06:00-11:59"},
                                           {"17:30", "16:00-19:59", "12:00-17:59"},
                                           {"23:59", "20:00-23:59", "18:00-23:59"},
                                           {"24", "24", "24"},
                                           {"x", "x", "x"}}) {
        QString four = QString::fromLatin1(b.text);
        QString six = four;
        // The band functions rewrite their argument in place. The results are compared after
        // trimming.
        FourHourBand(four);
        SixHourBand(six);
        EXPECT_EQ(four.trimmed(), b.four) << b.text;
        EXPECT_EQ(six.trimmed(), b.six) << b.text;
    }
}

TEST(ListGraph, ColourNamesAndPreferences) {
    // The rows follow the order of NamedColors, starting with "None" at -1. Red at 255 and Blue at
    // 16711680 show red in the low byte and blue in the high byte.
    const std::vector<std::pair<const char*, int32_t>> table = {
        {"None", -1},       {"Black", 0},         {"Maroon", 128},       {"Green", 32768},
        {"Olive", 32896},   {"Navy", 8388608},    {"Purple", 8388736},   {"Teal", 8421376},
        {"Gray", 8421504},  {"Silver", 12632256}, {"Red", 255},          {"Lime", 65280},
        {"Yellow", 65535},  {"Blue", 16711680},   {"Fuschia", 16711935}, {"Aqua", 16776960},
        {"White", 16777215}};
    ASSERT_EQ(NamedColors().size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_STREQ(NamedColors()[i].name, table[i].first);
        int32_t value = 77;
        // Trailing blanks are ignored when a name is looked up, but letter case is not.
        EXPECT_TRUE(FindColor(QString::fromLatin1(table[i].first) + "  ", value));
        EXPECT_EQ(value, table[i].second) << table[i].first;
    }
    // A failed lookup returns false and leaves the value as it was, 77 here.
    int32_t value = 77;
    EXPECT_FALSE(FindColor("red", value));  // compared exactly
    EXPECT_FALSE(FindColor("Pink", value));
    EXPECT_EQ(value, 77);
    // Blue sits in the high byte.
    EXPECT_EQ(ColorOfValue(255), QColor(255, 0, 0));
    EXPECT_EQ(ColorOfValue(16711680), QColor(0, 0, 255));
    EXPECT_EQ(ColorOfValue(32896), QColor(128, 128, 0));

    // The INI file does not exist yet, so Load gives the defaults checked below.
    QTemporaryDir dir;
    const QString ini = dir.filePath("POSITION.INI");
    GraphPreferences defaults = GraphPreferences::Load(ini);
    EXPECT_EQ(
        std::vector<int32_t>(defaults.colors, defaults.colors + 8),
        std::vector<int32_t>({128, 32896, 8388608, 12632256, 8388736, 32768, 8421376, 8421504}));
    EXPECT_EQ(defaults.fontName, "Arial");
    EXPECT_EQ(defaults.fontSize, 12);
    EXPECT_EQ(defaults.fontColor, 0);
    EXPECT_EQ(defaults.Font().weight(), QFont::Bold);

    // "Col02" sets the second bar colour. A name FindColor does not know, as "Pink" for Col03,
    // leaves that bar 0.
    ASSERT_TRUE(PutIni(ini, "ListExtPreferences", "Col02", "Lime"));
    ASSERT_TRUE(PutIni(ini, "ListExtPreferences", "Col03", "Pink"));
    ASSERT_TRUE(PutIni(ini, "ListExtPreferences", "FontSize", "9"));
    // A style of 400 gives a normal weight, where the default is bold.
    ASSERT_TRUE(PutIni(ini, "ListExtPreferences", "FontStyle", "400"));
    const GraphPreferences set = GraphPreferences::Load(ini);
    EXPECT_EQ(set.colors[0], 128);
    EXPECT_EQ(set.colors[1], 65280);
    EXPECT_EQ(set.colors[2], 0);  // a name not in the table leaves the bar black
    EXPECT_EQ(set.fontSize, 9);
    EXPECT_EQ(set.Font().weight(), QFont::Normal);
}

// Up to five bars the gap is a quarter of the bar width, e.g. n=2 gives gap 64 and bar 256. The
// bars and gaps together, 576, are centred in 800 and moved 32 right. From six bars the gap is 4,
// or 2 once the bars fall below 10 wide.
TEST(ListGraph, Geometry) {
    struct Case {
        int w, h, n, gap, bar, x0;
    };
    for (const Case& c :
         std::vector<Case>{// n <= 5: bars four gaps wide, centred and moved 32 right
                           {800, 600, 2, 64, 256, (800 - (64 + 256 + 256)) / 2 + 32},
                           {800, 600, 5, 25, 100, (800 - (4 * 125 + 100)) / 2 + 32},
                           // n >= 6: gap 4, or 2 when the bars get narrower than 10
                           {800, 600, 10, 4, 68, (800 - (9 * 72 + 68)) / 2 + 32},
                           {800, 600, 60, 2, 10, (800 - (59 * 12 + 10)) / 2 + 32},
                           {800, 600, 150, 2, 2, (800 - (149 * 4 + 2)) / 2 + 32}}) {
        const GraphGeometry g = ComputeGraphGeometry(c.w, c.h, c.n);
        EXPECT_EQ(g.gap, c.gap) << c.n;
        EXPECT_EQ(g.barWidth, c.bar) << c.n;
        EXPECT_EQ(g.x0, c.x0) << c.n;
        EXPECT_EQ(g.axisY, c.h - 50);
        // Bars are numbered from 1 and each one starts bar width plus gap after the one before.
        EXPECT_EQ(g.BarX(2) - g.BarX(1), c.bar + c.gap);
    }
    // With many narrow bars the percentages are shown as whole numbers.
    EXPECT_FALSE(ComputeGraphGeometry(800, 600, 10).WholePercents());
    EXPECT_TRUE(ComputeGraphGeometry(800, 600, 60).WholePercents());
}

// Every bar's value can be read on it: dark bars (maroon, navy) carry light text, light
// ones (silver, yellow) dark text, and a font colour that reads well on a bar is kept.
TEST(ListGraph, BarLabelsAreReadableOnEveryBarColour) {
    // A font colour is kept when it reads well on the bar, as yellow on navy. Otherwise black or
    // white is chosen by the bar's lightness.
    struct Case {
        const char* bar;
        int32_t font;
        QColor text;
    };
    for (const Case& c : std::vector<Case>{{"Maroon", 0, Qt::white},
                                           {"Navy", 0, Qt::white},
                                           {"Purple", 0, Qt::white},
                                           {"Silver", 0, Qt::black},
                                           {"Yellow", 16777215, Qt::black},
                                           {"Aqua", 0, Qt::black},
                                           {"Navy", 65535, QColor(255, 255, 0)}}) {
        int32_t bar = 0;
        ASSERT_TRUE(FindColor(c.bar, bar));
        EXPECT_EQ(ReadableTextOn(ColorOfValue(bar), ColorOfValue(c.font)), c.text)
            << c.bar << " " << c.font;
    }

    // The drawing itself, in the default preferences (black text; maroon, olive and navy
    // bars of full height): each dark bar shows its value in light pixels.
    QTemporaryDir dir;
    // Three equal categories give three bars of full height. The default colours make bars 1 and 3
    // maroon and navy.
    GraphCanvas canvas;
    canvas.resize(600, 400);
    canvas.SetPreferences(GraphPreferences::Load(dir.filePath("POSITION.INI")));
    canvas.SetCategories({{"WWWWWWWW", 5, 33.3}, {"WWWWWWWW", 5, 33.3}, {"WWWWWWWW", 5, 33.3}});
    const QImage image = canvas.grab().toImage();
    const GraphGeometry g = canvas.Geometry();
    for (int i : {1, 3}) {
        // The bar of full height, less a margin on each side.
        const QRect bar = QRect(g.BarX(i), 32, g.barWidth, g.axisY - 30).adjusted(2, 2, -2, -2);
        int light = 0;
        for (int y = bar.top(); y <= bar.bottom(); ++y) {
            for (int x = bar.left(); x <= bar.right(); ++x) {
                light += QColor(image.pixel(x, y)).lightness() > 200 ? 1 : 0;
            }
        }
        // More than 20 pixels lighter than 200 inside a dark bar means its value was drawn in a
        // light colour.
        EXPECT_GT(light, 20) << "bar " << i;
    }
    // The help page must describe the same rule for the label colour.
    EXPECT_TRUE(testing::HelpPageSays(
        "list_graph.html",
        "Each value stands upright on its bar, in the font colour of the Preferences where it can "
        "be read there, else in black on light bars and in white on dark ones."));
}

// ------------------------------------------------------------------ graph of a real list

const TableSchema& GraphSchema() {
    // The schema is built once and shared by every fixture and record.
    static const TableSchema schema = [] {
        TableSchema s;
        s.label = "Passwords";
        s.prefix = "P_";
        s.table = "Pwd";
        s.fields = {{"Service", FieldType::String, 30},
                    {"Name", FieldType::String, 30},
                    {"ExpiryDate", FieldType::Date},
                    {"Amount", FieldType::Long}};
        s.keys = {{"P_:KEYSERVICE", "Service", {{"P_:Service"}}, false, true}};
        return s;
    }();
    return schema;
}

struct Row {
    std::string service, name;
    CivilDate expiry;
    int amount;
};

// Every described column is shown, is a view field and sorts on field 1. Only graphOk decides
// whether the popup offers a graph for it.
ColumnDescription Describe(const char* field, const char* description, const char* picture,
                           bool graphOk) {
    ColumnDescription c;
    c.field = field;
    c.width = 60;
    c.header = description;
    c.picture = picture;
    c.description = description;
    c.justification = u'L';
    c.shown = true;
    c.viewField = true;
    c.graphOk = graphOk;
    c.sortField = 1;
    return c;
}

// Service, Name (not to be graphed), Expiry Date grouped by weekday, Amount.
class GraphListExt : public ListExtClass {
  public:
    // The window sets this before Init, because BindSortOrder uses it.
    ViewManager* views = nullptr;

  protected:
    void DescribeColumns() override {
        const std::vector<ColumnDescription> columns = {
            Describe("P_:Service", "Service", "@s30", true),
            Describe("P_:Name", "Name used", "@s30", false),
            Describe("P_:ExpiryDate", "Expiry Date", "@d17", true),
            Describe("P_:Amount", "Amount", "@n3", true)};
        // The descriptions are packed into one field along with their count, and one saved format
        // is added.
        AddField(PackColumnDescriptions(columns), int(columns.size()));
        AddSavedFormat(1);
    }
    int BindSortOrder(int) override {
        // A sort order is added on the service key for the field of the column being bound.
        return views->AddSortOrder("P_:KEYSERVICE", BindingColumn().field.toStdString());
    }
    // The expiry dates count by weekday, as a list window may group them.
    QString FormatValue(const Record& record, const ListColumn& column) const override {
        if (column.field == "P_:ExpiryDate") {
            // The day number modulo 7, plus one, picks the weekday text. For WeekRows this gives
            // Sunday, Monday and Saturday, as the counting test expects.
            return WeekdayName(int(record.Number("P_:ExpiryDate")) % 7 + 1);
        }
        return ListExtClass::FormatValue(record, column);
    }
};

// A list window that hands its popup's events to the extension.
class GraphListWindow : public WindowManager {
  public:
    GraphListWindow(DataFile& file, QString ini)
        : WindowManager("GraphList"), views(file), ini_(std::move(ini)) {}

    ViewManager views;
    BrowseManager* browse = nullptr;
    std::unique_ptr<PopupMenuManager> popup;
    GraphListExt ext;

  protected:
    // The order matters here. The browse needs the sort order before it is made, and ext.views and
    // ext.graph must be set before Init. The saved layout is restored before the browse reapplies
    // its sort order.
    int Initialize() override {
        WindowManager::Initialize();
        auto* layout = new QVBoxLayout(this);
        auto* list = new QTableView(this);
        layout->addWidget(list);
        views.AddSortOrder("P_:KEYSERVICE", "P_:Service");
        browse = new BrowseManager(*this, list, views);
        browse->AddColumn("P_:Service", "Service", "@s30");
        browse->AddColumn("P_:Name", "Name", "@s30");
        browse->AddColumn("P_:ExpiryDate", "Expiry", "@d17");
        browse->AddColumn("P_:Amount", "Amount", "@n3");
        popup = std::make_unique<PopupMenuManager>(this);
        ext.views = &views;
        ext.graph = true;
        ext.Init(*this, *browse, *popup, ini_, ListExtClass::kUnderline, false, 538770663u);
        ext.AddSortOrders(true);
        ext.RestoreLayout("?Browse:1", "GraphList");
        browse->ReapplySortOrder(true);
        return 0;
    }
    bool HandleWindowEvent(QEvent* event) override {
        const int type = int(event->type());
        // Only events in the extension's range go to it, and they are marked as handled.
        // Everything else goes to the window manager.
        if (type >= ListExtClass::kResetToDefault && type <= ListExtClass::kToggleFilterEqual) {
            ext.HandleEvent(type);
            return true;
        }
        return WindowManager::HandleWindowEvent(event);
    }

  private:
    QString ini_;
};

// Sundays, Mondays and a Saturday; services repeat; amounts 9, 10 and 100.
std::vector<Row> WeekRows() {
    // Five rows give three services, three weekdays and three amounts, so each graphed column
    // shows three bars.
    return {{"mail", "a", {2026, 12, 6}, 9},     // Sunday
            {"bank", "b", {2026, 12, 7}, 10},    // Monday
            {"mail", "c", {2026, 12, 13}, 9},    // Sunday
            {"shop", "d", {2026, 12, 12}, 100},  // Saturday
            {"bank", "e", {2026, 12, 14}, 9}};   // Monday
}

// Members are built in order: the folder before the file in it, and the message service before the
// scope that installs it.
struct Fixture {
    QTemporaryDir dir;
    DataFile file{GraphSchema()};
    ScriptedMessageService messages;
    ScopedMessageService scoped{messages};
    GraphListWindow* window = nullptr;

    explicit Fixture(const std::vector<Row>& rows = WeekRows()) {
        // The data file is created fresh in the temporary folder, so each fixture starts with only
        // its own rows.
        EXPECT_TRUE(file.Open(dir.filePath("PWD.TPS").toStdString(), "k", {.create = true}));
        Record record(GraphSchema());
        for (const Row& row : rows) {
            record.Clear();
            record.SetText("P_:Service", row.service);
            record.SetText("P_:Name", row.name);
            record.SetNumber("P_:ExpiryDate", DayNumberFromDate(row.expiry));
            record.SetNumber("P_:Amount", row.amount);
            EXPECT_TRUE(file.Add(record));
        }
        // The INI file lives in the temporary folder, so graph preferences start at their
        // defaults.
        window = new GraphListWindow(file, dir.filePath("POSITION.INI"));
        EXPECT_TRUE(window->Start());
        QCoreApplication::processEvents();
    }
    // Any graph still open is closed before the list window, and pending events run before the
    // fixture goes.
    ~Fixture() {
        if (GraphWindow* g = Graph()) {
            g->close();
        }
        window->close();
        QCoreApplication::processEvents();
    }

    static GraphWindow* Graph() { return testing::Showing<GraphWindow>(); }

    // Chooses "Graph on" for a list column as the popup does: its event is posted to the
    // list window.
    GraphWindow* GraphOn(int listColumn) {
        // Events are processed twice before looking for a shown GraphWindow. A refusal or a quit
        // leaves none, and then GraphOn returns null.
        window->ext.SetCurrentColumn(listColumn);
        QCoreApplication::postEvent(window, new QEvent(QEvent::Type(ListExtClass::kGraph)));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return Graph();
    }

    // Gives the text of every message shown, in order.
    QStringList Texts() const {
        QStringList out;
        for (const auto& m : messages.Shown()) {
            out << m.request.text;
        }
        return out;
    }
};

// Column 1 (Service) may be graphed but column 2 (Name) may not. With ext.graph false the item
// stays disabled even for Service.
TEST(ListGraph, PopupOffersTheGraphForColumnsThatMayBeGraphed) {
    Fixture f;
    ListExtClass& ext = f.window->ext;
    f.window->browse->SelectRow(0);
    for (const auto& [column, enabled] : std::vector<std::pair<int, bool>>{{1, true}, {2, false}}) {
        ext.SetCurrentColumn(column);
        ext.PrepareMenu();
        EXPECT_EQ(f.window->popup->ItemEnabled("GBR"), enabled) << column;
    }
    ext.SetCurrentColumn(1);
    ext.graph = false;
    ext.PrepareMenu();
    EXPECT_FALSE(f.window->popup->ItemEnabled("GBR"));
}

// The caption counts the categories drawn (five rows make three bars here).
TEST(ListGraph, GraphWindowCountsTheListsColumn) {
    Fixture f;
    struct Case {
        int column;
        QString caption;
        Counts counts;
    };
    // List columns 1, 3 and 4 are Service, Expiry Date and Amount. The caption takes the column
    // heading, and amounts count as texts, so "10" comes before "9".
    for (const Case& c : std::vector<Case>{
             {1, "3 Categories of Field: Service", {{"bank", 2}, {"mail", 2}, {"shop", 1}}},
             {3,
              "3 Categories of Field: Expiry Date",
              {{" 1 =Sunday", 2}, {" 2 =Monday", 2}, {" 7 =Saturday", 1}}},
             {4, "3 Categories of Field: Amount", {{"10", 1}, {"100", 1}, {"9", 3}}}}) {
        GraphWindow* g = f.GraphOn(c.column);
        ASSERT_NE(g, nullptr) << c.column;
        EXPECT_EQ(g->windowTitle(), c.caption);
        EXPECT_EQ(g->findChild<QLabel*>("caption")->text(), c.caption);
        EXPECT_EQ(g->findChild<QLabel*>("filterLine")->text(), "Filter: ");
        EXPECT_EQ(CountsOf(g->Canvas()->Categories()), c.counts);
        // The graph window is a child of the list window.
        EXPECT_EQ(g->parentWidget(), f.window);  // window-modal to the list's window
        g->close();
        QCoreApplication::processEvents();
    }
    // A successful graph shows no message at all.
    EXPECT_TRUE(f.messages.Shown().empty());
    EXPECT_TRUE(testing::HelpPageSays("list_graph.html",
                                      "The caption counts the bars and names the column by its "
                                      "heading, as in \"3 Categories of Field: Service\""));
    // The progress window is gone once the graph is up.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // No visible top-level widget may still carry the progress window's name.
        EXPECT_FALSE(w->objectName() == "listGraphProgress" && w->isVisible());
    }
}

TEST(ListGraph, CountsOnlyTheFilteredRecordsAndShowsTheFilter) {
    Fixture f;
    ListExtClass& ext = f.window->ext;
    // Filtering on Service not equal to the selected "mail" leaves three rows, with amounts 10,
    // 100 and 9.
    f.window->browse->SelectRow(2);  // mail (bank, bank, mail, mail, shop)
    ext.SetCurrentColumn(1);
    ext.HandleEvent(ListExtClass::kFilterNotEqual);
    GraphWindow* g = f.GraphOn(4);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->windowTitle(), "3 Categories of Field: Amount");
    EXPECT_EQ(g->findChild<QLabel*>("filterLine")->text(), "Filter: Service<>mail");
    EXPECT_EQ(CountsOf(g->Canvas()->Categories()), Counts({{"10", 1}, {"100", 1}, {"9", 1}}));

    // A look at the drawing.
    g->resize(900, 600);
    // The drawing is written out as an image for a person to look at. Nothing checks it.
    g->grab().save("/tmp/list_graph.png");

    // Preferences opens the list preferences over the graph.
    auto* preferences = g->findChild<QPushButton*>("preferences");
    // The graph offers a visible Preferences button, and clicking it puts a PreferencesWindow
    // among the graph's children.
    ASSERT_NE(preferences, nullptr);
    EXPECT_FALSE(preferences->isHidden());
    preferences->click();
    QCoreApplication::processEvents();
    auto* window = g->findChild<PreferencesWindow*>();
    ASSERT_NE(window, nullptr);
    window->close();
    QCoreApplication::processEvents();
}

TEST(ListGraph, TooFewOrTooManyCategoriesAreToldAndDrawNothing) {
    {
        // Two rows with the same service make one category, which is refused with a warning
        // instead of a graph.
        Fixture f({{"one", "a", {2026, 1, 1}, 1}, {"one", "b", {2026, 1, 1}, 1}});
        EXPECT_EQ(f.GraphOn(1), nullptr);
        ASSERT_EQ(f.messages.Shown().size(), 1u);
        const MessageRequest& m = f.messages.Shown()[0].request;
        EXPECT_EQ(m.title, "ListExt");
        EXPECT_EQ(m.icon, MessageIcon::Exclamation);
        EXPECT_EQ(m.text, "There is only one category to Graph of 'Service'");
    }
    {
        // With no rows at all, the refusal says there are no categories.
        Fixture f(std::vector<Row>{});
        EXPECT_EQ(f.GraphOn(1), nullptr);
        EXPECT_EQ(f.Texts(), QStringList({"There are no categories to Graph of 'Service'"}));
    }
    {
        std::vector<Row> rows;
        // 151 distinct services go over the limit of 150, while 150 are still drawn.
        for (int i = 0; i < 151; ++i) {
            rows.push_back({"s" + std::to_string(i), "n", {2026, 1, 1}, i});
        }
        Fixture f(rows);
        EXPECT_EQ(f.GraphOn(1), nullptr);
        EXPECT_EQ(f.Texts(), QStringList({"Too complex to graph - exceeds max number of "
                                          "categories: 150 - 'Service"}));
        rows.pop_back();
        Fixture exactly(rows);
        GraphWindow* g = exactly.GraphOn(1);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->Canvas()->Categories().size(), 150u);
    }
}

TEST(ListGraph, EscWhileCountingAsksWhetherToQuit) {
    // Each answer gets a fresh fixture. Yes stops the counting, so the no-categories message
    // follows. No lets counting finish with all three bars.
    for (const MessageButton answer : {MessageButton::Yes, MessageButton::No}) {
        Fixture f;
        f.messages.Answer(answer);
        // Esc reaches the progress window as soon as it is up.
        QTimer poll;
        // The timer fires on every pass of the event loop until the progress window shows, then
        // posts Esc to it once and stops.
        QObject::connect(&poll, &QTimer::timeout, [&poll] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == "listGraphProgress" && w->isVisible()) {
                    QCoreApplication::postEvent(
                        w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                    poll.stop();
                }
            }
        });
        poll.start(0);
        GraphWindow* g = f.GraphOn(1);
        ASSERT_FALSE(f.messages.Shown().empty());
        const MessageRequest& m = f.messages.Shown()[0].request;
        EXPECT_EQ(m.text, "Are you sure you want to quit this Graphing Procedure?");
        EXPECT_EQ(m.title, "ListExt");
        EXPECT_EQ(m.buttons, MessageButtons::YesNo);
        EXPECT_EQ(m.defaultButton, MessageButton::No);
        if (answer == MessageButton::Yes) {
            EXPECT_EQ(g, nullptr);
            EXPECT_EQ(f.Texts().value(1), "There are no categories to Graph of 'Service'");
        } else {
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->Canvas()->Categories().size(), 3u);
        }
    }
}

// The window image reaches the clipboard while its buttons are hidden. The buttons show again
// within about a second, so the test waits 1.2 s.
TEST(ListGraph, ToClipboardCopiesTheWindowWithoutItsButtons) {
    Fixture f;
    GraphWindow* g = f.GraphOn(1);
    ASSERT_NE(g, nullptr);
    QApplication::clipboard()->clear();
    QPushButton* clip = g->findChild<QPushButton*>("toClipboard");
    EXPECT_EQ(clip->toolTip(), "Copies an Window Image to the ClipBoard");
    clip->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
    EXPECT_FALSE(clip->isVisible());
    QTest::qWait(1200);
    EXPECT_TRUE(clip->isVisible());
    EXPECT_TRUE(g->findChild<QPushButton*>("ok")->isVisible());
}

}  // namespace
}  // namespace ql
