/*
 * Tests report output and the preview window. It checks the page order for copies, ranges, page
 * sets and reverse order, and the test printer that replays the stored pages. It also checks the
 * texts of failed jobs, where the PDF places text and its page size, the mapping of Windows
 * typefaces, and strings loaded from RPTPREV.INI. The preview tests press its buttons, read the
 * page-number label, and check where it opens; the last place is kept through `GlobalIniManager`
 * between two previews. A scripted preview service is checked to answer from its script and keep
 * what it was given.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGraphicsView>
#include <QLabel>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "platform/report/preview_service.h"
#include "platform/report/print_service.h"
#include "platform/report/report_preview.h"
#include "platform/report/report_strings.h"
#include "platform/report/report_writer.h"
#include "platform/runtime/ini_file_manager.h"
#include "support/pdf_text.h"
#include "support/print_at_once.h"
#include "support/report_sheets.h"
#include "support/showing.h"
#include "support/wait_until.h"

namespace ql::report {
namespace {

using testing::FindWord;
using testing::PdfWords;
using testing::PrintedSheets;
using testing::Sheets;

// `PageSequence` returns zero-based page indices, while page ranges are one-based. Zero copies
// print once, and text that does not parse as a range ("x") selects every page. A range past the
// end ("7-9") selects none, and open ends (" 4- ", "-2") run to the last or from the first page.
TEST(ReportOutput, PageSequenceForCopiesCollationRangesPageSetAndOrder) {
    using Set = PrinterChoice::PageSet;
    struct Case {
        int pages;
        int copies;
        bool collate;
        bool reverse;
        const char* ranges;
        Set set;
        std::vector<int> expected;
    };
    // In the last cases the page set counts within the range. For "2-5" of six pages, indices 1 to
    // 4 are chosen and Even takes the 2nd and 4th, indices 2 and 4. Reversed they are 4, 2, and
    // two collated copies give 4, 2, 4, 2. For "1-3" with Odd, indices 0 and 2 reversed and
    // uncollated give 2, 2, 0, 0.
    const Case cases[] = {
        {2, 1, false, false, "", Set::All, {0, 1}},
        {2, 2, true, false, "", Set::All, {0, 1, 0, 1}},
        {2, 2, false, false, "", Set::All, {0, 0, 1, 1}},
        {3, 0, true, false, "", Set::All, {0, 1, 2}},
        {0, 3, true, false, "", Set::All, {}},
        {1, 3, false, false, "", Set::All, {0, 0, 0}},
        {4, 1, false, true, "", Set::All, {3, 2, 1, 0}},
        {5, 1, false, false, "2-3,5", Set::All, {1, 2, 4}},
        {5, 1, false, false, " 4- ", Set::All, {3, 4}},
        {5, 1, false, false, "-2", Set::All, {0, 1}},
        {5, 1, false, false, "7-9", Set::All, {}},
        {5, 1, false, false, "x", Set::All, {0, 1, 2, 3, 4}},
        {5, 1, false, false, "", Set::Odd, {0, 2, 4}},
        {5, 1, false, false, "", Set::Even, {1, 3}},
        {6, 2, true, true, "2-5", Set::Even, {4, 2, 4, 2}},
        {6, 2, false, true, "1-3", Set::Odd, {2, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        // Designated initializers leave every other field of the choice at its default.
        const PrinterChoice choice{.copies = c.copies,
                                   .collate = c.collate,
                                   .reverse = c.reverse,
                                   .pageRanges = QString::fromLatin1(c.ranges),
                                   .pageSet = c.set};
        EXPECT_EQ(PageSequence(c.pages, choice), c.expected)
            << c.pages << " pages, " << c.copies << " copies, collate " << c.collate << ", reverse "
            << c.reverse << ", ranges \"" << c.ranges << "\", set " << int(c.set);
    }
}

// The test printer writes each job to its own PDF and keeps the choice with it. Once set failing,
// it refuses a job and does not record it, so the count stays at three.
TEST(ReportOutput, TestPrinterReplaysTheStoredPagesPerCopy) {
    QTemporaryDir dir;
    PdfPrintService printer(dir.path());
    const auto pages = std::make_shared<const ReportPages>(Sheets(2));
    struct Case {
        int copies;
        bool collate;
        QStringList sequence;
    };
    const Case cases[] = {
        {2, true, {"Sheet1", "Sheet2", "Sheet1", "Sheet2"}},
        {2, false, {"Sheet1", "Sheet1", "Sheet2", "Sheet2"}},
        {1, false, {"Sheet1", "Sheet2"}},
    };
    const auto print = [&](const PrinterChoice& choice, QString& error) {
        return testing::PrintAtOnce(printer, pages, choice, QStringLiteral("job"),
                                    "the test printer answers at once", &error);
    };
    for (const Case& c : cases) {
        QString error;
        // Only the copies and collation are set; the rest of the choice is the default.
        ASSERT_TRUE(print({.copies = c.copies, .collate = c.collate}, error))
            << error.toStdString();
        EXPECT_EQ(PrintedSheets(printer.Jobs().back().path), c.sequence);
        EXPECT_EQ(printer.Jobs().back().choice.copies, c.copies);
    }
    printer.SetFailing(true);
    QString error;
    EXPECT_FALSE(print({}, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(printer.Jobs().size(), 3u);
}

// The text for a failed job depends on the printer's output file: an empty name asks for a
// printer, and any other name is named in the message.
TEST(ReportOutput, AFailedJobNamesTheFileItWasForOrAsksForAPrinter) {
    QPrinter printer;
    struct Case {
        const char* file;
        const char* text;
    };
    const Case cases[] = {
        {"", "No printer is set up. Choose one with Print Setup."},
        {"/no/such/folder/report.pdf",
         "The report could not be written to the file /no/such/folder/report.pdf."},
    };
    for (const Case& c : cases) {
        // The format last: an empty file name turns a printer back to the machine's default
        // printer when it has one, and "no printer" is the set-up of a machine without any.
        printer.setOutputFileName(QString::fromLatin1(c.file));
        printer.setOutputFormat(QPrinter::PdfFormat);
        EXPECT_EQ(PrintFailedText(printer).toStdString(), c.text);
    }
}

// Writes one sheet and finds where "Sheet1" lands. The left edge of 1000 mils plus the control's
// 1500 gives 2500 mils, which is 180 points. The top of 1000 mils gives 72 points.
TEST(ReportOutput, PdfPlacesTextWhereTheLayoutSays) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("placed.pdf"));
    ASSERT_TRUE(WritePdf(Sheets(1), path));
    const auto words = PdfWords(path);
    const auto* word = FindWord(words, QStringLiteral("Sheet1"));
    ASSERT_NE(word, nullptr);
    // 1000 mils are 72 points: the area's left edge plus the control's x, and the area's top.
    EXPECT_NEAR(word->x, (1000 + 1500) * 0.072, 1.5);
    EXPECT_NEAR(word->y, 1000 * 0.072, 3.0);
    // `pdfinfo` must be installed. The page must be 612 x 792 points, US Letter, and the tool gets
    // up to 60 s.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    ASSERT_TRUE(info.waitForFinished(60000));
    EXPECT_TRUE(
        QString::fromUtf8(info.readAllStandardOutput()).contains(QLatin1String("612 x 792 pts")));
}

// Windows family names are matched without regard to case, as "arial" shows. A family that is
// installed under its own name stays as it is.
TEST(ReportOutput, WindowsTypefacesMapToInstalledMetricCompatibleOnes) {
    struct Case {
        const char* requested;
        const char* family;
    };
    const Case cases[] = {
        {"MS Sans Serif", "Liberation Sans"},
        {"Arial", "Liberation Sans"},
        {"arial", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},
        {"Times New Roman", "Liberation Serif"},
        {"DejaVu Sans", "DejaVu Sans"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MappedFamily(QString::fromLatin1(c.requested)), QString::fromLatin1(c.family));
        // `QFontInfo` shows the family the font system actually resolved, not only the name that
        // was asked for.
        const QFont device = DeviceFont(MakeFont(QString::fromLatin1(c.requested), 8));
        EXPECT_EQ(QFontInfo(device).family(), QString::fromLatin1(c.family)) << c.requested;
    }
    // 8 points are a ninth of an inch.
    EXPECT_EQ(DeviceFont(MakeFont(QStringLiteral("Arial"), 8)).pixelSize(), 111);
    EXPECT_GT(TextWidth(QStringLiteral("Password"), MakeFont(QStringLiteral("Arial"), 10)),
              TextWidth(QStringLiteral("Password"), MakeFont(QStringLiteral("Arial"), 8)));
}

// `Write` closes its file when it returns, so the content is on disk before `Load` reads it.
class ReportStringsTest : public ::testing::Test {
  protected:
    QString Write(const QByteArray& content) {
        const QString path = dir_.filePath(QStringLiteral("RPTPREV.INI"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    // Passes the default text and title of the preview question; the third argument is left empty.
    ReportStrings Load(const QString& path) {
        return LoadReportStrings(QStringLiteral("Do you wish to PREVIEW this Report?"),
                                 QStringLiteral("Preview"), QString(), path);
    }
    QTemporaryDir dir_;
};

// A missing file yields every built-in text, and loading does not create the file.
TEST_F(ReportStringsTest, MissingFileGivesTheDefaults) {
    const ReportStrings strings = Load(dir_.filePath(QStringLiteral("RPTPREV.INI")));
    EXPECT_EQ(strings.progWinTitlePrvw, "Generating Report");
    EXPECT_EQ(strings.progWinTitlePrnt, "Printing Report");
    EXPECT_EQ(strings.progWinPctText, "% Completed");
    EXPECT_EQ(strings.progWinUsrText, "");
    EXPECT_EQ(strings.askPrvwDialogTitle, "Preview");
    EXPECT_EQ(strings.askPrvwDialogText, "Do you wish to PREVIEW this Report?");
    EXPECT_EQ(strings.cancelAreYouSureTitle, "Question");
    EXPECT_EQ(strings.cancelAreYouSureText, "Are you sure you want to CANCEL this Report?");
    EXPECT_EQ(strings.cancelPrvwPartialTitle, "Question");
    EXPECT_EQ(strings.cancelPrvwPartialText,
              "Report Cancellation Requested!||Preview Report generated so far?");
    EXPECT_EQ(strings.nothingToPrvwTitle, "NOTE...");
    EXPECT_EQ(strings.nothingToPrvwText, "Nothing to Preview.");
    EXPECT_EQ(strings.nothingToPrntTitle, "NOTE...");
    EXPECT_EQ(strings.nothingToPrntText, "Nothing to Print.");
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("RPTPREV.INI"))));
}

// Only the "[display strings 2.0]" section counts, so the same key under "[Other]" is ignored.
// Values are trimmed, and keys that are not given keep their defaults. The file's bytes and
// modification time must stay as they were.
TEST_F(ReportStringsTest, SectionOverridesEachKeyAndIsNeverWritten) {
    const QByteArray content =
        "[Other]\nProgWinPctText=wrong section\n"
        "[display strings 2.0]\n"
        "ProgWinTitlePrvw=Building\n"
        "ProgWinPctText= % done \n"
        "ProgWinUsrText=Hello\n"
        "AskPrvwDialogTitle=Look first?\n"
        "NothingToPrntText=" +
        QByteArray(80, 'x') + "\nCancelPrvwPartialText=" + QByteArray(140, 'y') + "\n";
    const QString path = Write(content);
    const QDateTime written = QFileInfo(path).lastModified();
    const ReportStrings strings = Load(path);
    EXPECT_EQ(strings.progWinTitlePrvw, "Building");
    EXPECT_EQ(strings.progWinPctText, "% done");
    EXPECT_EQ(strings.progWinUsrText, "Hello");
    EXPECT_EQ(strings.askPrvwDialogTitle, "Look first?");
    EXPECT_EQ(strings.askPrvwDialogText, "Do you wish to PREVIEW this Report?");
    EXPECT_EQ(strings.progWinTitlePrnt, "Printing Report");
    // Values are cut to a length per key: 80 'x' become 63, and 140 'y' become 127.
    EXPECT_EQ(strings.nothingToPrntText, QString(63, QLatin1Char('x')));
    EXPECT_EQ(strings.cancelPrvwPartialText, QString(127, QLatin1Char('y')));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
}

// Each round uses a fresh service and presses one button. The answer must arrive only once the
// window is hidden or deleted.
TEST(ReportPreviewWindow, ShowsEveryPageAndAnswersPrintOrClose) {
    auto pages = std::make_shared<const ReportPages>(Sheets(3));
    for (const char* button : {"print", "close"}) {
        std::optional<PreviewResult> answer;
        WindowPreviewService service;
        service.Preview(pages, PreviewRequest{QStringLiteral("Passwords by Name")},
                        [&](PreviewResult result) { answer = result; });
        ReportPreview* preview = testing::Showing<ReportPreview>();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->windowTitle(), "Passwords by Name");
        // Polls until all three pages have been laid out in the view.
        QTRY_COMPARE(preview->View()->pageCount(), 3);
        QTest::mouseClick(preview->findChild<QPushButton*>(QString::fromLatin1(button)),
                          Qt::LeftButton);
        // The window answers once it has closed.
        const QPointer<ReportPreview> shown = preview;
        ASSERT_TRUE(testing::WaitUntil([&] { return answer.has_value(); }));
        EXPECT_TRUE(shown.isNull() || !shown->isVisible());
        EXPECT_EQ(*answer,
                  QByteArray(button) == "print" ? PreviewResult::Print : PreviewResult::Close);
        // Processes pending events before the next round opens another window.
        QTest::qWait(0);
    }
}

// Each button press, and scrolling to the end, must update the label to the page now shown.
TEST(ReportPreviewWindow, ThePageNumberFollowsThePageShown) {
    ReportPreview preview(std::make_shared<const ReportPages>(Sheets(3)),
                          PreviewRequest{QStringLiteral("Sheets")});
    preview.show();
    ASSERT_TRUE(testing::WaitUntil([&] { return preview.View()->pageCount() == 3; }));
    auto* label = preview.findChild<QLabel*>(QStringLiteral("pageNumber"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Page 1 of 3");
    struct Step {
        const char* button;  // nullptr: the pages scroll to the end
        const char* shown;
    };
    const Step steps[] = {{"next", "Page 2 of 3"},
                          {"last", "Page 3 of 3"},
                          {"previous", "Page 2 of 3"},
                          {"first", "Page 1 of 3"},
                          {nullptr, "Page 3 of 3"}};
    for (const Step& step : steps) {
        if (step.button != nullptr) {
            QTest::mouseClick(preview.findChild<QPushButton*>(QLatin1String(step.button)),
                              Qt::LeftButton);
        } else {
            // Moves the scroll bar of the view's inner graphics view to its maximum, which shows
            // the last page.
            QScrollBar* bar = preview.View()->findChild<QGraphicsView*>()->verticalScrollBar();
            bar->setValue(bar->maximum());
        }
        // Lets the label follow the change before it is read.
        QApplication::processEvents();
        EXPECT_EQ(label->text().toStdString(), step.shown)
            << (step.button != nullptr ? step.button : "scrolled");
    }
}

TEST(ReportPreviewWindow, OpensOnTheScreenWithItsTitleBarAndThenWhereItWasLeft) {
    QTemporaryDir dir;
    GlobalIniManager().Initialize(dir.filePath(QStringLiteral("POSITION.INI")));
    // The window active as the preview opens is the progress window closing, small and near
    // the screen's top.
    QWidget progress;
    // The active window sits at the very top of the screen. Placing the preview against it could
    // hide the title bar, so the preview must stay at least 20 px below the top and be centred
    // horizontally on the screen.
    progress.setGeometry(300, 0, 160, 60);
    progress.show();
    QApplication::setActiveWindow(&progress);
    const auto pages = std::make_shared<const ReportPages>(Sheets(2));
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    WindowPreviewService service;
    std::optional<PreviewResult> answer;
    service.Preview(pages, PreviewRequest{QStringLiteral("Sheets")},
                    [&](PreviewResult result) { answer = result; });
    ReportPreview* preview = testing::Showing<ReportPreview>();
    ASSERT_NE(preview, nullptr);
    const QRect first = preview->geometry();
    EXPECT_TRUE(screen.contains(first))
        << "the preview lies off the screen " << first.x() << "," << first.y() << " "
        << first.width() << "x" << first.height() << " in " << screen.width() << "x"
        << screen.height();
    EXPECT_GE(first.top(), screen.top() + 20) << "no room for its title bar";
    EXPECT_NEAR(first.center().x(), screen.center().x(), 2);
    progress.hide();

    // Moved and then closed, the preview stores its place in the temporary POSITION.INI. The next
    // preview must open at exactly that geometry.
    preview->move(first.topLeft() + QPoint(40, 30));
    const QRect left = preview->geometry();
    QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("close")), Qt::LeftButton);
    ASSERT_TRUE(testing::WaitUntil([&] { return answer.has_value(); }));
    answer.reset();
    service.Preview(pages, PreviewRequest{QStringLiteral("Sheets")},
                    [&](PreviewResult result) { answer = result; });
    preview = testing::Showing<ReportPreview>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->geometry(), left) << "it opens where it was left";
    QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("close")), Qt::LeftButton);
    ASSERT_TRUE(testing::WaitUntil([&] { return answer.has_value(); }));
    GlobalIniManager().Shutdown();
}

// Only one answer is scripted, so the second preview gets `Close`. `Previews()` keeps each
// preview's page count and page texts.
TEST(ReportPreviewWindow, ScriptedPreviewAnswersInTurnAndKeepsWhatItShowed) {
    ScriptedPreviewService scripted;
    scripted.Answer(PreviewResult::Print);
    auto pages = std::make_shared<const ReportPages>(Sheets(2));
    std::vector<PreviewResult> answers;
    for (int i = 0; i < 2; ++i) {
        scripted.Preview(pages, PreviewRequest{QStringLiteral("t")},
                         [&](PreviewResult result) { answers.push_back(result); });
    }
    EXPECT_EQ(answers, (std::vector<PreviewResult>{PreviewResult::Print, PreviewResult::Close}));
    ASSERT_EQ(scripted.Previews().size(), 2u);
    EXPECT_EQ(scripted.Previews()[0].pages, 2);
    EXPECT_EQ(scripted.Previews()[0].pageTexts[1], "Sheet2");
}

}  // namespace
}  // namespace ql::report
