#pragma once

#include "platform/report/report_writer.h"
#include "support/pdf_text.h"

namespace ql::testing {

// Pages of a report that say which page they are: "Sheet1", "Sheet2", ... each at 1500 mils
// right of the report area's left edge (1000), at its top (1000).
inline report::ReportPages Sheets(int count) {
    using namespace report;
    ReportLayout layout;
    layout.area = {1000, 1000, 6000, 8000};
    layout.font = MakeFont(QStringLiteral("Arial"), 10);
    Band detail{BandKind::Detail, QStringLiteral("detail"), {0, 0, 6000, 300}, {}};
    Control name;
    name.kind = ControlKind::Field;
    name.name = QStringLiteral("NAME");
    name.rect = {1500, 0, 3000, 170};
    detail.controls.push_back(name);
    layout.bands.push_back(detail);
    ReportWriter writer(layout);
    for (int i = 1; i <= count; ++i) {
        BandValues values;
        values.Set(QStringLiteral("NAME"), QStringLiteral("Sheet%1").arg(i));
        writer.Print(QStringLiteral("detail"), values);
        writer.EndPage();
    }
    return writer.TakePages();
}

// The sheets a printed PDF shows, one text per page ("Sheet1", ...).
inline QStringList PrintedSheets(const QString& path) {
    QStringList sheets;
    for (const QString& page : PdfPageTexts(path)) {
        sheets << page.trimmed();
    }
    return sheets;
}

}  // namespace ql::testing
