#include "reports/password_report.h"

#include <algorithm>

#include "core/cipher/password_cipher.h"
#include "core/dictionary/open_data_file.h"
#include "core/login/select_users.h"
#include "passwords/application.h"
#include "platform/report/preview_service.h"
#include "platform/runtime/message_service.h"
#include "reports/fixed_report_layouts.h"
#include "reports/report_progress.h"
#include "reports/report_settings.h"

namespace ql {
namespace {

const char* KeyOf(FixedReport which) {
    switch (which) {
        case FixedReport::ByName:
            return "P_:KEYNAME";
        case FixedReport::ByUrl:
            return "P_:KEYURL";
        case FixedReport::ByDateChanged:
            return "P_:KEYDATECHANGED";
        case FixedReport::Master:
        case FixedReport::ByService:
            break;
    }
    return "P_:KEYSERVICE";
}

report::ReportLayout LayoutOf(FixedReport which) {
    switch (which) {
        case FixedReport::Master:
            return MasterReportLayout();
        case FixedReport::ByName:
            return PasswordsByNameLayout();
        case FixedReport::ByUrl:
            return PasswordsByServiceLayout(true);
        case FixedReport::ByService:
            return PasswordsByServiceLayout(false);
        case FixedReport::ByDateChanged:
            break;
    }
    return PasswordsByDateChangedLayout();
}

bool IsPasswordField(const QString& name) {
    return name.compare(QLatin1String("P_:PASSWORD"), Qt::CaseInsensitive) == 0;
}

void Wipe(QString& text) {
    text.fill(QChar(0));
    text.clear();
}

}  // namespace

QString FixedReportTitle(FixedReport which) {
    switch (which) {
        case FixedReport::Master:
            return QStringLiteral("Master Password Report");
        case FixedReport::ByName:
            return QStringLiteral("Passwords by Name");
        case FixedReport::ByUrl:
            return QStringLiteral("Passwords by URL");
        case FixedReport::ByService:
            return QStringLiteral("Passwords by Service");
        case FixedReport::ByDateChanged:
            break;
    }
    return QStringLiteral("Passwords by Last Date Changed");
}

PasswordReport* PasswordReport::Start(Application& app, FixedReport which,
                                      PasswordReportSetup setup) {
    auto* run = new PasswordReport(app, which, std::move(setup));
    // The frame's menu handling ends before the run asks anything.
    QMetaObject::invokeMethod(
        run, [run] { run->Begin(); }, Qt::QueuedConnection);
    return run;
}

PasswordReport::PasswordReport(Application& app, FixedReport which, PasswordReportSetup setup)
    : app_(app), which_(which), setup_(std::move(setup)) {}

PasswordReport::~PasswordReport() = default;

ReportProgress* PasswordReport::Progress() const {
    return progress_;
}

void PasswordReport::Begin() {
    strings_ = report::LoadReportStrings(QStringLiteral("Do you wish to PREVIEW this Report?"),
                                         QStringLiteral("Preview"), QString(), setup_.settingsFile);
    printer_ = report::Printing().Choice();
    if (which_ == FixedReport::Master) {
        // The master report names the user in its title, so he logs in before anything else.
        if (!OpenFiles()) {
            Leave();
            return;
        }
        LogIn([this] {
            if (!session_) {
                Closing();
                return;
            }
            AskPreview();
        });
        return;
    }
    AskPreview();
}

void PasswordReport::AskPreview() {
    const MessageButton answer =
        Messages().Show(strings_.askPrvwDialogTitle, strings_.askPrvwDialogText,
                        MessageIcon::Exclamation, MessageButtons::YesNoCancel, MessageButton::Yes);
    if (answer == MessageButton::Cancel) {
        response_ = 2;
        Leave();
        return;
    }
    preview_ = answer == MessageButton::Yes;
    if (which_ == FixedReport::Master) {
        StartWalk();
        return;
    }
    if (!OpenFiles()) {
        Leave();
        return;
    }
    LogIn([this] { StartWalk(); });
}

bool PasswordReport::OpenFiles() {
    Dictionary& dictionary = app_.dictionary();
    for (DataFileId id : {DataFileId::Passwords, DataFileId::Users}) {
        if (!dictionary.Access(id).IsOpen()) {
            openedFiles_.push_back(&dictionary.Access(id));
        }
    }
    return dictionary.Relate(DataFileId::Passwords).OpenWithRelated() == CompletionLevel::Benign;
}

void PasswordReport::LogIn(std::function<void()> next) {
    SelectUser(nullptr, app_.dictionary().Relate(DataFileId::Users),
               [this, next = std::move(next)](std::optional<UserSession> session) {
                   if (session && !session->Name().empty()) {
                       session_ = std::move(session);
                   }
                   next();
               });
}

void PasswordReport::StartWalk() {
    if (!session_) {
        Closing();
        return;
    }
    FileManager& passwords = app_.dictionary().Access(DataFileId::Passwords);
    reader_ = setup_.reader ? setup_.reader(passwords.file())
                            : std::make_unique<ViewPasswordReader>(passwords.file());
    record_ = std::make_unique<Record>(passwords.NewRecord());
    // A view that could not be limited to the user is never read: it would show other users'
    // records. The walk then ends at once.
    viewOpen_ = reader_->Open(KeyOf(which_), session_->Name());
    if (!viewOpen_) {
        FileErrorMessage(FileSituation::ViewOpen, QString(), reader_->Error());
    }
    toProcess_ = reader_->Count();
    processed_ = 0;
    perCycle_ = 25;
    reportDay_ = app_.clock().Today();
    reportClock_ = app_.clock().Hundredths();
    progress_ = new ReportProgress(strings_, preview_);
    if (!progress_->Begin([this] { Tick(); }, [this] { Cancel(); })) {
        Closing();
    }
}

void PasswordReport::Tick() {
    if (!writer_) {
        // The report opens at the user's first record; a user without records never opens it.
        if (!ReadRecord()) {
            EndWalk(2);
            return;
        }
        OpenReport();
        return;
    }
    for (int i = 0; i < perCycle_; ++i) {
        PrintRecord();
        if (!ReadRecord()) {
            EndWalk(1);
            return;
        }
    }
}

bool PasswordReport::ReadRecord() {
    if (!viewOpen_) {
        return false;
    }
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
        progress_->ShowPercent(
            toProcess_ > 0 ? int(std::min<int64_t>(100, processed_ * 100 / toProcess_)) : 100);
    }
    app_.RestartInactivityTimer();
    return true;
}

void PasswordReport::OpenReport() {
    report::ReportLayout layout = LayoutOf(which_);
    if (which_ == FixedReport::Master) {
        layout.FindControl(QStringLiteral("title"))->text =
            QStringLiteral("Master Password Report for ") +
            QString::fromStdString(session_->Name());
    }
    ApplyReportFont(layout, app_.settings());
    ApplyReportDateFormat(layout, app_.settings());
    writer_ =
        std::make_unique<report::ReportWriter>(std::move(layout), report::Printing().PageSize());
    writer_->SetDateTime(reportDay_, reportClock_);
    if (which_ == FixedReport::Master) {
        writer_->Print(report::BandKind::GroupHeader);
    }
}

void PasswordReport::PrintRecord() {
    const report::Band& detail = *writer_->Layout().FindBand(report::BandKind::Detail);
    report::BandValues values;
    QString password;
    for (const report::Control& control : detail.controls) {
        if (control.name.isEmpty()) {
            continue;
        }
        if (!IsPasswordField(control.name)) {
            values.Set(control.name,
                       QString::fromStdString(record_->Clipped(control.name.toStdString())));
            continue;
        }
        PasswordFields fields;
        const std::string stored = record_->Text("P_:Password");
        const std::string confirm = record_->Text("P_:ConfirmPassword");
        std::copy_n(stored.begin(), std::min(stored.size(), fields.password.size()),
                    fields.password.begin());
        std::copy_n(confirm.begin(), std::min(confirm.size(), fields.confirmPassword.size()),
                    fields.confirmPassword.begin());
        const CipherOutcome outcome = DecryptPassword(app_.CipherKey(), app_.settings().encType,
                                                      fields.password, fields.confirmPassword);
        if (outcome.Succeeded()) {
            std::string plain(fields.password.begin(), fields.password.end());
            password = QString::fromStdString(plain).trimmed();
            std::fill(plain.begin(), plain.end(), '\0');
        } else if (!decipherFailureTold_) {
            // The password is left out of the page rather than printed as cipher text.
            decipherFailureTold_ = true;
            Messages().Show(QStringLiteral("Error"), QString::fromStdString(outcome.message),
                            MessageIcon::Exclamation, MessageButtons::Ok);
        }
        fields.password.fill(0);
        fields.confirmPassword.fill(0);
        values.Set(control.name, password);
    }
    writer_->Print(detail, values);
    Wipe(password);
    values.Clear();
}

void PasswordReport::Cancel() {
    if (Messages().Show(strings_.cancelAreYouSureTitle, strings_.cancelAreYouSureText,
                        MessageIcon::Exclamation, MessageButtons::YesNo,
                        MessageButton::No) != MessageButton::Yes) {
        return;
    }
    perCycle_ = 1;
    int response = 2;
    if (preview_ && writer_ && writer_->Opened()) {
        const MessageButton partial = Messages().Show(
            strings_.cancelPrvwPartialTitle, strings_.cancelPrvwPartialText,
            MessageIcon::Exclamation, MessageButtons::YesNoIgnore, MessageButton::No);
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

void PasswordReport::EndWalk(int response) {
    response_ = response;
    if (progress_ != nullptr) {
        progress_->Finish();
    }
    // The closing questions and the preview come after the progress window has gone.
    QMetaObject::invokeMethod(
        this, [this] { Closing(); }, Qt::QueuedConnection);
}

void PasswordReport::Closing() {
    if (writer_ && which_ == FixedReport::Master && response_ == 1 && !partial_) {
        writer_->Print(report::BandKind::GroupFooter);
    }
    const bool opened = writer_ && writer_->Opened();
    if (preview_) {
        if (!opened || (response_ != 1 && !partial_)) {
            if (!opened) {
                Messages().Show(strings_.nothingToPrvwTitle, strings_.nothingToPrvwText,
                                MessageIcon::Information, MessageButtons::Ok);
            }
            response_ = 2;
            Leave();
            return;
        }
        auto pages = std::make_shared<const report::ReportPages>(writer_->TakePages());
        writer_.reset();
        report::Previews().Preview(pages, report::PreviewRequest{FixedReportTitle(which_)},
                                   [this, pages](report::PreviewResult result) {
                                       response_ = 2;
                                       if (result == report::PreviewResult::Print) {
                                           response_ = 1;
                                           PrintPages(*pages);
                                       }
                                       Leave();
                                   });
        return;
    }
    if (!opened) {
        Messages().Show(strings_.nothingToPrntTitle, strings_.nothingToPrntText,
                        MessageIcon::Information, MessageButtons::Ok);
        response_ = 2;
    } else if (response_ == 1) {
        PrintPages(writer_->TakePages());
    }
    Leave();
}

void PasswordReport::PrintPages(const report::ReportPages& pages) {
    QString error;
    if (!report::Printing().Print(pages, printer_.copies, printer_.collate,
                                  FixedReportTitle(which_), &error)) {
        Messages().Show(QStringLiteral("Print Error"), error, MessageIcon::Stop,
                        MessageButtons::Ok);
        response_ = 2;
    }
}

void PasswordReport::Leave() {
    writer_.reset();
    reader_.reset();
    record_.reset();
    for (FileManager* file : openedFiles_) {
        file->Close();
    }
    openedFiles_.clear();
    if (response_ == 0) {
        response_ = 2;
    }
    emit Finished(response_);
    deleteLater();
}

void PrintMasterReport(Application& app) {
    PasswordReport::Start(app, FixedReport::Master);
}
void PrintPasswordsByName(Application& app) {
    PasswordReport::Start(app, FixedReport::ByName);
}
void PrintPasswordsByURL(Application& app) {
    PasswordReport::Start(app, FixedReport::ByUrl);
}
void PrintPasswordsByService(Application& app) {
    PasswordReport::Start(app, FixedReport::ByService);
}
void PrintPasswordsByDateChanged(Application& app) {
    PasswordReport::Start(app, FixedReport::ByDateChanged);
}

}  // namespace ql
