#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/login/user_session.h"
#include "platform/report/print_service.h"
#include "platform/report/report_strings.h"
#include "platform/report/report_writer.h"
#include "reports/password_reader.h"

namespace ql {

class Application;
class DataFile;
class FileManager;
class ReportProgress;

// The fixed password reports.
enum class FixedReport { Master, ByName, ByUrl, ByService, ByDateChanged };

// What a run may be given besides the application; tests use it to read the report strings
// from their own folder and to read through a reader of their own.
struct PasswordReportSetup {
    QString settingsFile = QStringLiteral("RPTPREV.INI");
    std::function<std::unique_ptr<PasswordReader>(DataFile&)> reader;
};

// One run of a fixed password report: it asks whether to preview, logs a user in (the master
// report first of all), walks that user's records in the order of the report's key behind a
// progress window (25 records per tick, one after a cancel request), deciphers each record's
// password, prints one detail band per record and at the end previews the pages (and prints
// them when asked) or prints them. Several runs may be open at once; each has its own
// windows, strings, pages and copies. The run deletes itself when it has ended.
//
// Only the logged-in user's records are read and deciphered. The pages live in memory; a
// printer's copies and collation are taken from the printer set-up at the start and the
// stored pages are printed that many times, the set-up itself is never changed.
class PasswordReport : public QObject {
    Q_OBJECT

  public:
    static PasswordReport* Start(Application& app, FixedReport which,
                                 PasswordReportSetup setup = {});

    FixedReport Which() const { return which_; }
    // 1 completed (or printed from the preview), 2 cancelled or not printed.
    int Response() const { return response_; }
    ReportProgress* Progress() const;

  signals:
    void Finished(int response);

  private:
    PasswordReport(Application& app, FixedReport which, PasswordReportSetup setup);
    ~PasswordReport() override;

    void Begin();
    void LogIn(std::function<void()> next);
    void AskPreview();
    bool OpenFiles();
    void StartWalk();
    void FirstRecord();
    void Tick();
    void Cancel();
    // Reads until a record is read or the walk ends; true with a record in the buffer.
    bool ReadRecord();
    void PrintRecord();
    void OpenReport();
    void EndWalk(int response);
    void Closing();
    void PrintPages(const report::ReportPages& pages);
    void Leave();

    Application& app_;
    FixedReport which_;
    PasswordReportSetup setup_;
    report::ReportStrings strings_;
    report::PrinterChoice printer_;
    std::optional<UserSession> session_;
    std::vector<FileManager*> openedFiles_;
    std::unique_ptr<PasswordReader> reader_;
    std::unique_ptr<Record> record_;
    std::unique_ptr<report::ReportWriter> writer_;
    QPointer<ReportProgress> progress_;
    bool preview_ = false;
    bool viewOpen_ = false;
    bool partial_ = false;
    bool decipherFailureTold_ = false;
    int response_ = 2;
    int perCycle_ = 25;
    int64_t toProcess_ = 0;
    int64_t processed_ = 0;
    int32_t reportDay_ = 0;
    int32_t reportClock_ = 0;
};

// The report's title as the preview window shows it.
QString FixedReportTitle(FixedReport which);

// The five report procedures of the Print menu.
void PrintMasterReport(Application& app);
void PrintPasswordsByName(Application& app);
void PrintPasswordsByURL(Application& app);
void PrintPasswordsByService(Application& app);
void PrintPasswordsByDateChanged(Application& app);

}  // namespace ql
