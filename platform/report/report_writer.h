#pragma once

#include <QHash>
#include <QString>
#include <map>

#include "platform/report/band_layout.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_pages.h"

namespace ql::report {

// The values a band prints, by field name (found without regard to case). Numbers, day
// numbers and clock values are given as their text ("42", "80000") and shown through the
// control's picture.
class BandValues {
  public:
    void Set(const QString& name, const QString& value) { values_.insert(name.toUpper(), value); }
    QString Get(const QString& name) const { return values_.value(name.toUpper()); }
    bool Has(const QString& name) const { return values_.contains(name.toUpper()); }
    void Clear() { values_.clear(); }

  private:
    QHash<QString, QString> values_;
};

// Writes bands onto pages.
//
// The first band printed opens page 1. Each page starts with the page header at its place;
// flowing bands (detail, group, total) go down the report area one below the other; a band
// that no longer fits ends the page (page footer, numbered) and goes on the next one. A band
// is as tall as what it holds: memos and wrapping fields grow to their lines, whatever lies
// below them in the band moves down with them, stretching vertical lines and boxes reach the
// grown bottom, and a band taller than a whole page continues on the next, cut between lines
// of text (what is left of it without any text makes no page). A page that holds only empty
// bands is not left for the next band. Nothing flows below the page footer's top; a footer
// grown by a large font rises so as to end on the sheet.
class ReportWriter {
  public:
    explicit ReportWriter(ReportLayout layout, QSize pageSize = ReportPages::kLetter);

    // The layout may still be changed (fonts, hidden controls, places) before the first band.
    ReportLayout& Layout() { return layout_; }
    const ReportLayout& Layout() const { return layout_; }

    // The report date (day number) and time (clock value) that Date and Time controls show.
    void SetDateTime(long day, long clock);
    // Values for the fields of page headers and footers.
    void SetPageValues(const BandValues& values) { pageValues_ = values; }

    // Prints the flowing band of that name (or the first of that kind).
    void Print(const QString& bandName, const BandValues& values = {});
    void Print(BandKind kind, const BandValues& values = {});
    void Print(const Band& band, const BandValues& values);

    // Ends the current page; the next band starts a new one.
    void EndPage();
    // Ends the last page.
    void Close() { EndPage(); }

    bool Opened() const { return pages_.Count() > 0; }
    int PageCount() const { return pages_.Count(); }
    // The running sum of a field over the detail bands printed.
    double Sum(const QString& name) const;

    const ReportPages& Pages() const { return pages_; }
    ReportPages TakePages();

    // Whether printing the band with these values now starts a new page: no page is open yet
    // or it does not fit below the bands printed on this one.
    bool StartsAPage(const Band& band, const BandValues& values);

    // Whether a page holds the page header, the page footer and, between them, the band with
    // these values: a report whose fields cannot stand on one page at its font says so before
    // it prints.
    bool FitsOnAPage(const Band& band, const BandValues& values);

    // A band laid out on its own (LayOutBand) with these values. Public for callers that
    // measure bands before they print them.
    using Rendered = RenderedBand;
    Rendered Render(const Band& band, const BandValues& values);

  private:
    void StartPage();
    // Where the first flowing band of a page goes and where its footer starts.
    std::pair<int, int> FlowLimits();
    void Place(const Rendered& band, int x, int y);
    int FlowBottom() const;
    // The height of the tallest line a detail band can print.
    int TallestLine() const;
    QString ValueText(const Control& control, const BandValues& values) const;
    void AddSums(const BandValues& values);

    ReportLayout layout_;
    ReportPages pages_;
    BandFonts fonts_;
    BandValues pageValues_;
    std::map<QString, double> sums_;  // upper-case field name -> sum
    long day_ = 0;
    long clock_ = 0;
    bool pageOpen_ = false;
    int cursor_ = 0;       // where the next flowing band goes
    bool flowed_ = false;  // whether a flowing band drew on this page
    int footerTop_ = 0;    // where this page's footer goes
};

}  // namespace ql::report
