#pragma once

#include <QSize>
#include <QString>
#include <memory>
#include <vector>

#include "platform/report/report_pages.h"

class QPrinter;
class QWidget;

namespace ql::report {

// What the printer set-up says about copies; a run takes it when it starts and never writes
// it back, so one run's copies never change another's.
struct PrinterChoice {
    int copies = 1;
    bool collate = false;
};

// The program's printer: its settings (edited by "Print Setup"), the page size reports are
// laid out for, and printing of finished pages. One service serves the whole program; tests
// put a PdfPrintService in its place so that nothing needs a real printer.
class PrintService {
  public:
    virtual ~PrintService() = default;
    // The paper the reports are laid on, in mils.
    virtual QSize PageSize() const = 0;
    virtual PrinterChoice Choice() const = 0;
    // Sends the pages `copies` times in the order of PageSequence. False, with a text for the
    // user in `error`, when printing failed.
    virtual bool Print(const ReportPages& pages, int copies, bool collate, const QString& jobName,
                       QString* error) = 0;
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

// Printing through Qt's printer support (CUPS). Each job goes to a printer of its own set up
// from the program's settings with one copy; the copies are replayed, so the settings stay as
// the user left them. A user who chose printing to a PDF file in the set-up gets that file.
class QtPrintService final : public PrintService {
  public:
    QtPrintService();
    ~QtPrintService() override;
    QSize PageSize() const override;
    PrinterChoice Choice() const override;
    bool Print(const ReportPages& pages, int copies, bool collate, const QString& jobName,
               QString* error) override;
    void EditSetup(QWidget* parent) override;

  private:
    std::unique_ptr<QPrinter> settings_;
};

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
        int copies = 1;
        bool collate = false;
    };

    explicit PdfPrintService(QString folder) : folder_(std::move(folder)) {}
    void SetPageSize(QSize size) { pageSize_ = size; }
    void SetChoice(PrinterChoice choice) { choice_ = choice; }
    // The next jobs fail until called with false.
    void SetFailing(bool failing) { failing_ = failing; }

    QSize PageSize() const override { return pageSize_; }
    PrinterChoice Choice() const override { return choice_; }
    bool Print(const ReportPages& pages, int copies, bool collate, const QString& jobName,
               QString* error) override;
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
