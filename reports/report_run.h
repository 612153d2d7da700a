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

// What a run tells, once, when a record's password deciphers into bytes that are no text (it
// was enciphered under another key or cipher); such passwords print blank.
inline constexpr const char* kPasswordNotText =
    "A password does not decipher to text with this installation's encryption key and type: "
    "it is left blank in the report.";

// What a run may be given besides the application; tests use it to read the report strings
// from their own folder and to read through a reader of their own.
struct PasswordReportSetup {
    QString settingsFile = QStringLiteral("RPTPREV.INI");
    std::function<std::unique_ptr<PasswordReader>(DataFile&)> reader;
};

// One run of a report over the logged-in user's password records: it asks whether to
// preview, logs a user in, walks that user's records behind a progress window (25 records per
// tick, one after a cancel request), deciphers each record's password, prints one detail band
// per record and at the end previews the pages (and prints them when asked) or prints them.
// Several runs may be open at once; each has its own windows, strings, pages and copies. The
// run deletes itself when it has ended.
//
// A report says what it prints through the hooks below: its title, the order of its walk,
// its layout and what it prints before the first and after the last record.
//
// Only the logged-in user's records are read and deciphered. The pages live in memory; a
// printer's copies and collation are taken from the printer set-up at the start and the
// stored pages are printed that many times, the set-up itself is never changed.
class ReportRun : public QObject {
    Q_OBJECT

  public:
    // 1 completed (or printed from the preview), 2 cancelled or not printed.
    int Response() const { return response_; }
    ReportProgress* Progress() const;

  signals:
    void Finished(int response);

  protected:
    ReportRun(Application& app, PasswordReportSetup setup);
    ~ReportRun() override;

    // Begins the run once the caller's event handling is over.
    void Launch();

    // The report's title as the preview window and the print job show it.
    virtual QString Title() const = 0;
    // The step before the preview question; the default asks it at once. An override goes on
    // with AskPreview(), or ends the run with Leave().
    virtual void Prepare() { AskPreview(); }
    // The order of the walk: a key's name, an order expression, or blank for the file's own.
    virtual std::string Order() const = 0;
    // The reader of the walk; the default reads the view (or the setup's reader).
    virtual std::unique_ptr<PasswordReader> MakeReader(DataFile& file);
    // The layout, made when the report opens at the user's first record.
    virtual report::ReportLayout Layout() = 0;
    // After the report has opened, before the first detail band.
    virtual void ReportOpened(report::ReportWriter&) {}
    // The values of a record's detail band are set; a report may change them before the
    // band prints with `writer`.
    virtual void TakeValues(report::BandValues&, report::ReportWriter&) {}
    // The walk reached the end of the file after at least one record.
    virtual void WalkCompleted(report::ReportWriter&) {}

    // The report's writer: its layout in the report font and date format, on the paper of
    // the printer set-up.
    std::unique_ptr<report::ReportWriter> MakeWriter();

    // Steps the hooks use.
    void AskPreview();
    bool OpenFiles();
    void LogIn(std::function<void()> next);
    void Closing();
    void Leave();
    // The record's password, deciphered; nothing when it cannot be (the user is told once).
    std::optional<QString> DecipheredPassword(const Record& record);

    Application& app() { return app_; }
    const PasswordReportSetup& setup() const { return setup_; }
    const std::optional<UserSession>& session() const { return session_; }

  private:
    void Begin();
    void StartWalk();
    void Tick();
    void Cancel();
    // Reads until a record is read or the walk ends; true with a record in the buffer.
    bool ReadRecord();
    void PrintRecord();
    void OpenReport();
    void EndWalk(int response);
    void PrintPages(std::shared_ptr<const report::ReportPages> pages);

    Application& app_;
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
    int32_t cipherInUse_ = 0;  // the field cipher the records are under, as this tick found it
    int response_ = 2;
    int perCycle_ = 25;
    int64_t toProcess_ = 0;
    int64_t processed_ = 0;
    int32_t reportDay_ = 0;
    int32_t reportClock_ = 0;
};

}  // namespace ql
