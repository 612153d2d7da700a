#pragma once

// The user-designed report: what a design holds, where it is kept, and how it is laid out.
//
// A design is made in the design window (custom_report_window.h) each time the report runs,
// starting from the last one:
//
//   - fields: which of the seventeen report fields appear, and in which order (left to
//     right, then on the following lines);
//   - order: one of the seven sort orders of CustomReportOrders(), or none for the file's
//     own order. Every order is walked over the logged-in user's records only. The
//     "Password" order sorts the printed rows by the deciphered password (then name and
//     service), never by the stored cipher text;
//   - options:
//       head      the fields' captions in the page header, above their columns;
//       foot      the report date at the left of the page footer;
//       page      the page number at the right of the page footer;
//       total     a total band once at the end: the sums of the chosen fields that are
//                 numbers ("Expiry Interval", "Level", "Monitor" (monitored records),
//                 "Seconds To Wait", "Do Not Repeat for # of Seconds"); without such a field
//                 there is no total band;
//       suppress  a value that repeats the one printed above it in its column is left blank
//                 (totals still count it); the first record of each page shows its values.
//   - conditions: the report prints only the user's records that meet all of them. Each is
//     a field (any report field but "Password", kept enciphered), a comparison suited to
//     its kind ("contains" or "is" for text, without regard to case; "at least" or "at
//     most" for numbers; "before" or "after" for dates and times, which a blank date or
//     time meets neither) and a value, kept as stored: a date as its day number, a time as
//     its clock value. Values are compared as such, never as SQL.
//
// A design one record of which cannot fit on a page between the page header and footer at
// the report font (each chosen value on a single line) is refused before anything is asked or
// printed, with kDoesNotFit (custom_report.h).
//
// Arrangement (ArrangeCustomReport): the designed layout holds all seventeen controls,
// 1775 wide, at the grid x = 50, 1925, 3800, 5675 of the 7500-wide detail band. The chosen
// controls take those places in the chosen order, four to a line, each line 167 below the
// one before; the others are hidden. Text fields print whole, wrapping onto further lines,
// and every control grows its band when it holds more than its line (a large report font).
// With captions on, each caption stands above its control's place in the page header, below
// the title, wrapping when it is long. The report is as wide as its widest line of columns
// plus the margin of 50; when that differs from the designed 7500, the title spans the new
// width (centred over the columns) and the page number keeps its distance from the right edge.
//
// Storage: the last design is kept in the window-position file under the section
// "CustomReport": "Fields" (the field names, comma-separated, in their order), "Order" (the
// order's name, blank for the file's order), and "Head", "Foot", "Page", "Total",
// "Suppress" (1 or 0), "Conditions" (their number) and "Condition1", "Condition2", ...
// ("P_:Level,at least,3": field name, comparison, value). Unknown names are passed over; a missing
// design is the fixed reports' columns (Service, URL, Name, Password) by service, with captions and
// page numbers.

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "platform/report/report_layout.h"

namespace ql {

// One of the fields the report can show.
struct CustomReportField {
    int control;          // its control in the designed layout, 4..20
    QString caption;      // "Service"
    QString name;         // "P_:Service"
    bool total;           // a number that may be totalled
    std::string picture;  // how the layout shows it; empty for the "Monitor" check box
};

// The seventeen fields in control order.
const std::vector<CustomReportField>& CustomReportFields();
// The field of a control number or of a field name (without regard to case); nullptr when
// there is none.
const CustomReportField* CustomReportFieldOf(int control);
const CustomReportField* CustomReportFieldNamed(const QString& name);

struct CustomReportOrder {
    QString name;            // "Service"
    std::string expression;  // "UPPER(P_:User),UPPER(P_:Service),UPPER(P_:Name)"
};

// The seven orders the user may choose from, in the order they are offered.
const std::vector<CustomReportOrder>& CustomReportOrders();
// The order of that name; nullptr for blank (the file's order) or an unknown name.
const CustomReportOrder* CustomReportOrderNamed(const QString& name);

struct CustomReportOptions {
    bool head = true;
    bool foot = false;
    bool page = true;
    bool total = false;
    bool suppress = false;
    friend bool operator==(const CustomReportOptions&, const CustomReportOptions&) = default;
};

// What a condition compares a field's value by.
enum class CustomReportValueKind { Text, Number, Date, Time };

CustomReportValueKind ValueKindOf(const CustomReportField& field);
// The fields conditions may be set on, in control order.
std::vector<const CustomReportField*> ConditionFields();
// The comparisons offered for a field, in the order they are offered.
QStringList ComparisonsFor(const CustomReportField& field);

struct CustomReportCondition {
    QString field;       // "P_:Level"
    QString comparison;  // "at least"
    QString value;       // as stored: "3", a day number, a clock value or a text
    friend bool operator==(const CustomReportCondition&, const CustomReportCondition&) = default;
};

// Whether a stored value (as the record gives it as text) meets the condition; a condition
// on an unknown field or with an unknown comparison is met by nothing.
bool MeetsCondition(const CustomReportCondition& condition, const QString& stored);

struct CustomReportDesign {
    std::vector<int> controls;  // the chosen fields' controls, in their order
    QString order;              // an order's name; blank: the file's own order
    CustomReportOptions options;
    std::vector<CustomReportCondition> conditions;  // all must be met
    friend bool operator==(const CustomReportDesign&, const CustomReportDesign&) = default;
};

// The section of the window-position file that keeps the last design.
inline constexpr const char* kCustomReportSection = "CustomReport";

CustomReportDesign LoadCustomReportDesign(const QString& iniFile);
bool SaveCustomReportDesign(const CustomReportDesign& design, const QString& iniFile);

// The designed layout: all seventeen controls in their places, nothing arranged yet.
report::ReportLayout CustomReportBaseLayout();

// The chosen fields that the total band sums.
std::vector<const CustomReportField*> TotalledFields(const CustomReportDesign& design);

// The designed layout arranged for a design (above). It holds a total band named "total"
// when the design asks for totals of at least one chosen number field; that band shows the
// values under the totalled fields' names.
report::ReportLayout ArrangeCustomReport(const CustomReportDesign& design);

}  // namespace ql
