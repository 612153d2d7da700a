#include "platform/report/print_service.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <atomic>

#include "platform/ui/help.h"

namespace ql::report {
namespace {

std::atomic<PrintService*> current{nullptr};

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
    : settings_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

QtPrintService::~QtPrintService() = default;

QSize QtPrintService::PageSize() const {
    const QSizeF inches = settings_->pageLayout().fullRect(QPageLayout::Inch).size();
    if (inches.width() <= 0 || inches.height() <= 0) {
        return ReportPages::kLetter;
    }
    return QSize(int(inches.width() * 1000), int(inches.height() * 1000));
}

PrinterChoice QtPrintService::Choice() const {
    return PrinterChoice{std::max(1, settings_->copyCount()), settings_->collateCopies()};
}

bool QtPrintService::Print(const ReportPages& pages, int copies, bool collate,
                           const QString& jobName, QString* error) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(settings_->printerName());
    printer.setOutputFormat(settings_->outputFormat());
    if (settings_->outputFormat() == QPrinter::PdfFormat) {
        printer.setOutputFileName(settings_->outputFileName());
    }
    printer.setPageOrientation(settings_->pageLayout().orientation());
    printer.setDuplex(settings_->duplex());
    printer.setColorMode(settings_->colorMode());
    printer.setDocName(jobName);
    printer.setCopyCount(1);
    if (!PaintPages(printer, pages, PageSequence(pages.Count(), copies, collate))) {
        if (error != nullptr) {
            *error = PrintFailedText(printer);
        }
        return false;
    }
    return true;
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
    auto* dialog = new QPrintDialog(settings_.get(), parent);
    dialog->setObjectName(QStringLiteral("PrintSetup"));
    dialog->setWindowTitle(QStringLiteral("Print Setup"));
    dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog->setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    AddHelpKey(dialog, QStringLiteral("PrintSetup"));
    // The set-up only keeps the choices; nothing prints from it.
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>()) {
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) {
            ok->setText(QStringLiteral("OK"));
            ok->setIcon(QIcon());
        }
    }
    dialog->open();
}

bool PdfPrintService::Print(const ReportPages& pages, int copies, bool collate,
                            const QString& jobName, QString* error) {
    if (failing_) {
        if (error != nullptr) {
            *error = QStringLiteral("The printer is not ready.");
        }
        return false;
    }
    Job job;
    job.path = QDir(folder_).filePath(QStringLiteral("job-%1.pdf").arg(jobs_.size() + 1));
    job.name = jobName;
    job.pages = pages.Count();
    job.copies = copies;
    job.collate = collate;
    if (!WritePdf(pages, job.path, copies, collate, error)) {
        return false;
    }
    jobs_.push_back(job);
    return true;
}

void PdfPrintService::EditSetup(QWidget*) {
    ++setupCalls_;
}

}  // namespace ql::report
