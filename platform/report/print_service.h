#pragma once

#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/report/report_pages.h"

class QPrinter;
class QWidget;

namespace ql::report {

class PrintJobs;

// Called with true when the pages went to the printer or the file, else with false and a text
// for the user. It may be called before Print returns.
using PrintDone = std::function<void(bool printed, const QString& error)>;

// The program's printer: its settings (edited by "Print Setup"), the page reports are laid
// out on, and printing of finished pages. One service serves the whole program; tests put a
// PdfPrintService in its place so that nothing needs a real printer.
class PrintService {
  public:
    virtual ~PrintService() = default;
    // The page as the set-up has it, in mils: wider than tall when it is turned to landscape.
    virtual QSize PageSize() const = 0;
    // The set-up's copies, collation, page ranges, page set and order.
    virtual PrinterChoice Choice() const = 0;
    // Sends the pages of PageSequence(pages, choice), each on a sheet of PageLayoutFor.
    virtual void Print(std::shared_ptr<const ReportPages> pages, const PrinterChoice& choice,
                       const QString& jobName, PrintDone done) = 0;
    // "Print Setup": lets the user change the printer settings (window-modal to `parent`).
    virtual void EditSetup(QWidget* parent) = 0;
};

// The process-wide service; a QtPrintService until one is set.
PrintService& Printing();
// Makes `service` current (nullptr restores the Qt service) and returns the previous one.
PrintService* SetPrintService(PrintService* service);

class ScopedPrintService {
  public:
    explicit ScopedPrintService(PrintService& service) : previous_(SetPrintService(&service)) {}
    ~ScopedPrintService() { SetPrintService(previous_); }
    ScopedPrintService(const ScopedPrintService&) = delete;
    ScopedPrintService& operator=(const ScopedPrintService&) = delete;

  private:
    PrintService* previous_;
};

// Printing with the printer set-up of Qt's print dialog. A job to a printer is made in memory as
// PDF and handed to the print system (CUPS) from a worker thread, so the window never waits for
// it; the print system's answer is reported, and the job is followed for a while afterwards: a
// stopped queue or a job the print system gave up is told to the user. A job to a file ("Print
// to File") is written at once, readable by its owner only. The set-up stays as the user left
// it: copies, ranges and order are applied to the stored pages.
class QtPrintService final : public PrintService {
  public:
    QtPrintService();
    ~QtPrintService() override;
    QSize PageSize() const override;
    PrinterChoice Choice() const override;
    void Print(std::shared_ptr<const ReportPages> pages, const PrinterChoice& choice,
               const QString& jobName, PrintDone done) override;
    void EditSetup(QWidget* parent) override;

    // The settings "Print Setup" edits.
    QPrinter& Setup() { return *settings_; }

  private:
    std::unique_ptr<QPrinter> settings_;
    std::unique_ptr<PrintJobs> jobs_;
};

// What Print Setup says under its choices: which printouts each setting applies to.
// Broken into lines of its own, so that the dialog's least size holds it whole.
inline constexpr const char* kPrintSetupNote =
    "Paper, copies, collation, pages, page set, reverse, two-sided printing and colour\n"
    "apply to every report and printed list. Landscape turns printed lists only: the\n"
    "reports are portrait designs and always print upright. Margins are not used by any\n"
    "printout: each keeps its own.";

// What the user is told, instead of a blank sheet, when the set-up's page range and page set
// choose no page of a printout of `pageCount` pages.
QString NoPageChosenText(const PrinterChoice& choice, int pageCount);

// What the user is told when a job to `printer` failed: the printer or file it was for, or
// that none is set up.
QString PrintFailedText(const QPrinter& printer);

// The test printer: every job becomes a PDF file "job-<n>.pdf" in a folder, and the jobs are
// listed with their copies and collation.
class PdfPrintService final : public PrintService {
  public:
    struct Job {
        QString path;
        QString name;
        int pages = 0;
        QSize pageSize;
        PrinterChoice choice;
    };

    explicit PdfPrintService(QString folder) : folder_(std::move(folder)) {}
    void SetPageSize(QSize size) { pageSize_ = size; }
    void SetChoice(PrinterChoice choice) { choice_ = choice; }
    // The next jobs fail until called with false.
    void SetFailing(bool failing) { failing_ = failing; }

    QSize PageSize() const override { return pageSize_; }
    PrinterChoice Choice() const override { return choice_; }
    void Print(std::shared_ptr<const ReportPages> pages, const PrinterChoice& choice,
               const QString& jobName, PrintDone done) override;
    void EditSetup(QWidget* parent) override;

    const std::vector<Job>& Jobs() const { return jobs_; }
    int SetupCalls() const { return setupCalls_; }

  private:
    QString folder_;
    QSize pageSize_ = ReportPages::kLetter;
    PrinterChoice choice_;
    bool failing_ = false;
    std::vector<Job> jobs_;
    int setupCalls_ = 0;
};

}  // namespace ql::report
