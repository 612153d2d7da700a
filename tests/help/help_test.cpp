/*
 * Checks the help of both programs: which page F1 opens in each window, that every page belongs to
 * a book and every link and anchor leads somewhere, the key-name page against the send-script key
 * table, and the help window's history and search. Each test picks a book with UseHelpBook before
 * it opens help. The fixture's TearDown closes the help window and clears the book, so no test
 * inherits either from another. Page text and titles are read straight from the :/help resources,
 * so the window's behaviour is compared with the files themselves.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <set>
#include <string>
#include <vector>

#include "help/help_books.h"
#include "passwords/send/key_names.h"
#include "platform/report/print_service.h"
#include "platform/report/report_preview.h"
#include "platform/ui/help.h"
#include "platform/ui/help_window.h"
#include "platform/ui/window_manager.h"
#include "support/help_shown.h"
#include "support/test_application.h"

namespace ql::testing {
namespace {

// A page that cannot be opened gives an empty string, so its title is empty too and the title
// checks fail instead of crashing.
QString PageText(const QString& page) {
    QFile file(QStringLiteral(":/help/") + page);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The title is the HTML <title> as QTextDocument reads it; a page without one gives an empty
// string.
QString PageTitle(const QString& page) {
    QTextDocument document;
    document.setHtml(PageText(page));
    return document.metaInformation(QTextDocument::DocumentTitle);
}

// Only .html files directly in :/help are listed; anything in subfolders is not.
QStringList AllPages() {
    return QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.html")}, QDir::Files);
}

class Help : public ::testing::Test {
  protected:
    void SetUp() override { TestApplication(); }
    // Clearing the book after closing the help means the next test starts with no window and no
    // book chosen.
    void TearDown() override {
        CloseHelp();
        UseHelpBook({});
    }

    // A QPointer goes null only once the window is destroyed, so after close this waits up to 100
    // rounds of 5 ms, about half a second, for that; if it is still there, the assertion marks the
    // test failed.
    static void CloseHelp() {
        QPointer<HelpWindow> window = OpenHelpWindow();
        if (window) {
            window->close();
        }
        for (int i = 0; i < 100 && window; ++i) {
            QTest::qWait(5);
        }
        ASSERT_FALSE(window);
    }

    // A missing child is a non-fatal failure that names it, and the pointer returned is then null.
    template <class T>
    static T* Control(HelpWindow* window, const char* name) {
        T* control = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
};

// Every window of both programs, by the procedure name it opens under, and the page F1 (and
// its Help button, where it has one) opens: a window without a page of its own opens its
// program's contents.
TEST_F(Help, F1InEveryWindowOpensTheHelpAtThePageOfThatWindow) {
    struct Case {
        // Picks the book: true for MonitorHelp, false for QuillockHelp.
        bool monitor;
        const char* procedure;
        const char* page;
    };
    const Case cases[] = {
        {false, "Main", "frame.html"},
        {false, "Splash", "contents.html"},
        {false, "Countdown", "countdown.html"},
        {false, "BrowsePasswords", "browse_passwords.html"},
        {false, "UpdatePasswords", "password_form.html"},
        {false, "UpdatePasswordAdvSet", "advanced_send.html"},
        {false, "GeneratePassword", "generator.html"},
        {false, "Wizard:AddPassword", "add_password_wizard.html"},
        {false, "SelectKeys", "key_list.html"},
        {false, "DisplayAll", "display_all.html"},
        {false, "About", "about.html"},
        {false, "BrowseUsers", "users.html"},
        {false, "UpdateUsers", "user_form.html"},
        {false, "SelectUsers", "select_user.html"},
        {false, "ConfirmPassword", "confirm_password.html"},
        {false, "Setup", "options.html"},
        {false, "SelectDate", "select_date.html"},
        {false, "ExportPasswords", "export.html"},
        {false, "ImportPasswords", "import.html"},
        {false, "ImportProgress", "import.html"},
        {false, "AskPicture", "import.html"},
        {false, "Synchronize", "synchronize.html"},
        {false, "SyncPassword", "synchronize.html"},
        {false, "Wizard:EncryptFile", "encrypt_file.html"},
        {false, "Wizard:DecryptFile", "decrypt_file.html"},
        {false, "Wizard:CustomReport", "custom_report.html"},
        {false, "ReportProgress", "reports.html"},
        {false, "ReportPreview", "reports.html"},
        {false, "PrintSetup", "reports.html"},
        {false, "Preferences", "list_preferences.html"},
        {false, "ListProperties", "list_properties.html"},
        {false, "EditHeaderText", "header_text.html"},
        {false, "EditColumnColors", "column_colors.html"},
        {false, "EditAttribute", "list_attribute.html"},
        {false, "ListExtGraph", "list_graph.html"},
        {false, "Help", "help.html"},
        {true, "Main", "monitor.html"},
        {true, "Setup", "monitor_options.html"},
        {true, "SelectUsers", "select_user.html"},
        {true, "ConfirmPassword", "confirm_password.html"},
        {true, "UpdatePasswords", "password_form.html"},
        {true, "UpdatePasswordAdvSet", "advanced_send.html"},
        {true, "GeneratePassword", "generator.html"},
        {true, "SelectKeys", "key_list.html"},
        {true, "SelectDate", "select_date.html"},
        {true, "About", "about.html"},
        {true, "Preferences", "list_preferences.html"},
        {true, "ListProperties", "list_properties.html"},
        {true, "EditHeaderText", "header_text.html"},
        {true, "EditColumnColors", "column_colors.html"},
        {true, "EditAttribute", "list_attribute.html"},
        {true, "ListExtGraph", "list_graph.html"},
        {true, "Help", "help.html"},
        {true, "BrowsePasswords", "monitor_contents.html"},
    };
    // Collects each (book, procedure) pair tried, so the last loop can check that the table leaves
    // out no window that a book has a page for.
    std::set<std::pair<bool, QString>> covered;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.monitor ? "qlmon " : "quillock ") + c.procedure);
        // The book is set before the window is made, so F1 resolves through that book's pages.
        UseHelpBook(c.monitor ? MonitorHelp() : QuillockHelp());
        covered.insert({c.monitor, QString::fromLatin1(c.procedure)});
        ASSERT_TRUE(HelpPageExists(QString::fromLatin1(c.page)));
        EXPECT_FALSE(PageTitle(QString::fromLatin1(c.page)).isEmpty());

        // A QPointer, since the window may destroy itself once closed and must not be reached
        // afterwards.
        QPointer<WindowManager> window = new WindowManager(QString::fromLatin1(c.procedure));
        ASSERT_TRUE(window->Start());
        EXPECT_EQ(HelpPageAfterF1(window), QString::fromLatin1(c.page));
        window->close();
        // Closing the help after each case makes the next F1 open a window of its own instead of
        // turning the one already open to another page.
        CloseHelp();
    }
    // The table names every window each book has a page for.
    for (bool monitor : {false, true}) {
        // A procedure that has a page in the book but no row in the table fails with its name.
        for (const auto& [procedure, page] : (monitor ? MonitorHelp() : QuillockHelp()).pages) {
            EXPECT_TRUE(covered.contains({monitor, procedure})) << procedure.toStdString();
        }
    }
}

// A window of the framework has its help key already; naming its page again must leave one key,
// or F1 becomes ambiguous and does nothing.
TEST_F(Help, AHelpKeyAddedTwiceStillOpensThePageLastNamed) {
    UseHelpBook(QuillockHelp());
    QPointer<WindowManager> window = new WindowManager(QStringLiteral("SelectUsers"));
    // SelectUsers already has its own key; adding Setup's must leave one key, so F1 gives
    // options.html, Setup's page, and not select_user.html.
    AddHelpKey(window, QStringLiteral("Setup"));
    ASSERT_TRUE(window->Start());
    EXPECT_EQ(HelpPageAfterF1(window), QStringLiteral("options.html"));
    window->close();
}

// The monitor's window may stay on top of all others: its help opens above it, and a help
// opened from an ordinary window afterwards no longer stays on top.
TEST_F(Help, AHelpOpenedFromAWindowThatStaysOnTopIsShownAboveIt) {
    UseHelpBook(MonitorHelp());
    // F1 goes to the active window, so the window is made active first and this is checked before
    // the key is sent.
    const auto pressF1 = [](QWidget* window) {
        QApplication::setActiveWindow(window);
        ASSERT_EQ(QApplication::activeWindow(), window);
        QTest::keyClick(window, Qt::Key_F1);
    };
    QPointer<WindowManager> onTop = new WindowManager(QStringLiteral("MonitorMain"));
    // The flag is set before Start, so the window is already on top when it is first shown.
    onTop->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    ASSERT_TRUE(onTop->Start());
    pressF1(onTop);
    QPointer<HelpWindow> help = OpenHelpWindow();
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    QPointer<WindowManager> plain = new WindowManager(QStringLiteral("MonitorOptions"));
    ASSERT_TRUE(plain->Start());
    pressF1(plain);
    // The help window is looked up again, and the second F1 must have taken the on-top flag off
    // it.
    help = OpenHelpWindow();
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    plain->close();
    onTop->close();
}

// The preview and Print Setup are not windows of the window framework; F1 works there too.
TEST_F(Help, F1InAReportPreviewAndInPrintSetupOpensThePageOfThePrintedReports) {
    UseHelpBook(QuillockHelp());
    auto pages = std::make_shared<report::ReportPages>();
    // One empty page is added so the preview has a page to show.
    pages->Add();
    auto* preview =
        new report::ReportPreview(pages, report::PreviewRequest{QStringLiteral("Master")});
    // Closing the preview at the end of the loop then destroys it.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
    report::QtPrintService printing;
    printing.EditSetup(nullptr);
    QWidget* setup = nullptr;
    // Print Setup is found among the top-level widgets by object name and visibility; if more than
    // one matches, the last one is used.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("PrintSetup") && widget->isVisible()) {
            setup = widget;
        }
    }
    ASSERT_NE(setup, nullptr);
    for (QWidget* window : {static_cast<QWidget*>(preview), setup}) {
        SCOPED_TRACE(window->objectName().toStdString());
        EXPECT_EQ(HelpPageAfterF1(window), QStringLiteral("reports.html"));
        window->close();
        CloseHelp();
    }
}

TEST_F(Help, EveryLinkOfEveryPageLeadsToAPageAndEveryPageIsInABook) {
    const QStringList pages = AllPages();
    // More than 30 pages keeps the loops below from passing with nothing to check if the resource
    // folder is empty or cannot be read.
    ASSERT_GT(pages.size(), 30);
    QStringList reachable;
    // A page counts as reachable when either book lists it.
    for (const HelpBook& book : {QuillockHelp(), MonitorHelp()}) {
        UseHelpBook(book);
        reachable << HelpBookPages();
    }
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        EXPECT_FALSE(PageTitle(page).isEmpty());
        EXPECT_TRUE(reachable.contains(page));
        for (const QString& link : HelpLinksOf(page)) {
            // "backup.html#make" gives the target "backup.html" and the anchor "make"; a link
            // without '#' gives an empty anchor, and then only the page itself must exist.
            const QString target = link.section(QLatin1Char('#'), 0, 0);
            const QString anchor = link.section(QLatin1Char('#'), 1);
            ASSERT_TRUE(HelpPageExists(target)) << link.toStdString();
            if (!anchor.isEmpty()) {
                // The anchor is looked for as the literal text id="…" in the page's source, so an
                // anchor written any other way is not found.
                EXPECT_TRUE(PageText(target).contains(QStringLiteral("id=\"%1\"").arg(anchor)))
                    << link.toStdString();
            }
        }
    }
}

TEST_F(Help, ThePageOfKeyNamesListsTheSendScriptKeyTableInItsOrder) {
    // Each row must read <tr><td><code>NAME</code></td><td>NUMBER</td> exactly; rows written in
    // another layout are not collected, and the comparison below then fails.
    static const QRegularExpression row(
        QStringLiteral(R"(<tr><td><code>([^<]*)</code></td><td>(\d+)</td>)"));
    std::vector<std::pair<std::string, int>> listed;
    for (const QRegularExpressionMatch& m :
         row.globalMatch(PageText(QStringLiteral("keys.html")))) {
        listed.emplace_back(m.captured(1).toStdString(), m.captured(2).toInt());
    }
    std::vector<std::pair<std::string, int>> table;
    for (const KeyName& key : KeyNames()) {
        table.emplace_back(key.name, key.code);
    }
    // Comparing the two vectors checks names, codes, count and order at once.
    EXPECT_EQ(listed, table);
}

TEST_F(Help, ContentsBackAndForwardWalkThePagesShown) {
    UseHelpBook(QuillockHelp());
    HelpWindow* help = ShowHelp(QStringLiteral("options.html"));
    ASSERT_NE(help, nullptr);
    help->ShowPage(QStringLiteral("backup.html"));
    // With options.html then backup.html shown, Back returns to options.html and Forward to
    // backup.html, which is the end of the history, so Forward is disabled there.
    Control<QPushButton>(help, "backButton")->click();
    EXPECT_EQ(help->CurrentPage(), "options.html");
    Control<QPushButton>(help, "forwardButton")->click();
    EXPECT_EQ(help->CurrentPage(), "backup.html");
    EXPECT_FALSE(Control<QPushButton>(help, "forwardButton")->isEnabled());
    Control<QPushButton>(help, "contentsButton")->click();
    EXPECT_EQ(help->CurrentPage(), "contents.html");
    EXPECT_TRUE(help->windowTitle().startsWith("Quillock Help"));

    // Asking again brings the same window to another page; an unknown page opens the contents.
    EXPECT_EQ(ShowHelp(QStringLiteral("export.html")), help);
    EXPECT_EQ(help->CurrentPage(), "export.html");
    // A page the book does not have falls back to the contents, in the same window.
    ShowHelp(QStringLiteral("no_such_page.html"));
    EXPECT_EQ(help->CurrentPage(), "contents.html");
}

TEST_F(Help, SearchFindsThePagesHoldingEveryWordAndOpensTheOneChosen) {
    UseHelpBook(QuillockHelp());
    // The query is in capitals here and lower case below, yet the pages found must hold the word
    // in capitals, so search ignores case while the check below does not.
    EXPECT_TRUE(HelpWindow::Search(QStringLiteral("QUILLOCK_BACKUP")).contains("backup.html"));
    const QStringList both = HelpWindow::Search(QStringLiteral("quillock_backup make"));
    EXPECT_TRUE(both.contains("backup.html"));
    for (const QString& page : both) {
        const QString text = PageText(page);
        EXPECT_TRUE(text.contains("QUILLOCK_BACKUP") && text.contains("make", Qt::CaseInsensitive));
    }
    EXPECT_TRUE(HelpWindow::Search(QStringLiteral("xyzzy")).isEmpty());
    // A query of blanks only finds nothing; it does not list every page.
    EXPECT_TRUE(HelpWindow::Search(QStringLiteral("   ")).isEmpty());

    // The monitor's book holds only the pages its contents lead to.
    UseHelpBook(MonitorHelp());
    EXPECT_FALSE(HelpBookPages().contains("synchronize.html"));
    EXPECT_TRUE(HelpBookPages().contains("keys.html"));
    UseHelpBook(QuillockHelp());

    // Called without a page; the search below works from whatever page is open.
    HelpWindow* help = ShowHelp();
    ASSERT_NE(help, nullptr);
    Control<QLineEdit>(help, "searchEntry")->setText(QStringLiteral("QUILLOCK_BACKUP"));
    Control<QPushButton>(help, "searchButton")->click();
    auto* results = Control<QListWidget>(help, "resultsList");
    ASSERT_TRUE(results->isVisible());
    int backup = -1;
    for (int row = 0; row < results->count(); ++row) {
        // A row is matched by the page name stored as its Qt::UserRole data; the text shown is the
        // page title.
        if (results->item(row)->data(Qt::UserRole).toString() == "backup.html") {
            backup = row;
            EXPECT_EQ(results->item(row)->text(), PageTitle("backup.html"));
        }
    }
    ASSERT_GE(backup, 0);
    results->setCurrentRow(backup);
    // The signal is emitted directly, since setCurrentRow alone does not emit itemClicked.
    emit results->itemClicked(results->item(backup));
    EXPECT_EQ(help->CurrentPage(), "backup.html");
    // Opening a result selects the searched word in the page.
    EXPECT_EQ(Control<QTextBrowser>(help, "pageView")->textCursor().selectedText(),
              "QUILLOCK_BACKUP");

    Control<QLineEdit>(help, "searchEntry")->setText(QStringLiteral("xyzzy"));
    Control<QPushButton>(help, "searchButton")->click();
    // A search that finds nothing shows one row that cannot be selected or clicked, and the page
    // shown stays as it was.
    ASSERT_EQ(results->count(), 1);
    EXPECT_EQ(results->item(0)->flags(), Qt::NoItemFlags);
    EXPECT_EQ(help->CurrentPage(), "backup.html");
}

// Long page titles ("Backup / Restore and Make Backup") and the answer of a search that found
// nothing go on over more lines in the list beside the page: nothing is cut at its edge.
TEST_F(Help, TheSearchResultsShowWholeInTheirList) {
    UseHelpBook(QuillockHelp());
    HelpWindow* help = ShowHelp();
    ASSERT_NE(help, nullptr);
    // The narrowest width the window allows makes long titles wrap instead of fitting on one line.
    help->resize(help->minimumSizeHint().width(), 480);
    auto* results = Control<QListWidget>(help, "resultsList");
    for (const char* words : {"backup", "no page holds these words at all", "synchronizations"}) {
        SCOPED_TRACE(words);
        Control<QLineEdit>(help, "searchEntry")->setText(QString::fromLatin1(words));
        Control<QPushButton>(help, "searchButton")->click();
        // Lets the list finish laying out before its rows are measured.
        QApplication::processEvents();
        ASSERT_GT(results->count(), 0);
        const int room = results->viewport()->width();
        for (int row = 0; row < results->count(); ++row) {
            const QListWidgetItem* item = results->item(row);
            SCOPED_TRACE(item->text().toStdString());
            const QRect shown = results->visualItemRect(item);
            EXPECT_LE(shown.right(), room);
            // The text is wrapped to 4 pixels less than the row's width, with 1000 pixels of
            // height allowed: for a row 200 pixels wide the text is wrapped at 196, and the height
            // it then needs must fit within the row's height.
            const QRect needed = results->fontMetrics().boundingRect(
                QRect(0, 0, shown.width() - 4, 1000), Qt::TextWordWrap, item->text());
            EXPECT_LE(needed.width(), shown.width());
            EXPECT_LE(needed.height(), shown.height());
        }
    }
}

}  // namespace
}  // namespace ql::testing
