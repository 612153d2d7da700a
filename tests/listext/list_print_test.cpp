/*
 * Tests printing a list through the ListExtClass print events, with a PDF print service and a
 * scripted preview service installed in place of the real ones. Printing installs both for its
 * lifetime and reads a job's PDF pages back as text. Fixture gives a list window with rows and a
 * message recorder. The cases cover print view with its preview, the font size used, a closed
 * preview, a failing printer, printing only the visible rows, and when the print items are
 * enabled.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>

#include "listext/list_ext_class.h"
#include "listext/list_fixture.h"
#include "platform/report/preview_service.h"
#include "platform/report/print_service.h"
#include "platform/ui/popup_menu_manager.h"
#include "support/pdf_text.h"

namespace ql {
namespace {

using testing::Fixture;
using testing::PdfPageTexts;
using testing::Row;

struct Printing {
    QTemporaryDir out;
    report::PdfPrintService printer{out.path()};
    report::ScopedPrintService usePrinter{printer};
    report::ScriptedPreviewService previews;
    report::ScopedPreviewService usePreviews{previews};

    // The pages of the job are joined with form feeds. A job number past the recorded jobs gives
    // an empty text.
    QString Text(size_t job = 0) const {
        return job < printer.Jobs().size() ? PdfPageTexts(printer.Jobs()[job].path).join(u'\f')
                                           : QString();
    }
};

TEST(ListPrint, PrintAllPreviewsThenPrintsEveryRowWithTheTotalsReadThroughThePicture) {
    Fixture f;
    Printing p;
    // Answering Print in the preview sends the same pages to the printer as one job.
    p.previews.Answer(report::PreviewResult::Print);
    f.window->ext.HandleEvent(ListExtClass::kPrintView);

    ASSERT_EQ(p.previews.Previews().size(), 1u);
    ASSERT_EQ(p.printer.Jobs().size(), 1u);
    const QString text = p.Text();
    EXPECT_TRUE(text.contains("Pass <list> & co")) << text.toStdString();
    EXPECT_TRUE(text.contains("3 Records"));
    EXPECT_TRUE(text.contains(QRegularExpression("Page\\s+1")));
    for (const char* shown : {"Service", "Name", "Notes", "Expiry Date", "Amount", "Alpha", "Beta",
                              "Gamma <&>", "a,b", "1,234"}) {
        EXPECT_TRUE(text.contains(shown)) << shown;
    }
    // A column the list hides is left out of the printout as well.
    EXPECT_FALSE(text.contains("secret-user"));  // the hidden column stays out
    // 1,234 + 7 + 0, read back as numbers and shown through the column's picture.
    EXPECT_TRUE(text.contains("1,241")) << text.toStdString();
}

TEST(ListPrint, ColumnsThatFitPrintAtEightPointsWhateverTheListAsksFor) {
    // Whatever maxFontSize the list asks for, these columns print at 8 points, and the extension
    // keeps 8 afterwards.
    for (int asked : {14, 9, 8}) {
        SCOPED_TRACE(asked);
        Fixture f;
        Printing p;
        f.window->ext.maxFontSize = asked;
        f.window->ext.HandleEvent(ListExtClass::kPrintView);
        ASSERT_EQ(p.previews.Previews().size(), 1u);
        // The first page of the first preview holds the header with the point size.
        const QString header = p.previews.Previews()[0].pageTexts[0];
        EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("\\b8 Point\\b"))))
            << header.toStdString();
        EXPECT_EQ(f.window->ext.maxFontSize, 8);
    }
}

TEST(ListPrint, PreviewClosedPrintsNothing) {
    Fixture f;
    Printing p;
    // Closing the preview ends the print, so no job reaches the printer.
    p.previews.Answer(report::PreviewResult::Close);
    f.window->ext.HandleEvent(ListExtClass::kPrintView);
    EXPECT_EQ(p.previews.Previews().size(), 1u);
    EXPECT_TRUE(p.printer.Jobs().empty());
}

// A printer that fails is told as the reports tell it: under "Print Error", in the print
// service's words.
TEST(ListPrint, AFailedPrintIsToldUnderTheReportsTitle) {
    Fixture f;
    Printing p;
    // The failing printer's own words are shown under "Print Error" with a stop icon.
    p.printer.SetFailing(true);
    f.window->ext.HandleEvent(ListExtClass::kPrintPage);
    ASSERT_EQ(f.messages.Shown().size(), 1u);
    const MessageRequest& told = f.messages.Shown()[0].request;
    EXPECT_EQ(told.title, "Print Error");
    EXPECT_EQ(told.text, "The printer is not ready.");
    EXPECT_EQ(told.icon, MessageIcon::Stop);
}

TEST(ListPrint, PrintPageTakesOnlyTheRowsTheListShowsAndNoTotals) {
    std::vector<Row> rows;
    for (int i = 0; i < 300; ++i) {
        rows.push_back({QString::asprintf("S%04d", i).toStdString(), "n", "", 0, 1000});
    }
    Fixture f(rows);
    Printing p;
    QTableView* view = f.window->ext.List().View();
    // After scrolling row 5 to the top, first and last are the rows the view shows. Only those
    // rows, and their count, may appear in the print.
    view->scrollTo(view->model()->index(5, 0), QAbstractItemView::PositionAtTop);
    const int first = view->rowAt(0);
    const int last = view->rowAt(view->viewport()->height() - 1);
    ASSERT_GT(first, 0);
    ASSERT_GT(last, first);

    f.window->ext.HandleEvent(ListExtClass::kPrintPage);
    EXPECT_TRUE(p.previews.Previews().empty());  // a page prints without a preview
    ASSERT_EQ(p.printer.Jobs().size(), 1u);
    const QString text = p.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("%1 Records").arg(last - first + 1)));
    for (int i = 0; i < 300; ++i) {
        const QString service = QString::asprintf("S%04d", i);
        EXPECT_EQ(text.contains(service), i >= first && i <= last) << service.toStdString();
    }
    // No totals line: neither the view's nor the page's sum of the 1,000s.
    EXPECT_FALSE(text.contains("300,000"));
    EXPECT_FALSE(text.contains(QStringLiteral("%1,000").arg(last - first + 1)));
}

// PVW follows printView and PPG follows printPage in all four combinations.
TEST(ListPrint, PrintItemsAreEnabledExactlyWhenTheListAllowsPrinting) {
    Fixture f;
    ListExtClass& ext = f.window->ext;
    ext.SetCurrentColumn(1);
    for (const bool view : {false, true}) {
        for (const bool page : {false, true}) {
            ext.printView = view;
            ext.printPage = page;
            ext.PrepareMenu();
            EXPECT_EQ(f.window->popup->ItemEnabled("PVW"), view);
            EXPECT_EQ(f.window->popup->ItemEnabled("PPG"), page);
        }
    }
}

}  // namespace
}  // namespace ql
