#pragma once

#include <QString>

#include "reports/report_run.h"

namespace ql {

// The fixed password reports.
enum class FixedReport { Master, ByName, ByUrl, ByService, ByDateChanged };

// One run of a fixed password report: the user's records in the order of the report's key,
// in the report's own layout. The master report logs the user in before the preview question
// (its title names him) and prints its group bands around the records.
class PasswordReport : public ReportRun {
    Q_OBJECT

  public:
    static PasswordReport* Start(Application& app, FixedReport which,
                                 PasswordReportSetup setup = {});

    FixedReport Which() const { return which_; }

  protected:
    QString Title() const override;
    void Prepare() override;
    std::string Order() const override;
    report::ReportLayout Layout() override;
    void ReportOpened(report::ReportWriter& writer) override;
    void WalkCompleted(report::ReportWriter& writer) override;

  private:
    PasswordReport(Application& app, FixedReport which, PasswordReportSetup setup);

    FixedReport which_;
};

// The report's title as the preview window shows it.
QString FixedReportTitle(FixedReport which);

// The report's layout (fixed_report_layouts.h); the master report's title names `user`.
report::ReportLayout FixedReportLayout(FixedReport which, const QString& user);

// The five report procedures of the Print menu.
void PrintMasterReport(Application& app);
void PrintPasswordsByName(Application& app);
void PrintPasswordsByURL(Application& app);
void PrintPasswordsByService(Application& app);
void PrintPasswordsByDateChanged(Application& app);

}  // namespace ql
