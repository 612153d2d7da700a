/*
 * Ties each FixedReport to its title, its layout, its key order and the band hooks that ReportRun
 * calls. Start creates a run on the heap and launches it; the run deletes itself when it leaves,
 * so the caller owns nothing. The master report differs in two ways: it logs the user in during
 * Prepare, and it prints its group header and footer around the records.
 */
#include "reports/password_report.h"

#include "reports/fixed_report_layouts.h"

namespace ql {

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
            // ByDateChanged, and any value outside the enum, fall through to the last title.
            break;
    }
    return QStringLiteral("Passwords by Last Date Changed");
}

report::ReportLayout FixedReportLayout(FixedReport which, const QString& user) {
    switch (which) {
        case FixedReport::Master: {
            report::ReportLayout layout = MasterReportLayout();
            // The control named "title" in MasterReportLayout gets the user's name after "for ".
            layout.FindControl(QStringLiteral("title"))->text =
                QStringLiteral("Master Password Report for ") + user;
            return layout;
        }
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

PasswordReport* PasswordReport::Start(Application& app, FixedReport which,
                                      PasswordReportSetup setup) {
    // Launch only queues Begin, so nothing is asked before Start returns. The returned pointer is
    // not the caller's to delete, because Leave deletes the run later.
    auto* run = new PasswordReport(app, which, std::move(setup));
    run->Launch();
    return run;
}

PasswordReport::PasswordReport(Application& app, FixedReport which, PasswordReportSetup setup)
    : ReportRun(app, std::move(setup)), which_(which) {}

QString PasswordReport::Title() const {
    return FixedReportTitle(which_);
}

void PasswordReport::Prepare() {
    // The other reports go straight to the preview question, and AskPreview opens the files and
    // logs the user in after it.
    if (which_ != FixedReport::Master) {
        AskPreview();
        return;
    }
    // The master report names the user in its title, so he logs in before anything else.
    if (!OpenFiles()) {
        Leave();
        return;
    }
    LogIn([this] {
        // LogIn leaves session() empty when the user cancels or the session has no name, and
        // Closing then ends the run.
        if (!session()) {
            Closing();
            return;
        }
        AskPreview();
    });
}

std::string PasswordReport::Order() const {
    switch (which_) {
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
    // The master report and the by-service report share the service key.
    return "P_:KEYSERVICE";
}

report::ReportLayout PasswordReport::Layout() {
    // Called only once a walk opens the report, after StartWalk has checked that a session exists.
    return FixedReportLayout(which_, QString::fromStdString(session()->Name()));
}

void PasswordReport::ReportOpened(report::ReportWriter& writer) {
    if (which_ == FixedReport::Master) {
        // Printed once, before the first detail band. WalkCompleted prints the footer only when
        // the walk reads to its end, not when the run is canceled.
        writer.Print(report::BandKind::GroupHeader);
    }
}

void PasswordReport::WalkCompleted(report::ReportWriter& writer) {
    if (which_ == FixedReport::Master) {
        writer.Print(report::BandKind::GroupFooter);
    }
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
