/*
 * Drives the list window's export events on a Fixture and compares the written text or HTML files
 * byte for byte. The Fixture supplies the rows, the window's browse and popup, a folder for the
 * files, and a scripted message service that records every message shown. The tests cover the
 * quoting rules, HTML escaping, the columns, order and filter in effect at export time, exports
 * spanning many pages, a failed write, and opening the written file through the desktop.
 */
#include "listext/list_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "listext/column_descriptions.h"
#include "listext/list_ext_class.h"
#include "listext/list_fixture.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/scripted_message_service.h"
#include "platform/storage/data_file.h"
#include "platform/ui/browse_manager.h"
#include "platform/ui/popup_menu_manager.h"
#include "platform/ui/window_manager.h"
#include "support/help_page.h"

namespace ql {
namespace {

using testing::ExportSchema;
using testing::Fixture;
using testing::Row;
using testing::Rows;

// Builds the expected date text with the runtime's own formatting, so the expected output does not
// spell out a date.
QByteArray Date(int day) {
    return QByteArray::fromStdString(Format(double(day), "@d6").value());
}

TEST(ListExport, TextFileFollowsTheListsColumnsAndQuotingRules) {
    Fixture f;
    ASSERT_TRUE(f.window->popup->ItemEnabled("ASC"));
    // The progress window is up while the file is written, and gone afterwards.
    auto progress = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "listExportProgress" && w->isVisible()) {
                return w->windowTitle();
            }
        }
        return QString();
    };
    QString shown;
    // The zero-delay timer only fires once the event loop runs during the export, so it sees the
    // progress window only if the export shows it and processes events while writing.
    QTimer::singleShot(0, [&] { shown = progress(); });
    f.window->ext.HandleEvent(ListExtClass::kExportAscii);
    EXPECT_EQ(shown, "Progress...");
    EXPECT_EQ(progress(), "");
    EXPECT_TRUE(f.messages.Shown().empty());
    // The count line is zero-padded to seven digits and lines end in CRLF. A value holding a comma
    // is put in double quotes, one holding a double quote is put in single quotes, and an empty
    // cell stays empty.
    EXPECT_EQ(f.Read("XPort.CSV"),
              "# Records=0000003\r\n"
              "Service,Name,Notes,Expiry Date,Amount\r\n"
              "Alpha,\"a,b\",'say \"hi\"'," +
                  Date(80000) +
                  ",\"1,234\"\r\n"
                  "Beta,\"it's, ok\",'x,\"y\"',,7\r\n"
                  "Gamma <&>,,lead," +
                  Date(70000) + ",0\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(f.dir.filePath("XPort.CSV").toLocal8Bit().constData(), &st), 0);
    // Only the owner may read or write the exported file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ListExport, HtmlPageEscapesEveryTextAndMarksEmptyCells) {
    Fixture f;
    ASSERT_TRUE(f.window->popup->ItemEnabled("HTM"));
    f.window->ext.HandleEvent(ListExtClass::kExportHtml);
    EXPECT_TRUE(f.messages.Shown().empty());
    // The list title and every cell are escaped, and an empty cell is written as &nbsp.
    EXPECT_EQ(f.Read("XPort.HTM"),
              "<HTML>\r\n"
              "<HEAD><TITLE>Pass &lt;list&gt; &amp; co</TITLE></HEAD>\r\n"
              "<H1>Pass &lt;list&gt; &amp; co</H1><P>\r\n"
              "<TABLE BORDER=2>\r\n"
              "<TR> <TD>Service</TD> <TD>Name</TD> <TD>Notes</TD> <TD>Expiry Date</TD> "
              "<TD>Amount</TD> </TR>\r\n"
              "<TR> <TD>Alpha</TD> <TD>a,b</TD> <TD>say &quot;hi&quot;</TD> <TD>" +
                  Date(80000) +
                  "</TD> <TD>1,234</TD> </TR>\r\n"
                  "<TR> <TD>Beta</TD> <TD>it's, ok</TD> <TD>x,&quot;y&quot;</TD> <TD>&nbsp</TD> "
                  "<TD>7</TD> </TR>\r\n"
                  "<TR> <TD>Gamma &lt;&amp;&gt;</TD> <TD>&nbsp</TD> <TD>lead</TD> <TD>" +
                  Date(70000) +
                  "</TD> <TD>0</TD> </TR>\r\n"
                  "</TABLE>\r\n"
                  "</HTML>\r\n");
}

TEST(ListExport, ExportsTheCurrentColumnsOrderAndFilter) {
    Fixture f;
    ListExtClass& ext = f.window->ext;
    // Notes hidden, Amount moved in front of Expiry Date.
    ext.SetCurrentColumn(3);
    ext.HideColumn();
    ext.SetCurrentColumn(4);
    ext.HandleEvent(ListExtClass::kMoveLeft);
    // Sorted on Amount, descending.
    ext.SetCurrentColumn(3);
    ext.SortOnColumn();
    // Two sorts on the same column give the descending order that the browse then applies.
    ext.SortOnColumn();
    ASSERT_TRUE(f.window->browse->SetSortOrder(ext.ColumnSortState()));
    // Without Beta: its Service is filtered out.
    f.window->browse->SelectRow(1);
    ext.SetCurrentColumn(1);
    ext.HandleEvent(ListExtClass::kFilterNotEqual);
    // With ';' as separator, "a,b" no longer needs quotes.
    ext.separator = u';';
    ext.HandleEvent(ListExtClass::kExportAscii);
    EXPECT_EQ(f.Read("XPort.CSV"),
              "# Records=0000002\r\n"
              "Service;Name;Amount;Expiry Date\r\n"
              "Alpha;a,b;1,234;" +
                  Date(80000) +
                  "\r\n"
                  "Gamma <&>;;0;" +
                  Date(70000) + "\r\n");

    // An empty list still gives the count, and the page its table.
    f.window->browse->SelectRow(0);
    ext.SetCurrentColumn(1);
    ext.HandleEvent(ListExtClass::kFilterEqual);  // Service = Alpha, which Amount <> ...
    f.window->browse->SelectRow(0);
    ext.SetCurrentColumn(3);
    ext.HandleEvent(ListExtClass::kFilterNotEqual);  // ... rules out: no record is left
    ASSERT_FALSE(f.window->browse->HasRows());
    // With the header turned off, no column-title line is written.
    ext.browseHeader = false;
    ext.HandleEvent(ListExtClass::kExportAscii);
    ext.HandleEvent(ListExtClass::kExportHtml);
    EXPECT_EQ(f.Read("XPort.CSV"), "# Records=0000000\r\n");
    EXPECT_TRUE(f.Read("XPort.HTM").endsWith("<TABLE BORDER=2>\r\n</TABLE>\r\n</HTML>\r\n"));
}

TEST(ListExport, EveryRecordIsWrittenOnceAcrossManyPages) {
    std::vector<Row> rows;
    // 450 rows span several pages of the browse, and each record carries its index as Amount to
    // catch repeated or skipped rows.
    for (int i = 0; i < 450; ++i) {
        rows.push_back({QString::asprintf("S%04d", i).toStdString(), "n", "", 0, i});
    }
    Fixture f(rows);
    f.window->ext.browseHeader = false;
    f.window->ext.HandleEvent(ListExtClass::kExportAscii);
    const QList<QByteArray> lines = f.Read("XPort.CSV").split('\n');
    // Splitting on '\n' after the final CRLF leaves one empty element, which makes 452.
    ASSERT_EQ(lines.size(), 452);  // count line, 450 records, nothing after the last break
    EXPECT_EQ(lines[0], "# Records=0000450\r");
    for (int i = 0; i < 450; ++i) {
        EXPECT_EQ(lines[i + 1], QString::asprintf("S%04d,n,,,%d\r", i, i).toLatin1());
    }
}

TEST(ListExport, AFailedWriteIsToldAndLeavesNoFile) {
    Fixture f;
    ListExtClass& ext = f.window->ext;
    // The folder does not exist, so the file cannot be created.
    ext.asciiFileName = f.dir.filePath("missing/XPort.CSV");
    ext.HandleEvent(ListExtClass::kExportAscii);
    ASSERT_EQ(f.messages.Shown().size(), 1u);
    const MessageRequest& told = f.messages.Shown()[0].request;
    EXPECT_EQ(told.title, "ListExt");
    EXPECT_EQ(told.icon, MessageIcon::Stop);
    EXPECT_TRUE(told.text.startsWith("Cannot write " + ext.asciiFileName + "|"))
        << told.text.toStdString();
    // A failed export leaves no partial file behind.
    EXPECT_FALSE(QFile::exists(ext.asciiFileName));
}

// Receives the desktop's "open this file" requests in place of a real program.
class FileOpener : public QObject {
    Q_OBJECT

  public:
    // Records every URL handed over, in the order received.
    QList<QUrl> opened;

  public slots:
    // Must be a slot, hence Q_OBJECT and the moc include, because QDesktopServices invokes the
    // handler by name.
    void Open(const QUrl& url) { opened << url; }
};

TEST(ListExport, TheWrittenFileIsOpenedAsALocalFileOnlyWhenAsked) {
    Fixture f;
    ListExtClass& ext = f.window->ext;
    FileOpener opener;
    QDesktopServices::setUrlHandler("file", &opener, "Open");
    ext.HandleEvent(ListExtClass::kExportHtml);
    // Exporting alone opens nothing while shellExecute is off.
    EXPECT_TRUE(opener.opened.isEmpty());
    ext.shellExecute = true;
    const QString folder = QDir::currentPath();
    QDir::setCurrent(f.dir.path());
    ext.htmlFileName = "XPort.HTM";  // a bare name lands in the current folder
    ext.HandleEvent(ListExtClass::kExportHtml);
    // The handler is removed before any ASSERT can return early, so it never points at the
    // destroyed opener.
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(opener.opened[0].isLocalFile());
    // The bare name is handed over as an absolute path in the current folder.
    EXPECT_EQ(opener.opened[0].toLocalFile(), QDir(f.dir.path()).absoluteFilePath("XPort.HTM"));
    EXPECT_TRUE(f.messages.Shown().empty());

    // Without a program for the file (the offscreen desktop has none) the user is told what
    // happened and where the file is, in the words Start URL uses, and the file stays written.
    ext.HandleEvent(ListExtClass::kExportHtml);
    ASSERT_EQ(f.messages.Shown().size(), 1u);
    const MessageRequest& told = f.messages.Shown()[0].request;
    EXPECT_EQ(told.title, "ListExt");
    EXPECT_EQ(told.icon, MessageIcon::Exclamation);
    EXPECT_EQ(told.buttons, MessageButtons::Ok);
    EXPECT_EQ(told.text, "Nothing could open this address:|" +
                             QDir(f.dir.path()).absoluteFilePath("XPort.HTM") +
                             "|No program that opens this kind of file could be started. The "
                             "file is written and stays there; install a program for it and the "
                             "desktop's opener (xdg-open, in xdg-utils) to have it opened.");
    // The message must name nothing of another platform.
    for (const char* gone : {"Win95", "Explorer", "File Types"}) {
        EXPECT_FALSE(told.text.contains(gone)) << gone;
    }
    EXPECT_TRUE(
        testing::HelpPageSays("list_menu.html",
                              "When nothing on this desktop can open the file, \"Nothing could "
                              "open this address\" says so with the file's place and the reason; "
                              "the file stays written."));
    EXPECT_TRUE(f.Read("XPort.HTM").startsWith("<HTML>"));
    // An ASSERT failure above returns before this line and leaves the current folder changed.
    QDir::setCurrent(folder);
}

TEST(ListExport, CellValuesAndQuoting) {
    struct Case {
        QString value;
        QString quoted;
    };
    // An apostrophe alone does not force single quotes, and a value holding both a comma and a
    // double quote takes single quotes.
    const std::vector<Case> cases = {
        {"plain", "plain"},   {"a,b", "\"a,b\""},       {"a\"b", "'a\"b'"},
        {"a,\"b", "'a,\"b'"}, {"it's,x", "\"it's,x\""}, {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuoteExportValue(c.value, u','), c.quoted) << c.value.toStdString();
    }
    // Spaces are trimmed on both sides and the value is capped at 255 characters. Trimming comes
    // first, so all 255 y's survive and the z is cut.
    EXPECT_EQ(ExportCellValue("   12  "), "12");
    EXPECT_EQ(ExportCellValue(QString(300, u'x')).size(), 255);
    EXPECT_EQ(ExportCellValue("  " + QString(255, u'y') + "z"), QString(255, u'y'));

    // A value that spans lines stays on its record's line.
    ListExportBuilder text(ListExportBuilder::Kind::Text, u',');
    // CRLF and LF inside a value each become a single space.
    text.AddRow({"one\r\ntwo", "three\nfour"});
    EXPECT_EQ(text.Finish(), "# Records=0000001\r\none two,three four\r\n");
}

}  // namespace
}  // namespace ql

#include "list_export_test.moc"
