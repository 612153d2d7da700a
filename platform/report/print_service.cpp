#include "platform/report/print_service.h"

#include <QBoxLayout>
#include <QChildEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <atomic>
#include <cmath>
#include <memory>
#include <utility>

#include "platform/report/print_jobs.h"
#include "platform/ui/help.h"

namespace ql::report {
namespace {

std::atomic<PrintService*> current{nullptr};

// Where Qt's print dialog keeps the print system's job options it offers (pages per sheet,
// page set, server-side page ranges, banners, priority): key, value, key, value, ...
constexpr auto kSetupJobOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The dialog's job options as (key, value) pairs.
std::vector<std::pair<QString, QString>> SetupJobOptions(const QPrinter& printer) {
    const QStringList list = printer.printEngine()->property(kSetupJobOptions).toStringList();
    std::vector<std::pair<QString, QString>> options;
    for (qsizetype i = 0; i + 1 < list.size(); i += 2) {
        options.emplace_back(list[i], list[i + 1]);
    }
    return options;
}

// Shows the page set in effect in Print Setup's page set box (all, odd, even) and the pages
// per sheet in the printer's Properties ("2 (2x1)").
void ShowJobOptions(QWidget& dialog, const std::vector<std::pair<QString, QString>>& inEffect) {
    auto* pageSet = dialog.findChild<QComboBox*>(QStringLiteral("pageSetCombo"));
    auto* perSheet = dialog.findChild<QComboBox*>(QStringLiteral("pagesPerSheetCombo"));
    for (const auto& [key, value] : inEffect) {
        if (key == QLatin1String("page-set") && pageSet != nullptr) {
            pageSet->setCurrentIndex(value == QLatin1String("odd")    ? 1
                                     : value == QLatin1String("even") ? 2
                                                                      : 0);
        }
        if (key == QLatin1String("number-up") && perSheet != nullptr) {
            for (int i = 0; i < perSheet->count(); ++i) {
                if (perSheet->itemText(i).startsWith(value + QLatin1Char(' '))) {
                    perSheet->setCurrentIndex(i);
                }
            }
        }
    }
}

// The printer's Properties are built by the toolkit each time they are opened, with their own
// defaults: as each is shown, it is shown the job options in effect.
class ShowInEffectWhenOpened : public QObject {
  public:
    ShowInEffectWhenOpened(QWidget& printDialog, std::vector<std::pair<QString, QString>> inEffect)
        : QObject(&printDialog), inEffect_(std::move(inEffect)) {
        printDialog.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            // Not yet a dialog while it is being made: whether it is one is seen when it shows.
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        } else if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QDialog*>(watched)) {
                ShowJobOptions(*dialog, inEffect_);
            }
        }
        return false;
    }

  private:
    std::vector<std::pair<QString, QString>> inEffect_;
};

// Pages per sheet are chosen in the printer's Properties: when those were not opened, the
// confirmed set-up keeps the pages per sheet in effect instead of the dialog's default.
void KeepUnshownJobOptions(QPrinter& setup,
                           const std::vector<std::pair<QString, QString>>& inEffect) {
    static const QStringList kProperties = {QStringLiteral("number-up"),
                                            QStringLiteral("number-up-layout")};
    std::vector<std::pair<QString, QString>> options;
    for (const auto& option : SetupJobOptions(setup)) {
        if (!kProperties.contains(option.first)) {
            options.push_back(option);
        }
    }
    for (const auto& option : inEffect) {
        if (kProperties.contains(option.first)) {
            options.push_back(option);
        }
    }
    QStringList list;
    for (const auto& [key, value] : options) {
        list << key << value;
    }
    setup.printEngine()->setProperty(kSetupJobOptions, list);
}

// The set-up's job options for the print system, without those the stored pages already
// carry out (ranges, page set, order, copies), with the paper, the sides and the colour.
std::vector<std::pair<QByteArray, QByteArray>> JobOptions(const QPrinter& setup,
                                                          const ReportPages& pages) {
    static const QStringList kDoneHere = {
        QStringLiteral("page-ranges"), QStringLiteral("page-set"),
        QStringLiteral("outputorder"), QStringLiteral("copies"),
        QStringLiteral("collate"),     QStringLiteral("media"),
        QStringLiteral("landscape"),   QStringLiteral("orientation-requested")};
    std::vector<std::pair<QByteArray, QByteArray>> options;
    for (const auto& [key, value] : SetupJobOptions(setup)) {
        if (!kDoneHere.contains(key)) {
            options.emplace_back(key.toUtf8(), value.toUtf8());
        }
    }
    const QPageSize paper = PageLayoutFor(pages.PageSize()).pageSize();
    if (paper.id() != QPageSize::Custom) {
        options.emplace_back("media", paper.key().toUtf8());
    }
    switch (setup.duplex()) {
        case QPrinter::DuplexNone:
            options.emplace_back("sides", "one-sided");
            break;
        case QPrinter::DuplexLongSide:
            options.emplace_back("sides", "two-sided-long-edge");
            break;
        case QPrinter::DuplexShortSide:
            options.emplace_back("sides", "two-sided-short-edge");
            break;
        case QPrinter::DuplexAuto:
            break;
    }
    if (setup.colorMode() == QPrinter::GrayScale) {
        options.emplace_back("print-color-mode", "monochrome");
    }
    return options;
}

}  // namespace

PrintService& Printing() {
    if (PrintService* service = current.load()) {
        return *service;
    }
    static QtPrintService qt;
    return qt;
}

PrintService* SetPrintService(PrintService* service) {
    return current.exchange(service);
}

QtPrintService::QtPrintService()
    : settings_(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      jobs_(std::make_unique<PrintJobs>()) {
    // A new printer object takes the locale's paper, while Print Setup shows the printer's
    // own: the printouts before the set-up is first confirmed use the paper it shows.
    if (settings_->outputFormat() == QPrinter::NativeFormat) {
        const QPageSize paper = QPrinterInfo(*settings_).defaultPageSize();
        if (paper.isValid()) {
            settings_->setPageSize(paper);
        }
    }
}

QtPrintService::~QtPrintService() = default;

QSize QtPrintService::PageSize() const {
    const QSizeF points = settings_->pageLayout().fullRectPoints().size();
    if (points.width() <= 0 || points.height() <= 0) {
        return ReportPages::kLetter;
    }
    return QSize(int(std::lround(points.width() * 1000 / 72)),
                 int(std::lround(points.height() * 1000 / 72)));
}

PrinterChoice QtPrintService::Choice() const {
    PrinterChoice choice;
    choice.copies = std::max(1, settings_->copyCount());
    choice.collate = settings_->collateCopies();
    choice.reverse = settings_->pageOrder() == QPrinter::LastPageFirst;
    if (settings_->printRange() == QPrinter::PageRange) {
        choice.pageRanges = settings_->pageRanges().toString();
    }
    // The page set the dialog keeps counts from the first page of the range.
    for (const auto& [key, value] : SetupJobOptions(*settings_)) {
        if (key == QLatin1String("page-set")) {
            choice.pageSet = value == QLatin1String("odd")    ? PrinterChoice::PageSet::Odd
                             : value == QLatin1String("even") ? PrinterChoice::PageSet::Even
                                                              : PrinterChoice::PageSet::All;
        }
    }
    return choice;
}

void QtPrintService::Print(std::shared_ptr<const ReportPages> pages, const PrinterChoice& choice,
                           const QString& jobName, PrintDone done) {
    const std::vector<int> sequence = PageSequence(pages->Count(), choice);
    if (sequence.empty()) {
        done(false, NoPageChosenText(choice, pages->Count()));
        return;
    }
    if (settings_->outputFormat() == QPrinter::PdfFormat) {
        const QString file = settings_->outputFileName();
        // The user is told which file failed in the set-up's words, not WritePdf's.
        const bool written = !file.isEmpty() && WritePdf(*pages, file, sequence);
        done(written, written ? QString() : PrintFailedText(*settings_));
        return;
    }
    if (settings_->printerName().isEmpty()) {
        done(false, PrintFailedText(*settings_));
        return;
    }
    PrintJob job;
    job.printer = settings_->printerName();
    job.title = jobName;
    job.options = JobOptions(*settings_, *pages);
    job.pdf = PdfBytes(*pages, sequence);
    if (job.pdf.isEmpty() && !sequence.empty()) {
        done(false, PrintFailedText(*settings_));
        return;
    }
    jobs_->Submit(std::move(job), std::move(done));
}

QString NoPageChosenText(const PrinterChoice& choice, int pageCount) {
    const QString pages =
        pageCount == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(pageCount);
    const QString set = choice.pageSet == PrinterChoice::PageSet::Odd    ? QStringLiteral("odd ")
                        : choice.pageSet == PrinterChoice::PageSet::Even ? QStringLiteral("even ")
                                                                         : QString();
    const QString range = choice.pageRanges.trimmed().isEmpty()
                              ? QString()
                              : QStringLiteral(" in the page range ") + choice.pageRanges.trimmed();
    return QStringLiteral(
               "The printout has %1, and Print Setup chooses no %2page of it%3. "
               "Nothing was printed.")
        .arg(pages, set, range);
}

QString PrintFailedText(const QPrinter& printer) {
    // Without any printer Qt starts out printing to a PDF file that has no name yet.
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    const QString where = toFile ? printer.outputFileName() : printer.printerName();
    if (where.isEmpty()) {
        return QStringLiteral("No printer is set up. Choose one with Print Setup.");
    }
    return toFile ? QStringLiteral("The report could not be written to the file %1.").arg(where)
                  : QStringLiteral("The report could not be sent to the printer %1.").arg(where);
}

void QtPrintService::EditSetup(QWidget* parent) {
    // The dialog starts with its own defaults for the print system's options: it is shown
    // what is in effect, and what it does not show is kept when it is confirmed.
    const std::vector<std::pair<QString, QString>> inEffect = SetupJobOptions(*settings_);
    auto* dialog = new QPrintDialog(settings_.get(), parent);
    dialog->setObjectName(QStringLiteral("PrintSetup"));
    dialog->setWindowTitle(QStringLiteral("Print Setup"));
    dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog->setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    // The range is kept in the set-up and applied to the stored pages, for a file as well.
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    AddHelpKey(dialog, QStringLiteral("PrintSetup"));
    // Not every setting the toolkit's dialog offers acts on every printout: it says which.
    if (auto* layout = qobject_cast<QBoxLayout*>(dialog->layout())) {
        auto* note = new QLabel(QString::fromLatin1(kPrintSetupNote), dialog);
        note->setObjectName(QStringLiteral("printoutsNote"));
        layout->insertWidget(std::max(0, layout->count() - 1), note);
    }
    // The set-up only keeps the choices; nothing prints from it.
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>()) {
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) {
            ok->setText(QStringLiteral("OK"));
            ok->setIcon(QIcon());
        }
    }
    dialog->open();
    ShowJobOptions(*dialog, inEffect);
    new ShowInEffectWhenOpened(*dialog, inEffect);
    auto propertiesOpened = std::make_shared<bool>(false);
    if (auto* properties = dialog->findChild<QPushButton*>(QStringLiteral("properties"))) {
        QObject::connect(properties, &QPushButton::clicked, dialog,
                         [propertiesOpened] { *propertiesOpened = true; });
    }
    // Told once the dialog has written its choices into the set-up.
    QObject::connect(dialog, qOverload<QPrinter*>(&QPrintDialog::accepted), dialog,
                     [this, inEffect, propertiesOpened] {
                         if (!*propertiesOpened) {
                             KeepUnshownJobOptions(*settings_, inEffect);
                         }
                     });
}

void PdfPrintService::Print(std::shared_ptr<const ReportPages> pages, const PrinterChoice& choice,
                            const QString& jobName, PrintDone done) {
    if (failing_) {
        done(false, QStringLiteral("The printer is not ready."));
        return;
    }
    if (PageSequence(pages->Count(), choice).empty()) {
        done(false, NoPageChosenText(choice, pages->Count()));
        return;
    }
    Job job;
    job.path = QDir(folder_).filePath(QStringLiteral("job-%1.pdf").arg(jobs_.size() + 1));
    job.name = jobName;
    job.pages = pages->Count();
    job.pageSize = pages->PageSize();
    job.choice = choice;
    QString error;
    if (!WritePdf(*pages, job.path, PageSequence(pages->Count(), choice), &error)) {
        done(false, error);
        return;
    }
    jobs_.push_back(job);
    done(true, QString());
}

void PdfPrintService::EditSetup(QWidget*) {
    ++setupCalls_;
}

}  // namespace ql::report
