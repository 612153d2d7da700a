/*
 * Runs one report from the menu choice to its end. Launch queues Begin, which loads the strings
 * and the printer choice and calls the subclass's Prepare. AskPreview opens the files and logs the
 * user in, and StartWalk builds the reader, the record and the progress window. Each progress tick
 * reads and prints records; EndWalk closes the window and queues Closing, which previews or prints
 * the pages. Leave then releases everything, emits Finished with response_ (1 when the pages were
 * printed, 2 otherwise) and deletes the run.
 */
#include "reports/report_run.h"

#include <algorithm>

#include "core/cipher/password_cipher.h"
#include "core/dictionary/open_data_file.h"
#include "core/login/select_users.h"
#include "passwords/application.h"
#include "platform/report/preview_service.h"
#include "platform/runtime/message_service.h"
#include "reports/report_progress.h"
#include "reports/report_settings.h"

namespace ql {
namespace {

bool IsPasswordField(const QString& name) {
    // Case-insensitive, so "P_:Password" and "P_:PASSWORD" both match.
    return name.compare(QLatin1String("P_:PASSWORD"), Qt::CaseInsensitive) == 0;
}

void Wipe(QString& text) {
    // Overwrites the characters before clearing, so they are not only dropped.
    text.fill(QChar(0));
    text.clear();
}

}  // namespace

ReportRun::ReportRun(Application& app, PasswordReportSetup setup)
    : app_(app), setup_(std::move(setup)) {}

ReportRun::~ReportRun() = default;

void ReportRun::Launch() {
    // The frame's menu handling ends before the run asks anything.
    QMetaObject::invokeMethod(
        this, [this] { Begin(); }, Qt::QueuedConnection);
}

ReportProgress* ReportRun::Progress() const {
    return progress_;
}

void ReportRun::Begin() {
    strings_ = report::LoadReportStrings(QStringLiteral("Do you wish to PREVIEW this Report?"),
                                         QStringLiteral("Preview"), QString(), setup_.settingsFile);
    // The printer choice is taken once here and used later by PrintPages.
    printer_ = report::Printing().Choice();
    Prepare();
}

void ReportRun::AskPreview() {
    const MessageButton answer =
        Messages().Show(strings_.askPrvwDialogTitle, strings_.askPrvwDialogText,
                        MessageIcon::Exclamation, MessageButtons::YesNoCancel, MessageButton::Yes);
    if (answer == MessageButton::Cancel) {
        // Canceling this question leaves before any file has been opened.
        response_ = 2;
        Leave();
        return;
    }
    preview_ = answer == MessageButton::Yes;
    if (session_) {
        // Logged in before the question.
        StartWalk();
        return;
    }
    if (!OpenFiles()) {
        Leave();
        return;
    }
    LogIn([this] { StartWalk(); });
}

bool ReportRun::OpenFiles() {
    Dictionary& dictionary = app_.dictionary();
    for (DataFileId id : {DataFileId::Passwords, DataFileId::Users}) {
        // Only files that were closed before the run are recorded, so Leave closes those and
        // leaves the others open.
        if (!dictionary.Access(id).IsOpen()) {
            openedFiles_.push_back(&dictionary.Access(id));
        }
    }
    // Only a Benign completion counts as opened.
    return dictionary.Relate(DataFileId::Passwords).OpenWithRelated() == CompletionLevel::Benign;
}

void ReportRun::LogIn(std::function<void()> next) {
    SelectUser(nullptr, app_.dictionary().Relate(DataFileId::Users),
               [this, next = std::move(next)](std::optional<UserSession> session) {
                   // A session without a name is dropped, so session_ stays empty. next runs in
                   // every case, and it checks session_ itself.
                   if (session && !session->Name().empty()) {
                       session_ = std::move(session);
                   }
                   next();
               });
}

std::unique_ptr<PasswordReader> ReportRun::MakeReader(DataFile& file) {
    // setup_.reader lets the caller supply another reader, such as a SortingPasswordReader;
    // without it, the view is read directly.
    return setup_.reader ? setup_.reader(file) : std::make_unique<ViewPasswordReader>(file);
}

void ReportRun::StartWalk() {
    if (!session_) {
        Closing();
        return;
    }
    FileManager& passwords = app_.dictionary().Access(DataFileId::Passwords);
    // A reader that sorts by the password deciphers every record as it opens.
    cipherInUse_ = app_.CipherInUse();
    reader_ = MakeReader(passwords.file());
    record_ = std::make_unique<Record>(passwords.NewRecord());
    // A view that could not be limited to the user is never read: it would show other users'
    // records. The walk then ends at once.
    viewOpen_ = reader_->Open(Order(), session_->Name());
    // The progress window still opens; the first tick's ReadRecord then fails and ends the walk
    // with nothing to report.
    if (!viewOpen_) {
        FileErrorMessage(FileSituation::ViewOpen, QString(), reader_->Error());
    }
    // A failed count reads as 0, which makes ReadRecord show 100 percent from the first record on.
    toProcess_ = reader_->Count();
    processed_ = 0;
    // 25 records are printed per tick; Cancel drops this to 1.
    perCycle_ = 25;
    // The day and the time are taken once, when the walk starts, and OpenReport hands them to the
    // writer.
    reportDay_ = app_.clock().Today();
    reportClock_ = app_.clock().Hundredths();
    progress_ = new ReportProgress(strings_, preview_);
    if (!progress_->Begin([this] { Tick(); }, [this] { Cancel(); })) {
        Closing();
    }
}

void ReportRun::Tick() {
    // Asked once a tick, not once a record: another program's cipher change shows by the next.
    cipherInUse_ = app_.CipherInUse();
    if (!writer_) {
        // The report opens at the user's first record; a user without records never opens it.
        if (!ReadRecord()) {
            EndWalk(2);
            return;
        }
        // The first tick only opens the report; printing starts at the next tick.
        OpenReport();
        return;
    }
    // Each pass prints the record in hand and then reads the next one. With 60 records, tick one
    // reads record 1 and opens the report; tick two prints 1 to 25 and ends holding 26; tick three
    // prints 26 to 50; tick four prints 51 to 60, the read after 60 fails, and the walk completes.
    for (int i = 0; i < perCycle_; ++i) {
        PrintRecord();
        if (!ReadRecord()) {
            WalkCompleted(*writer_);
            EndWalk(1);
            return;
        }
    }
}

bool ReportRun::ReadRecord() {
    if (!viewOpen_) {
        return false;
    }
    // A read error shows its message and then ends the walk just as End does, so the records
    // already printed still complete the report.
    switch (reader_->Next(*record_)) {
        case PasswordReader::Step::Record:
            break;
        case PasswordReader::Step::End:
            return false;
        case PasswordReader::Step::Error:
            FileErrorMessage(FileSituation::RecordRetrieval, QStringLiteral("Passwords"),
                             reader_->Error());
            return false;
    }
    ++processed_;
    if (progress_ != nullptr) {
        // The percent is processed × 100 / count, capped at 100, so 3 of 8 shows 37.
        progress_->ShowPercent(
            toProcess_ > 0 ? int(std::min<int64_t>(100, processed_ * 100 / toProcess_)) : 100);
    }
    app_.RestartInactivityTimer();
    return true;
}

std::unique_ptr<report::ReportWriter> ReportRun::MakeWriter() {
    report::ReportLayout layout = Layout();
    // The settings' font and date format override the layout's own before the writer takes it.
    ApplyReportFont(layout, app_.settings());
    ApplyReportDateFormat(layout, app_.settings());
    // The reports are portrait designs: they go on the paper's portrait side, however the
    // set-up turns the page.
    return std::make_unique<report::ReportWriter>(std::move(layout),
                                                  report::Portrait(report::Printing().PageSize()));
}

void ReportRun::OpenReport() {
    writer_ = MakeWriter();
    writer_->SetDateTime(reportDay_, reportClock_);
    ReportOpened(*writer_);
}

std::optional<QString> ReportRun::DecipheredPassword(const Record& record) {
    PasswordFields fields;
    const std::string stored = record.Text("P_:Password");
    const std::string confirm = record.Text("P_:ConfirmPassword");
    // Both texts are copied into fixed buffers and cut off at the buffer's size.
    std::copy_n(stored.begin(), std::min(stored.size(), fields.password.size()),
                fields.password.begin());
    std::copy_n(confirm.begin(), std::min(confirm.size(), fields.confirmPassword.size()),
                fields.confirmPassword.begin());
    const CipherOutcome outcome = DecryptPassword(app_.CipherKey(), cipherInUse_, fields.password,
                                                  fields.confirmPassword, app_.cipherLibrary());
    std::optional<QString> password;
    // Cipher text written under another key or cipher deciphers "successfully" into bytes
    // that are no text; they are left out as a failed decipher is.
    const bool text = outcome.Succeeded() &&
                      DeciphersToText(app_.CipherKey(), cipherInUse_, stored, app_.cipherLibrary());
    if (text) {
        // DecryptPassword works on fields.password, whose bytes are then read as the plain text,
        // trimmed, and zeroed in the copy.
        std::string plain(fields.password.begin(), fields.password.end());
        password = QString::fromStdString(plain).trimmed();
        std::fill(plain.begin(), plain.end(), '\0');
    } else if (!decipherFailureTold_) {
        // The password is left out of the page rather than printed as cipher text.
        decipherFailureTold_ = true;
        // Told only at the first failure in a run. The text is kPasswordNotText when deciphering
        // succeeded but gave no text, and the cipher's own message otherwise.
        Messages().Show(QStringLiteral("Error"),
                        outcome.Succeeded() ? QString::fromLatin1(kPasswordNotText)
                                            : QString::fromStdString(outcome.message),
                        MessageIcon::Exclamation, MessageButtons::Ok);
    }
    fields.password.fill(0);
    fields.confirmPassword.fill(0);
    // Empty on any failure, and PrintRecord then prints a blank password.
    return password;
}

void ReportRun::PrintRecord() {
    const report::Band& detail = *writer_->Layout().FindBand(report::BandKind::Detail);
    report::BandValues values;
    QString password;
    for (const report::Control& control : detail.controls) {
        // Controls without a name, such as captions and lines, carry no value.
        if (control.name.isEmpty() || control.hidden) {
            continue;
        }
        if (!IsPasswordField(control.name)) {
            values.Set(control.name,
                       QString::fromStdString(record_->Clipped(control.name.toStdString())));
            continue;
        }
        // Deciphered anew for each password control, with the cipher in use as read at this tick.
        password = DecipheredPassword(*record_).value_or(QString());
        values.Set(control.name, password);
    }
    // TakeValues lets the subclass add or change values before the band prints.
    TakeValues(values, *writer_);
    writer_->Print(detail, values);
    // The password and the values are cleared right after printing.
    Wipe(password);
    values.Clear();
}

void ReportRun::Cancel() {
    if (Messages().Show(strings_.cancelAreYouSureTitle, strings_.cancelAreYouSureText,
                        MessageIcon::Exclamation, MessageButtons::YesNo,
                        MessageButton::No) != MessageButton::Yes) {
        return;
    }
    // Set before the partial question, so the walk slows to one record per tick; it stays at one
    // after Ignore.
    perCycle_ = 1;
    int response = 2;
    // The partial question is asked only when previewing a report that has already opened.
    if (preview_ && writer_ && writer_->Opened()) {
        const MessageButton partial = Messages().Show(
            strings_.cancelPrvwPartialTitle, strings_.cancelPrvwPartialText,
            MessageIcon::Exclamation, MessageButtons::YesNoIgnore, MessageButton::No);
        // Ignore withdraws the cancel, and the walk goes on.
        if (partial == MessageButton::Ignore) {
            return;
        }
        if (partial == MessageButton::Yes) {
            response = 1;
            partial_ = true;
        }
    }
    EndWalk(response);
}

void ReportRun::EndWalk(int response) {
    response_ = response;
    if (progress_ != nullptr) {
        progress_->Finish();
    }
    // The closing questions and the preview come after the progress window has gone.
    QMetaObject::invokeMethod(
        this, [this] { Closing(); }, Qt::QueuedConnection);
}

void ReportRun::Closing() {
    const bool opened = writer_ && writer_->Opened();
    if (preview_) {
        // When nothing was opened, the user is told so. An opened report that was canceled without
        // asking for the partial pages leaves silently.
        if (!opened || (response_ != 1 && !partial_)) {
            if (!opened) {
                Messages().Show(strings_.nothingToPrvwTitle, strings_.nothingToPrvwText,
                                MessageIcon::Information, MessageButtons::Ok);
            }
            response_ = 2;
            Leave();
            return;
        }
        // The pages move into a shared pointer that the preview callback holds, so they outlive
        // the writer reset here and can still be printed from the preview.
        auto pages = std::make_shared<const report::ReportPages>(writer_->TakePages());
        writer_.reset();
        report::Previews().Preview(pages, report::PreviewRequest{Title()},
                                   [this, pages](report::PreviewResult result) {
                                       response_ = 2;
                                       // Any result other than Print leaves with response 2.
                                       if (result != report::PreviewResult::Print) {
                                           Leave();
                                           return;
                                       }
                                       response_ = 1;
                                       PrintPages(pages);
                                   });
        return;
    }
    if (!opened) {
        Messages().Show(strings_.nothingToPrntTitle, strings_.nothingToPrntText,
                        MessageIcon::Information, MessageButtons::Ok);
        response_ = 2;
    } else if (response_ == 1) {
        PrintPages(std::make_shared<const report::ReportPages>(writer_->TakePages()));
        return;
    }
    Leave();
}

void ReportRun::PrintPages(std::shared_ptr<const report::ReportPages> pages) {
    // The run ends once the print system has answered.
    report::Printing().Print(std::move(pages), printer_, Title(),
                             [this](bool printed, const QString& error) {
                                 // A failure is shown and counted as response 2; Leave runs either
                                 // way.
                                 if (!printed) {
                                     Messages().Show(QStringLiteral("Print Error"), error,
                                                     MessageIcon::Stop, MessageButtons::Ok);
                                     response_ = 2;
                                 }
                                 Leave();
                             });
}

void ReportRun::Leave() {
    // The writer, the reader and the record are released before the files this run opened are
    // closed.
    writer_.reset();
    reader_.reset();
    record_.reset();
    for (FileManager* file : openedFiles_) {
        file->Close();
    }
    openedFiles_.clear();
    // A run that never set a response counts as 2.
    if (response_ == 0) {
        response_ = 2;
    }
    emit Finished(response_);
    // deleteLater, so the run is deleted only after control returns to the event loop, not inside
    // the callback that called Leave.
    deleteLater();
}

}  // namespace ql
