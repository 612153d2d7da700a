/*
 * Runs the user-designed report on ReportRun. Prepare opens the design window, keeps the finished
 * design in the global ini file, checks that one record fits a page and asks about preview; any
 * other way out ends the run. The overrides give the run its order, a reader that filters by the
 * design's conditions and, for the Password order, sorts by deciphered password, the arranged
 * layout, per-record totals and repeat suppression, and the closing total band.
 */
#include "reports/custom_report.h"

#include <algorithm>

#include "passwords/application.h"
#include "platform/runtime/ini_file_manager.h"
#include "platform/runtime/message_service.h"
#include "platform/storage/data_file.h"
#include "reports/custom_report_window.h"
#include "reports/report_settings.h"

namespace ql {
namespace {

// Sort-key part: the field's clipped value in upper case, so keys compare without regard to case.
QString Upper(const Record& record, const char* field) {
    return QString::fromStdString(record.Clipped(field)).toUpper();
}

// Passes on only the records that meet all of the design's conditions.
class ConditionReader final : public PasswordReader {
  public:
    ConditionReader(std::unique_ptr<PasswordReader> reader,
                    std::vector<CustomReportCondition> conditions)
        : reader_(std::move(reader)), conditions_(std::move(conditions)) {}
    bool Open(const std::string& order, const std::string& user) override {
        return reader_->Open(order, user);
    }
    int64_t Count() override { return reader_->Count(); }
    // Skips records that fail a condition; any other step, such as the end or an error, passes on
    // at once, so the filter ends with its source.
    Step Next(Record& record) override {
        for (;;) {
            const Step step = reader_->Next(record);
            if (step != Step::Record || Meets(record)) {
                return step;
            }
        }
    }
    const StorageError& Error() const override { return reader_->Error(); }

  private:
    bool Meets(const Record& record) const {
        return std::ranges::all_of(conditions_, [&](const CustomReportCondition& condition) {
            return MeetsCondition(
                condition, QString::fromStdString(record.Clipped(condition.field.toStdString())));
        });
    }

    std::unique_ptr<PasswordReader> reader_;
    std::vector<CustomReportCondition> conditions_;
};

}  // namespace

CustomReport* CustomReport::Start(Application& app, PasswordReportSetup setup) {
    auto* run = new CustomReport(app, std::move(setup));
    run->Launch();
    return run;
}

CustomReport::CustomReport(Application& app, PasswordReportSetup setup)
    : ReportRun(app, std::move(setup)) {}

CustomReport::~CustomReport() {
    // Overwrites each kept value with zero characters before the map is freed.
    for (auto& [name, value] : previous_) {
        value.fill(QChar(0));
    }
}

QString CustomReport::Title() const {
    return QStringLiteral("Custom Report");
}

void CustomReport::Prepare() {
    const QString positions = GlobalIniManager().FileName();
    auto* window = new CustomReportWindow(LoadCustomReportDesign(positions), DatePicture());
    // Runs once the design window has closed; any response other than kRequestCompleted leaves the
    // run with nothing printed.
    const bool started = window->Start([this, window, positions](int response) {
        if (response != WindowManager::kRequestCompleted) {
            Leave();
            return;
        }
        design_ = window->Design();
        // An empty ini file name skips keeping the design; a failed save only warns and the run
        // goes on.
        if (!positions.isEmpty() && !SaveCustomReportDesign(design_, positions)) {
            Messages().Show(QStringLiteral("Custom Report"),
                            QStringLiteral("The design could not be kept in ") + positions + '.',
                            MessageIcon::Exclamation, MessageButtons::Ok);
        }
        // A design whose single record cannot fit on a page stops the run here instead of
        // printing.
        if (!FitsOnAPage()) {
            Messages().Show(QStringLiteral("Custom Report"), kDoesNotFit, MessageIcon::Exclamation,
                            MessageButtons::Ok);
            Leave();
            return;
        }
        AskPreview();
    });
    // The window did not open, so the run is left here.
    if (!started) {
        Leave();
    }
}

std::string CustomReport::DatePicture() {
    // Dates are typed as the report prints them: in the chosen report date format.
    return ReportDatePicture(app().settings()).value_or("@d2");
}

bool CustomReport::FitsOnAPage() {
    // A record whose every chosen value takes a single line, the least any record takes.
    const std::unique_ptr<report::ReportWriter> writer = MakeWriter();
    const report::Band& detail = *writer->Layout().FindBand(report::BandKind::Detail);
    report::BandValues values;
    for (const report::Control& control : detail.controls) {
        // Each control gets "1", a single short line.
        values.Set(control.name, QStringLiteral("1"));
    }
    return writer->FitsOnAPage(detail, values);
}

bool CustomReport::SortsByPassword() const {
    return design_.order.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

std::string CustomReport::Order() const {
    // An unknown order name or the Password order gives an empty order; the password order is
    // applied by MakeReader instead.
    const CustomReportOrder* order = CustomReportOrderNamed(design_.order);
    return order != nullptr && !SortsByPassword() ? order->expression : std::string();
}

std::unique_ptr<PasswordReader> CustomReport::MakeReader(DataFile& file) {
    std::unique_ptr<PasswordReader> reader = ReportRun::MakeReader(file);
    // Conditions wrap the base reader first, so the sorter below only sees matching records.
    if (!design_.conditions.empty()) {
        reader = std::make_unique<ConditionReader>(std::move(reader), design_.conditions);
    }
    if (!SortsByPassword()) {
        return reader;
    }
    // The file holds passwords enciphered: sorted there, they would come in no order the
    // user can see. The printed rows sort by the deciphered password, then name and service.
    return std::make_unique<SortingPasswordReader>(
        file.schema(), std::move(reader), [this](const Record& record) {
            // A password that cannot be deciphered sorts as an empty one; the local copy is zeroed
            // once the key is built.
            QString password = DecipheredPassword(record).value_or(QString()).toUpper();
            QStringList key{password, Upper(record, "P_:Name"), Upper(record, "P_:Service")};
            password.fill(QChar(0));
            return key;
        });
}

report::ReportLayout CustomReport::Layout() {
    return ArrangeCustomReport(design_);
}

void CustomReport::TakeValues(report::BandValues& values, report::ReportWriter& writer) {
    for (const CustomReportField* field : TotalledFields(design_)) {
        // Each totalled field adds its printed value read as a number: " 30" adds 30, text that is
        // no number adds 0.
        totals_[field->name] += values.Get(field->name).trimmed().toDouble();
    }
    if (!design_.options.suppress) {
        return;
    }
    // Suppression works on a copy, which replaces values only when the record does not start a
    // page.
    report::BandValues suppressed = values;
    for (int control : design_.controls) {
        const CustomReportField* field = CustomReportFieldOf(control);
        if (field == nullptr || field->picture.empty()) {
            continue;  // a check box shows its state on every line
        }
        QString value = values.Get(field->name);
        QString& previous = previous_[field->name];
        // previous_ takes every record's value, a page's first too, so the next record compares
        // with the one printed last.
        const bool repeats = value == previous;
        previous.fill(QChar(0));
        previous = value;
        if (repeats) {
            // A repeat prints blank: two records in a row with Service "Mail" show it only on the
            // first line.
            suppressed.Set(field->name, QString());
        }
        value.fill(QChar(0));
    }
    // The first record of a page shows its values: the one above it is on another page.
    if (!writer.StartsAPage(*writer.Layout().FindBand(report::BandKind::Detail), suppressed)) {
        values = suppressed;
    }
}

void CustomReport::WalkCompleted(report::ReportWriter& writer) {
    // ArrangeCustomReport adds a "total" band only when a chosen field is totalled; without it
    // nothing more prints.
    if (writer.Layout().FindBand(QStringLiteral("total")) == nullptr) {
        return;
    }
    report::BandValues values;
    for (const auto& [name, total] : totals_) {
        // Totals print with no decimals: 12.0 becomes "12".
        values.Set(name, QString::number(total, 'f', 0));
    }
    writer.Print(QStringLiteral("total"), values);
}

void PrintCustomReport(Application& app) {
    CustomReport::Start(app);
}

}  // namespace ql
