/*
 * Tests the Qt print service, the test printer and the texts about print jobs. Printing goes to
 * PDF files, to a print scheduler the test starts itself, or is refused. Print Setup is driven
 * through its child widgets, which are found by object name. The `QtPrintServiceTest` fixture
 * keeps every print away from the machine's printers. `QtPrintServiceQueue` starts its own
 * scheduler and skips its tests when it cannot. `OpenPrintSetup` expects `EditSetup` to return
 * with the dialog still shown, so that `ChooseInPrintSetup` and the queue tests can change it and
 * then accept or reject it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

#include "platform/report/print_jobs.h"
#include "platform/report/print_service.h"
#include "platform/report/report_writer.h"
#include "support/pdf_text.h"
#include "support/print_at_once.h"
#include "support/print_server.h"
#include "support/report_sheets.h"
#include "support/wait_until.h"

namespace ql::report {
namespace {

using testing::PrintedSheets;
using testing::ScopedPrintServer;
using testing::Sheets;

// Wraps the numbered sheets in the shared, read-only form the services take.
std::shared_ptr<const ReportPages> Pages(int count) {
    return std::make_shared<const ReportPages>(Sheets(count));
}

// The permission bits of `path` (mode masked with 0777), or 0 when `stat` fails; a regular file
// with mode 0100600 gives 0600.
unsigned ModeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// Each test gets a print server that leads nowhere and a temporary folder that is removed with the
// fixture.
class QtPrintServiceTest : public ::testing::Test {
  protected:
    // Prints with the service's own choice and answers whether it printed.
    bool Print(QtPrintService& service, const std::shared_ptr<const ReportPages>& pages,
               QString* error = nullptr) {
        // Uses the set-up as it stands through `Choice()`, so a test steers printing only through
        // `Setup()` or the dialog.
        return testing::PrintAtOnce(service, pages, service.Choice(), QStringLiteral("Sheets"),
                                    "a file is written at once", error);
    }

    // Nothing here may reach the machine's printers.
    ScopedPrintServer noPrinters_{ScopedPrintServer::Nowhere()};
    QTemporaryDir dir_;
};

// With umask 022 a newly made file would be readable by group and others (0644). Both a fresh file
// and one that already exists at 0644 must come out 0600, so the service sets the mode itself and
// does not rely on the umask.
TEST_F(QtPrintServiceTest, PrintToFileWritesAFileOnlyItsOwnerCanRead) {
    // `umask` returns the previous mask, which the end of the test puts back.
    const mode_t mask = ::umask(022);
    const QString fresh = dir_.filePath(QStringLiteral("fresh.pdf"));
    const QString existing = dir_.filePath(QStringLiteral("existing.pdf"));
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The existing file starts readable by everyone, so its result shows that the mode is changed
    // and not merely inherited.
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0644), 0);
    for (const QString& path : {fresh, existing}) {
        // A new service for each path, so neither run depends on what the other left in the
        // set-up.
        QtPrintService service;
        service.Setup().setOutputFormat(QPrinter::PdfFormat);
        service.Setup().setOutputFileName(path);
        ASSERT_TRUE(Print(service, Pages(2)));
        EXPECT_EQ(ModeOf(path), 0600u) << path.toStdString();
        EXPECT_EQ(PrintedSheets(path), (QStringList{"Sheet1", "Sheet2"}));
    }
    ::umask(mask);
}

// A file name in a folder that does not exist is refused with a message naming the file. An empty
// file name is reported as a missing printer.
TEST_F(QtPrintServiceTest, AFileThatCannotBeWrittenIsToldAndNoPrinterAsksForOne) {
    QtPrintService service;
    service.Setup().setOutputFormat(QPrinter::PdfFormat);
    service.Setup().setOutputFileName(QStringLiteral("/no/such/folder/report.pdf"));
    QString error;
    EXPECT_FALSE(Print(service, Pages(1), &error));
    EXPECT_EQ(error.toStdString(),
              "The report could not be written to the file /no/such/folder/report.pdf.");

    // Without any printer the set-up starts out printing to a file that has no name yet.
    service.Setup().setOutputFileName(QString());
    EXPECT_FALSE(Print(service, Pages(1), &error));
    EXPECT_EQ(error.toStdString(), "No printer is set up. Choose one with Print Setup.");
}

// Both services get a one-page printout. Range 2-4 names no page of it, and the even set finds no
// even page among one. Each must refuse with its own sentence and print nothing.
TEST_F(QtPrintServiceTest, ARangeThatChoosesNoPageIsToldAndNothingIsPrinted) {
    const QString path = dir_.filePath(QStringLiteral("none.pdf"));
    QtPrintService qt;
    qt.Setup().setOutputFormat(QPrinter::PdfFormat);
    qt.Setup().setOutputFileName(path);
    qt.Setup().setPrintRange(QPrinter::PageRange);
    qt.Setup().setPageRanges(QPageRanges::fromString(QStringLiteral("2-4")));
    // `Choice()` reads the range back from the printer set-up in the same text form.
    ASSERT_EQ(qt.Choice().pageRanges.toStdString(), "2-4");
    // The test printer writes its jobs into `dir_` and records them in `Jobs()`.
    PdfPrintService pdf(dir_.path());
    PrinterChoice even;
    even.pageSet = PrinterChoice::PageSet::Even;
    // The case holds a reference to the service, so one loop drives the Qt service and the test
    // printer alike.
    struct Case {
        const char* name;
        PrintService& service;
        PrinterChoice choice;
        const char* said;
    };
    const Case cases[] = {
        {"range 2-4 to a file", qt, qt.Choice(),
         "The printout has 1 page, and Print Setup chooses no page of it in the page range "
         "2-4. Nothing was printed."},
        {"even pages to the test printer", pdf, even,
         "The printout has 1 page, and Print Setup chooses no even page of it. Nothing was "
         "printed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(testing::PrintAtOnce(c.service, Pages(1), c.choice, QStringLiteral("Sheets"),
                                          "a refusal comes at once", &error));
        EXPECT_EQ(error.toStdString(), c.said);
    }
    // The refusal comes before the file is opened, so no empty PDF is left behind.
    EXPECT_FALSE(QFile::exists(path));
    // A refused job is not recorded as a job.
    EXPECT_TRUE(pdf.Jobs().empty());
}

// Print Setup as the user leaves it: `printer` chosen (the last entry, Print to File, when
// blank, with the file `file`), pages 2 to 5, the even ones when `evenPages`, last page first.
// Opens Print Setup; the dialog, or nullptr when none showed.
QPrintDialog* OpenPrintSetup(QtPrintService& service) {
    // Opens the dialog without a parent, then looks for a visible top-level widget named
    // "PrintSetup". Returns nullptr when none is shown.
    service.EditSetup(nullptr);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("PrintSetup") && window->isVisible()) {
            return qobject_cast<QPrintDialog*>(window);
        }
    }
    return nullptr;
}

// Sets the printer, file, range 2 to 5, optional page set and reverse order on the open dialog,
// then accepts it so the service takes the settings.
void ChooseInPrintSetup(QtPrintService& service, const QString& printer, const QString& file,
                        bool evenPages) {
    QPrintDialog* setup = OpenPrintSetup(service);
    ASSERT_NE(setup, nullptr);
    auto* printers = setup->findChild<QComboBox*>(QStringLiteral("printers"));
    ASSERT_NE(printers, nullptr);
    // Blank means the combo's last index, `count() - 1`. Otherwise the entry whose text matches;
    // `findText` gives -1 when there is none.
    printers->setCurrentIndex(printer.isEmpty() ? printers->count() - 1
                                                : printers->findText(printer));
    setup->findChild<QLineEdit*>(QStringLiteral("filename"))->setText(file);
    setup->findChild<QRadioButton*>(QStringLiteral("printRange"))->setChecked(true);
    setup->findChild<QSpinBox*>(QStringLiteral("from"))->setValue(2);
    setup->findChild<QSpinBox*>(QStringLiteral("to"))->setValue(5);
    // The page-set combo's index 2 is the dialog's even pages. `ChooseInPrintSetup` uses it when
    // `evenPages` is true, and the queue tests expect `PageSet::Odd` or `Even` from it.
    auto* pageSet = setup->findChild<QComboBox*>(QStringLiteral("pageSetCombo"));
    // A page set is offered for printers only.
    EXPECT_EQ(pageSet->isEnabled(), !printer.isEmpty());
    if (evenPages) {
        pageSet->setCurrentIndex(2);
    }
    setup->findChild<QCheckBox*>(QStringLiteral("reverse"))->setChecked(true);
    setup->accept();
}

// The note about which printouts the settings apply to must be visible and must match
// `kPrintSetupNote` exactly.
TEST_F(QtPrintServiceTest, PrintSetupSaysWhichPrintoutsItsSettingsApplyTo) {
    QtPrintService service;
    QPrintDialog* setup = OpenPrintSetup(service);
    ASSERT_NE(setup, nullptr);
    auto* note = setup->findChild<QLabel*>(QStringLiteral("printoutsNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(), kPrintSetupNote);
    setup->reject();
}

// Six sheets, pages 2 to 5 and last page first, give `Sheet5` down to `Sheet2` in the file.
TEST_F(QtPrintServiceTest, PrintSetupsRangeAndOrderChooseThePagesThatGoToTheFile) {
    QtPrintService service;
    const QString path = dir_.filePath(QStringLiteral("chosen.pdf"));
    ChooseInPrintSetup(service, QString(), path, false);
    const PrinterChoice choice = service.Choice();
    EXPECT_EQ(choice.pageRanges.toStdString(), "2-5");
    EXPECT_TRUE(choice.reverse);
    ASSERT_TRUE(Print(service, Pages(6)));
    EXPECT_EQ(PrintedSheets(path), (QStringList{"Sheet5", "Sheet4", "Sheet3", "Sheet2"}));
}

// Printing through a print scheduler of the test's own.
class QtPrintServiceQueue : public ::testing::Test {
  protected:
    // The scheduler must be running before the scoped print server can point at its socket. If it
    // fails to start, the test is skipped and the reason is given.
    void SetUp() override {
        if (!scheduler.Start(&why)) {
            GTEST_SKIP() << "no print scheduler of our own: " << why.toStdString();
        }
        server.emplace(scheduler.Socket());
    }

    testing::PrintScheduler scheduler;
    QString why;
    // Optional, so the print server is made only in `SetUp`, once the scheduler's socket is known.
    std::optional<ScopedPrintServer> server;
};

// The dialog's even pages within range 2 to 5 are pages 2 and 4. Since the range starts at page 2,
// these are the 1st and 3rd pages of the range, which the service reports as `Odd`. Reversed, they
// print as `Sheet4` and `Sheet2`.
TEST_F(QtPrintServiceQueue, PrintSetupsRangePageSetAndOrderChooseThePagesThatGoToTheQueue) {
    QtPrintService service;
    ChooseInPrintSetup(service, QString::fromLatin1(testing::PrintScheduler::kQueue), QString(),
                       true);
    EXPECT_EQ(service.Choice().pageSet, PrinterChoice::PageSet::Odd)
        << "the dialog counts the set from the first page of the range";
    // `Print` answers through its callback after it returns, so the test waits for `taken`.
    std::optional<bool> taken;
    service.Print(Pages(6), service.Choice(), QStringLiteral("Sheets"),
                  [&](bool ok, const QString& error) {
                      taken = ok;
                      EXPECT_TRUE(ok) << error.toStdString();
                  });
    ASSERT_TRUE(testing::WaitUntil([&] { return taken.has_value(); }, 30000));
    // The queue accepts the job before the scheduler has written its PDF. The test waits up to 60
    // s for pages and shows the scheduler's log on failure.
    ASSERT_TRUE(testing::WaitUntil(
        [&] { return !testing::PdfPageSizes(scheduler.Output()).empty(); }, 60000))
        << scheduler.Log().toStdString();
    EXPECT_EQ(PrintedSheets(scheduler.Output()), (QStringList{"Sheet4", "Sheet2"}));
}

// A queue that refuses jobs, and one removed since Print Setup chose it, are told in our
// words naming the queue, each sentence ending with one full stop.
TEST_F(QtPrintServiceQueue, AQueueThatRefusesOrIsGoneIsToldByName) {
    QtPrintService service;
    const QString queue = QString::fromLatin1(testing::PrintScheduler::kQueue);
    ChooseInPrintSetup(service, queue, QString(), false);
    // Prints six sheets and returns the error text. It returns an empty string when printing
    // succeeded or no answer came within 30 s.
    auto failure = [&] {
        std::optional<QString> told;
        service.Print(Pages(6), service.Choice(), QStringLiteral("Sheets"),
                      [&](bool ok, const QString& error) { told = ok ? QString() : error; });
        EXPECT_TRUE(testing::WaitUntil([&] { return told.has_value(); }, 30000));
        return told.value_or(QString());
    };
    const QString sentence =
        QStringLiteral("The report \"Sheets\" could not be sent to the printer %1: ").arg(queue);
    QString why;

    // Makes the scheduler refuse jobs; `why` explains when this cannot be set up.
    ASSERT_TRUE(scheduler.Refusing(true, &why)) << why.toStdString();
    const QString refused = failure();
    EXPECT_TRUE(refused.startsWith(sentence)) << refused.toStdString();
    EXPECT_TRUE(refused.endsWith(u'.'));
    // The scheduler's own reason may end with a full stop; the message must not add a second one.
    EXPECT_FALSE(refused.contains(QStringLiteral(".."))) << refused.toStdString();

    // Removes the queue that Print Setup still names, so the next print finds no such printer.
    ASSERT_TRUE(scheduler.Removed(&why)) << why.toStdString();
    EXPECT_EQ(failure(), sentence + QStringLiteral("there is no such printer (it may have been "
                                                   "removed); choose one with Print Setup."));
}

// Makes the test scheduler's queue the default printer. The locale is set to German, which would
// suggest A4. The first page size must still be the printer's US Letter, and the locale is put
// back afterwards.
TEST_F(QtPrintServiceQueue, TheFirstPrintoutUsesThePaperPrintSetupShows) {
    ASSERT_TRUE(scheduler.MakeDefault(&why)) << why.toStdString();
    // Paper in A4 by the user's locale; the default printer takes US Letter.
    const QLocale locale;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QtPrintService service;
    EXPECT_EQ(service.Setup().printerName().toStdString(), testing::PrintScheduler::kQueue);
    EXPECT_EQ(service.PageSize(), ReportPages::kLetter);
    QLocale::setDefault(locale);
}

TEST_F(QtPrintServiceQueue, ReopenedPrintSetupShowsThePageSetInEffectAndKeepsThePagesPerSheet) {
    QtPrintService service;
    // The engine property under this key holds the job options as a flat list of name, value,
    // name, value entries.
    constexpr auto kJobOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    // The value after "number-up", or an empty string when the name is missing or is the list's
    // last entry.
    const auto numberUp = [&] {
        const QStringList options =
            service.Setup().printEngine()->property(kJobOptions).toStringList();
        const qsizetype at = options.indexOf(QStringLiteral("number-up"));
        return at >= 0 && at + 1 < options.size() ? options[at + 1] : QString();
    };
    QPrintDialog* setup = OpenPrintSetup(service);
    ASSERT_NE(setup, nullptr);
    auto* printers = setup->findChild<QComboBox*>(QStringLiteral("printers"));
    printers->setCurrentIndex(printers->findText(QString::fromLatin1(scheduler.kQueue)));
    setup->findChild<QComboBox*>(QStringLiteral("pageSetCombo"))->setCurrentIndex(2);
    setup->accept();
    ASSERT_EQ(service.Choice().pageSet, PrinterChoice::PageSet::Even);
    // Two pages per sheet, as the printer's Properties leave it.
    QStringList options = service.Setup().printEngine()->property(kJobOptions).toStringList();
    // Removes an existing "number-up" pair before appending one, so the list holds a single pair.
    if (const qsizetype at = options.indexOf(QStringLiteral("number-up")); at >= 0) {
        options.remove(at, 2);
    }
    options << QStringLiteral("number-up") << QStringLiteral("2");
    service.Setup().printEngine()->setProperty(kJobOptions, options);
    // Reopened, it shows the page set in effect; OK keeps both, and so does Cancel.
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        setup = OpenPrintSetup(service);
        ASSERT_NE(setup, nullptr);
        EXPECT_EQ(setup->findChild<QComboBox*>(QStringLiteral("pageSetCombo"))->currentIndex(), 2);
        ok ? setup->accept() : setup->reject();
        EXPECT_EQ(service.Choice().pageSet, PrinterChoice::PageSet::Even);
        EXPECT_EQ(numberUp().toStdString(), "2");
    }
    // The printer's Properties, built when they are opened, show the pages per sheet in effect
    // too, and OK there keeps them.
    setup = OpenPrintSetup(service);
    ASSERT_NE(setup, nullptr);
    QString shown;
    // `click()` below does not return while the Properties dialog is modal. This timer runs inside
    // that dialog's event loop: it reads the pages-per-sheet combo and accepts the dialog so the
    // click returns.
    QTimer::singleShot(0, [&] {
        QWidget* properties = QApplication::activeModalWidget();
        if (auto* perSheet = properties == nullptr
                                 ? nullptr
                                 : properties->findChild<QComboBox*>("pagesPerSheetCombo")) {
            shown = perSheet->currentText();
        }
        if (auto* dialog = qobject_cast<QDialog*>(properties)) {
            dialog->accept();
        }
    });
    setup->findChild<QPushButton*>(QStringLiteral("properties"))->click();
    // The combo's text begins with the number of pages per sheet, followed by " (".
    EXPECT_TRUE(shown.startsWith(QStringLiteral("2 ("))) << shown.toStdString();
    setup->accept();
    EXPECT_EQ(numberUp().toStdString(), "2");
}

// Each case pairs a job state with the text the user is shown (empty when nothing is wrong) and
// whether the job can change no further.
TEST(PrintJobFate, TheUserIsToldOfAStoppedQueueAndOfAJobThatWasNotPrinted) {
    struct Case {
        const char* name;
        PrintJobState state;
        const char* told;  // empty: nothing is wrong
        bool final;
    };
    const Case cases[] = {
        {"waiting", {3, {}, 3, {}}, "", false},
        {"printing", {5, {}, 4, {}}, "", false},
        {"held on purpose", {4, {}, 5, {}}, "", false},
        {"done", {9, {}, 3, {}}, "", true},
        {"queue stopped",
         {3, {}, 5, QStringLiteral("Paused")},
         "The printer Office is stopped (Paused): the report \"Passwords\" waits in its queue "
         "until the printer is started again.",
         false},
        {"job stopped",
         {6, {}, 4, {}},
         "The printer Office is stopped: the report \"Passwords\" waits in its queue until the "
         "printer is started again.",
         false},
        {"aborted",
         {8, QStringLiteral("Filter failed"), 3, {}},
         "The printer Office did not print the report \"Passwords\": Filter failed.",
         true},
        {"aborted, the print system's reason with its own full stop",
         {8, QStringLiteral("Filter failed."), 3, {}},
         "The printer Office did not print the report \"Passwords\": Filter failed.",
         true},
        {"canceled",
         {7, {}, 3, {}},
         "The printer Office did not print the report \"Passwords\".",
         true},
    };
    // The case's name is added to each failure, so a broken case is identified among the nine.
    for (const Case& c : cases) {
        EXPECT_EQ(JobFailureText(QStringLiteral("Office"), QStringLiteral("Passwords"), c.state),
                  QString::fromLatin1(c.told))
            << c.name;
        EXPECT_EQ(JobStateIsFinal(c.state), c.final) << c.name;
    }
}

}  // namespace
}  // namespace ql::report
