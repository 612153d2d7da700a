#pragma once

#include <QString>
#include <map>

#include "reports/custom_report_design.h"
#include "reports/report_run.h"

namespace ql {

// What the user-designed report says, instead of printing, when one record of its design does
// not fit on a page with the page header and footer at the report font.
inline const QString kDoesNotFit = QStringLiteral(
    "The chosen fields do not fit on a page at the report font's size. Choose fewer fields "
    "for the report, or a smaller report font in Options.");

// One run of the user-designed report: the design window first (starting from the last
// design, which is kept again once the user finishes it; Cancel ends the run with nothing
// opened), then the run of the fixed reports over the user's records in the design's order
// and layout (custom_report_design.h), with the design's total band once at the end.
class CustomReport : public ReportRun {
    Q_OBJECT

  public:
    static CustomReport* Start(Application& app, PasswordReportSetup setup = {});

    const CustomReportDesign& Design() const { return design_; }

  protected:
    QString Title() const override;
    void Prepare() override;
    std::string Order() const override;
    std::unique_ptr<PasswordReader> MakeReader(DataFile& file) override;
    report::ReportLayout Layout() override;
    void TakeValues(report::BandValues& values, report::ReportWriter& writer) override;
    void WalkCompleted(report::ReportWriter& writer) override;

  private:
    CustomReport(Application& app, PasswordReportSetup setup);
    ~CustomReport() override;
    bool SortsByPassword() const;
    // The picture condition dates are typed in.
    std::string DatePicture();
    // Whether a page holds the header, the footer and one record of the design at the report
    // font.
    bool FitsOnAPage();

    CustomReportDesign design_;
    std::map<QString, double> totals_;     // by field name
    std::map<QString, QString> previous_;  // the values of the record printed last
};

// The procedure of File > Print > Custom Report.
void PrintCustomReport(Application& app);

}  // namespace ql
