#pragma once

#include <QColor>
#include <QFont>
#include <string>

namespace ql {

// The largest size the report font prints at: a larger one leaves a page too little room
// below its header for the records. The font chooser offers no larger size.
inline constexpr int kLargestReportFontSize = 36;

// The report font as the settings keep it, each part as text and blank when not chosen:
// FontType the typeface, FontSize in points, FontColour a colour value (window_color.h),
// FontStyle the weight (100..900) plus 4096 italic, 8192 underline and 16384 strikeout.
struct ReportFont {
    std::string type;
    std::string size;
    std::string colour;
    std::string style;
    friend bool operator==(const ReportFont&, const ReportFont&) = default;
};

// `base` with every part of the report font that is not blank (or not a valid number), its
// size no larger than kLargestReportFontSize.
QFont ReportQFont(const ReportFont& font, QFont base);
// The report font's colour; invalid when FontColour is blank or names no colour.
QColor ReportFontColor(const ReportFont& font);
// The report font of a chosen font and colour (an invalid colour leaves FontColour blank).
ReportFont ReportFontOf(const QFont& font, const QColor& colour);

}  // namespace ql
