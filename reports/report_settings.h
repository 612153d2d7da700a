#pragma once

#include <optional>
#include <string>

#include "core/options/report_font.h"
#include "core/settings/settings_store.h"
#include "platform/report/report_layout.h"

namespace ql {

// ApplyReportFont over a whole layout: when a report font is chosen in the settings (FontType
// not blank), every control but those marked keepFont takes each part of it that is not
// blank (typeface, size up to kLargestReportFontSize, style, colour).
void ApplyReportFont(report::ReportLayout& layout, const Settings& settings);

// The date picture the settings choose for reports (DateFormat, such as "d17", taken as
// "@d17"); nothing when it is blank or not a date picture.
std::optional<std::string> ReportDatePicture(const Settings& settings);

// The date format of the settings (DateFormat, a date picture such as "d17") replaces the
// picture of every date field of the layout; "blank when zero" is kept. A blank or unknown
// format leaves the layout's own pictures.
void ApplyReportDateFormat(report::ReportLayout& layout, const Settings& settings);

}  // namespace ql
