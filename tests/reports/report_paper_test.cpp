// What the paper gets: the preview against the printed sheets, through Print to File and
// through a print scheduler of the test's own.
#include <QPrinter>
#include <QTemporaryDir>
#include <algorithm>
#include <numeric>

#include "listext/list_ext_class.h"
#include "passwords/browse/password_list.h"
#include "reports/report_fixture.h"
#include "support/preview_capture.h"
#include "support/print_server.h"

namespace ql::testing {
namespace {

using report::PreviewResult;

// The five fixed reports, each printed once per orientation by the first test.
constexpr FixedReport kEveryReport[] = {FixedReport::Master, FixedReport::ByName,
                                        FixedReport::ByUrl, FixedReport::ByService,
                                        FixedReport::ByDateChanged};

// Names an orientation for the scoped traces, so a failure shows which of the two passes it came
// from.
const char* OrientationName(QPageLayout::Orientation orientation) {
    return orientation == QPageLayout::Landscape ? "landscape" : "portrait";
}

// The program's own printer service, set up as "Print Print Setup" leaves it: the set-up's
// orientation, the pages going to `printer` or, without one, to the PDF file `file`.
struct SetUpPrinter {
    // An empty `printer` chooses PDF output into `file`; otherwise the named queue gets the job
    // and `file` is ignored. The paper is Letter either way, so only the orientation differs
    // between the tests' passes.
    SetUpPrinter(QPageLayout::Orientation orientation, const QString& printer,
                 const QString& file = {}) {
        if (printer.isEmpty()) {
            service.Setup().setOutputFormat(QPrinter::PdfFormat);
            service.Setup().setOutputFileName(file);
        } else {
            service.Setup().setPrinterName(printer);
        }
        service.Setup().setPageSize(QPageSize(QPageSize::Letter));
        service.Setup().setPageOrientation(orientation);
    }
    // Members are built in declaration order, so the service exists before `use` installs it.
    // `use` is torn down first, before the service it points at goes away. The constructor's body
    // then sets up the service that is already installed.
    report::QtPrintService service;
    report::ScopedPrintService use{service};
};

// Gives every test alice's three sample records, which fit on one page of each fixed report.
class ReportPaper : public ReportFixture {
  protected:
    void SetUp() override {
        ReportFixture::SetUp();
        AddSampleEntries();
    }

    // Prints `which` through the preview window (Print pressed), answering the preview's PDF.
    QString PrintThroughThePreview(FixedReport which) {
        // Yes answers the run's preview question and Print answers the preview window. The run
        // then ends with response 1, and the last captured preview is the PDF of what was shown.
        shown_.Answer(PreviewResult::Print);
        messages_.Answer(MessageButton::Yes);
        EXPECT_EQ(Run(which), 1);
        return shown_.Shown().empty() ? QString() : shown_.Shown().back();
    }

    // Prints the password list of alice (Print All) through the preview window.
    QString PrintTheListThroughThePreview() {
        QPointer<BrowsePasswords> browse = Open();
        ChooseUser("alice");
        // The wait also ends if the browse window was closed, so a window that never gets a
        // session gives an empty path instead of a hung wait.
        EXPECT_TRUE(WaitUntil([&] { return !browse || browse->Session().has_value(); }));
        if (!browse) {
            return {};
        }
        shown_.Answer(PreviewResult::Print);
        // Print All goes through the list's extension. The preview answered with Print sends the
        // list to the installed print service before the window is closed.
        browse->List()->Extension().HandleEvent(ListExtClass::kPrintView);
        browse->close();
        return shown_.Shown().empty() ? QString() : shown_.Shown().back();
    }

    // Holds the captured previews and the PDFs the tests print to; file names are reused and
    // overwritten on each pass.
    QTemporaryDir paper_;
    // The program's preview window, in place of the fixture's scripted one.
    CapturingPreviewService shown_{paper_.path()};
    report::ScopedPreviewService useWindow_{shown_};
    // Points printing at no print server for the fixture's life; RealPrinting sets one for its own
    // scheduler on top of it.
    ScopedPrintServer noPrinters_{ScopedPrintServer::Nowhere()};
};

// Checks all ten pairs of report and orientation. The preview and the PDF file must match page for
// page, and each report must be one portrait Letter page numbered 1.
TEST_F(ReportPaper, ThePreviewShowsWhatTheFileGetsForEveryReportAndBothOrientations) {
    for (QPageLayout::Orientation orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        for (FixedReport which : kEveryReport) {
            SCOPED_TRACE(FixedReportTitle(which).toStdString() + ", " +
                         OrientationName(orientation));
            const QString file = paper_.filePath(QStringLiteral("report.pdf"));
            // A new SetUpPrinter each pass installs the orientation and output file afresh, and
            // removes them at the end of the pass.
            SetUpPrinter printer(orientation, QString(), file);
            const QString shown = PrintThroughThePreview(which);
            ExpectSamePages(shown, file);
            // The fixed reports are portrait designs: they print upright on the paper, however
            // the set-up turns it.
            EXPECT_EQ(PdfPageSizes(file), std::vector<QSizeF>{QSizeF(612, 792)});
            ExpectEverythingOnThePage(file);
            // Alice's three records fit on one page, so the footers read just 1.
            EXPECT_EQ(PageNumbers(file), std::vector<int>{1});
        }
    }
}

// Unlike the fixed reports, the list follows the set-up's orientation, and the file must still
// match the preview.
TEST_F(ReportPaper, TheListIsLaidOutForTheSetUpsPageAndTheFileGetsWhatThePreviewShows) {
    for (QPageLayout::Orientation orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        SCOPED_TRACE(OrientationName(orientation));
        const QString file = paper_.filePath(QStringLiteral("list.pdf"));
        SetUpPrinter printer(orientation, QString(), file);
        const QString shown = PrintTheListThroughThePreview();
        ExpectSamePages(shown, file);
        // Letter is 612 by 792 points upright and 792 by 612 turned.
        const QSizeF letter =
            orientation == QPageLayout::Landscape ? QSizeF(792, 612) : QSizeF(612, 792);
        EXPECT_EQ(PdfPageSizes(file), std::vector<QSizeF>{letter});
        ExpectEverythingOnThePage(file);
        const QString text = PdfText(file);
        // The column heads, alice's three services, the record count and the point size all have
        // to reach the file.
        for (const char* word :
             {"Service", "URL/Document", "Name", "Notes", "Expiry Date", "Last Change Date", "Mail",
              "Forum", "Bank", "3 Records", "8 Point"}) {
            EXPECT_TRUE(text.contains(QLatin1String(word))) << word;
        }
        // The spacing between Page and the number varies, so any run of whitespace is accepted.
        EXPECT_TRUE(PdfText(file, true).contains(QRegularExpression(QStringLiteral("Page\\s+1"))))
            << text.toStdString();
    }
}

// The words of a sheet the scheduler printed, read in the page's own frame: a landscape page
// comes on an upright sheet turned by a quarter, its words standing on end.
struct Sheet {
    // The page size in the page's own frame, swapped when the sheet was turned back.
    QSizeF page;
    std::vector<PdfWord> words;
};

// Gathers each page's words by their 1-based page number. It then turns back any sheet on which
// standing words, taller than wide, are a strict majority.
std::vector<Sheet> SheetsOf(const QString& path) {
    const std::vector<QSizeF> sizes = PdfPageSizes(path);
    std::vector<Sheet> sheets(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        sheets[i].page = sizes[i];
    }
    for (const PdfWord& word : PdfWords(path)) {
        sheets[size_t(word.page) - 1].words.push_back(word);
    }
    for (Sheet& sheet : sheets) {
        const auto standing = std::count_if(sheet.words.begin(), sheet.words.end(),
                                            [](auto& w) { return w.bottom - w.y > w.right - w.x; });
        // Half or fewer standing keeps the sheet as it is: with 10 words and 5 standing, 10 <= 10
        // holds. A sheet with no words is never turned.
        if (2 * standing <= qsizetype(sheet.words.size())) {
            continue;
        }
        const double height = sheet.page.height();
        for (PdfWord& word : sheet.words) {
            // A quarter turn: x becomes height - bottom, y becomes x, right becomes height - y,
            // and bottom becomes right. On a 792-high sheet, a standing word at x 100, y 50, right
            // 110, bottom 150 becomes x 642, y 100, right 742, bottom 110, lying flat.
            word = PdfWord{word.page, height - word.bottom, word.x,
                           word.text, height - word.y,      word.right};
        }
        // The width and height swap to match the turned words, so 612 by 792 becomes 792 by 612.
        sheet.page.transpose();
    }
    return sheets;
}

// Pairs each preview page with the printed sheet of the same index after both are turned upright.
// Words are paired by sorting on text, then y, then x, so the extraction order does not matter and
// repeated words pair by position. Each coordinate may differ by up to one point.
void ExpectTheSheetsShowThePreview(const QString& shown, const QString& printed) {
    const std::vector<Sheet> preview = SheetsOf(shown);
    const std::vector<Sheet> paper = SheetsOf(printed);
    // Stops here on a page-count mismatch, since the loop indexes both lists.
    ASSERT_EQ(preview.size(), paper.size());
    for (size_t i = 0; i < preview.size(); ++i) {
        EXPECT_EQ(preview[i].page, paper[i].page) << "page " << i + 1;
        auto order = [](std::vector<PdfWord> words) {
            std::sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
                return std::tie(a.text, a.y, a.x) < std::tie(b.text, b.y, b.x);
            });
            return words;
        };
        const std::vector<PdfWord> a = order(preview[i].words);
        const std::vector<PdfWord> b = order(paper[i].words);
        // The word loop below indexes both sorted lists, so their sizes must agree first.
        ASSERT_EQ(a.size(), b.size()) << "page " << i + 1;
        for (size_t w = 0; w < a.size(); ++w) {
            EXPECT_EQ(a[w].text, b[w].text);
            EXPECT_NEAR(a[w].x, b[w].x, 1.0) << a[w].text.toStdString();
            EXPECT_NEAR(a[w].y, b[w].y, 1.0) << a[w].text.toStdString();
        }
    }
}

// Through a real print queue: a scheduler of the test's own with a queue that writes PDF.
class RealPrinting : public ReportPaper {
  protected:
    // Without a scheduler the test is skipped rather than failed. The server is set only once
    // Start has made the socket known.
    void SetUp() override {
        ReportPaper::SetUp();
        QString why;
        if (!scheduler_.Start(&why)) {
            GTEST_SKIP() << "no print scheduler of our own: " << why.toStdString();
        }
        server_.emplace(scheduler_.Socket());
    }
    void TearDown() override {
        // The server is dropped before the scheduler stops, in the reverse order of SetUp.
        server_.reset();
        scheduler_.Stop();
        ReportPaper::TearDown();
    }

    // Waits for the queue's PDF of the job just sent; its path, empty when none came.
    QString Printed() {
        const QString out = scheduler_.Output();
        // The file counts as arrived only once it exists and at least one page can be read from
        // it, so a file still being written is waited on.
        const bool came =
            WaitUntil([&] { return QFileInfo::exists(out) && !PdfPageSizes(out).empty(); }, 60000);
        EXPECT_TRUE(came) << scheduler_.Log().toStdString();
        if (!came) {
            return {};
        }
        // Each job's PDF is moved to a numbered name. This frees the queue's output path, so a
        // later wait or check of it cannot see an earlier job.
        const QString kept = paper_.filePath(QStringLiteral("sheet-%1.pdf").arg(++sheets_));
        QFile::rename(out, kept);
        return kept;
    }

    PrintScheduler scheduler_;
    std::optional<ScopedPrintServer> server_;
    int sheets_ = 0;
};

// For each orientation, By Name and then the list go through the queue. The report comes out as
// one page numbered 1 that shows alice's deciphered Forum password.
TEST_F(RealPrinting, AReportAndAListComeOutOfThePrintQueueAsThePreviewShowedThem) {
    const QString queue = QString::fromLatin1(PrintScheduler::kQueue);
    for (QPageLayout::Orientation orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        SCOPED_TRACE(OrientationName(orientation));
        SetUpPrinter printer(orientation, queue);
        const QString report = PrintThroughThePreview(FixedReport::ByName);
        const QString reportSheets = Printed();
        ASSERT_FALSE(reportSheets.isEmpty());
        ExpectTheSheetsShowThePreview(report, reportSheets);
        EXPECT_EQ(PageNumbers(reportSheets), std::vector<int>{1});
        EXPECT_TRUE(PdfText(reportSheets).contains(QLatin1String("pw-forum")));

        const QString list = PrintTheListThroughThePreview();
        const QString listSheets = Printed();
        ASSERT_FALSE(listSheets.isEmpty());
        ExpectTheSheetsShowThePreview(list, listSheets);
        const QSizeF page = SheetsOf(listSheets).front().page;
        // This is checked after SheetsOf turned the sheet back, so landscape means wider than
        // tall.
        EXPECT_EQ(page.width() > page.height(), orientation == QPageLayout::Landscape);
    }
    // Neither pass told a print failure.
    for (const auto& shown : messages_.Shown()) {
        EXPECT_NE(shown.request.title, "Print Error") << shown.request.text.toStdString();
    }
}

TEST_F(RealPrinting, AtTheLargestReportFontsTheQueuePrintsWhatThePreviewShowed) {
    SetUpPrinter printer(QPageLayout::Portrait, QString::fromLatin1(PrintScheduler::kQueue));
    CustomReportDesign everyField;
    for (const CustomReportField& field : CustomReportFields()) {
        everyField.controls.push_back(field.control);
    }
    // Every field goes into the saved user-designed report, so RunCustom's default Finish runs it
    // with all of them.
    ASSERT_TRUE(SaveCustomReportDesign(everyField, PositionFile()));
    // A fixed-pitch font is used at the largest sizes; each case sets its size before its run.
    app_->settings().fontType = "Liberation Mono";
    struct Case {
        const char* name;
        const char* size;
        std::function<int()> run;
    };
    const Case cases[] = {
        {"master report", "36", [&] { return Run(FixedReport::Master); }},
        // The largest size at which a record of all seventeen fields fits a page.
        {"user-designed report of every field", "24", [&] { return RunCustom(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + c.size);
        app_->settings().fontSize = c.size;
        shown_.Answer(PreviewResult::Print);
        messages_.Answer(MessageButton::Yes);
        ASSERT_EQ(c.run(), 1);
        const QString preview = shown_.Shown().back();
        const QString sheets = Printed();
        ASSERT_FALSE(sheets.isEmpty());
        ExpectTheSheetsShowThePreview(preview, sheets);
        ExpectEverythingOnThePage(sheets);
        ExpectNothingOverprints(sheets);
        // The sheets must be numbered from 1 up to the page count, with none repeated or skipped:
        // three sheets give {1, 2, 3}.
        std::vector<int> numbers(PdfPageSizes(sheets).size());
        std::iota(numbers.begin(), numbers.end(), 1);
        EXPECT_EQ(PageNumbers(sheets), numbers);
        EXPECT_TRUE(PdfText(sheets).contains(QLatin1String("pw-forum")));
    }
    // At 36 points the seventeen fields are refused before anything reaches the queue.
    app_->settings().fontSize = "36";
    // Ok closes the does-not-fit note. logsIn is false because the run ends at the design window,
    // before any log-in.
    messages_.Answer(MessageButton::Ok);
    EXPECT_EQ(RunCustom({}, false), 2);
    EXPECT_EQ(messages_.Shown().back().request.text, kDoesNotFit);
    // Printed() renamed every earlier output, so a file here could only come from this refused
    // run.
    EXPECT_FALSE(QFileInfo::exists(scheduler_.Output()));
    for (const auto& shown : messages_.Shown()) {
        EXPECT_NE(shown.request.title, "Print Error") << shown.request.text.toStdString();
    }
}

// While the queue refuses, No skips the preview and prints at once. The refusal ends the run with
// response 2 and a Print Error with a Stop icon that names the report and the queue.
TEST_F(RealPrinting, AQueueThatRefusesOrStopsTheJobIsToldToTheUser) {
    const QString queue = QString::fromLatin1(PrintScheduler::kQueue);
    SetUpPrinter printer(QPageLayout::Portrait, queue);
    QString why;

    ASSERT_TRUE(scheduler_.Refusing(true, &why)) << why.toStdString();
    messages_.Answer(MessageButton::No);
    EXPECT_EQ(Run(FixedReport::ByName), 2);
    ASSERT_FALSE(messages_.Shown().empty());
    const MessageRequest refused = messages_.Shown().back().request;
    EXPECT_EQ(refused.title, "Print Error");
    EXPECT_TRUE(refused.text.startsWith(
        QStringLiteral("The report \"Passwords by Name\" could not be sent to the printer %1: ")
            .arg(queue)))
        << refused.text.toStdString();
    EXPECT_EQ(refused.icon, MessageIcon::Stop);

    ASSERT_TRUE(scheduler_.Refusing(false, &why)) << why.toStdString();
    // Once the queue accepts again but is stopped, it takes the job, so the run returns 1 and the
    // stop is told only afterwards.
    ASSERT_TRUE(scheduler_.Stopped(true, &why)) << why.toStdString();
    const size_t before = messages_.Shown().size();
    messages_.Answer(MessageButton::No);
    EXPECT_EQ(Run(FixedReport::ByName), 1) << "the queue took the job";
    // The preview question is the run's first message, at before + 1. The stopped note comes
    // later, so the wait is for one more message, for up to 30 seconds.
    ASSERT_TRUE(WaitUntil([&] { return messages_.Shown().size() > before + 1; }, 30000));
    const MessageRequest stopped = messages_.Shown().back().request;
    EXPECT_EQ(stopped.title, "Print Error");
    EXPECT_TRUE(stopped.text.startsWith(QStringLiteral("The printer %1 is stopped").arg(queue)))
        << stopped.text.toStdString();
    EXPECT_TRUE(stopped.text.contains(QLatin1String("\"Passwords by Name\" waits in its queue")));
}

}  // namespace
}  // namespace ql::testing
