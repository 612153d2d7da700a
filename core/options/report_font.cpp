/*
 * Converts the report font between the text the settings keep and a QFont plus a QColor.
 * ReportQFont and ReportFontColor read the four text parts, each number parsed as whole decimal
 * text, and ReportFontOf packs a chosen font back into them. The style number holds the weight in
 * its low twelve bits and the three flags above them.
 */
#include "core/options/report_font.h"

#include <algorithm>

#include <charconv>
#include <optional>

#include "platform/ui/window_color.h"

namespace ql {
namespace {

constexpr int kItalic = 0x1000;
constexpr int kUnderline = 0x2000;
constexpr int kStrikeout = 0x4000;
constexpr int kWeightMask = 0x0FFF;

// The whole text must be a decimal int: empty text, trailing characters such as "12pt" or a value
// beyond int give nullopt, and the caller then leaves that part of the font alone.
std::optional<int> NumberOf(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || last != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

QFont ReportQFont(const ReportFont& font, QFont base) {
    if (!font.type.empty()) {
        base.setFamily(QString::fromStdString(font.type));
    }
    // A size of zero or less is ignored; "48" prints at 36.
    if (const auto size = NumberOf(font.size); size && *size > 0) {
        base.setPointSize(std::min<int>(*size, kLargestReportFontSize));
    }
    // A negative style is ignored entirely. Style "4796" is 4096 + 700: the mask leaves weight
    // 700, and the italic flag is set.
    if (const auto style = NumberOf(font.style); style && *style >= 0) {
        const int weight = *style & kWeightMask;
        // A weight of 0, as from style "4096", keeps base's weight but still applies the flags.
        if (weight >= 1 && weight <= 1000) {
            base.setWeight(QFont::Weight(weight));
        }
        base.setItalic((*style & kItalic) != 0);
        base.setUnderline((*style & kUnderline) != 0);
        base.setStrikeOut((*style & kStrikeout) != 0);
    }
    return base;
}

QColor ReportFontColor(const ReportFont& font) {
    const auto value = NumberOf(font.colour);
    return value ? ColorFromValue(*value) : QColor();
}

ReportFont ReportFontOf(const QFont& font, const QColor& colour) {
    // A weight of at most 1000 stays below 4096, so the flags OR'd in above it never mix with it.
    int style = int(font.weight());
    style |= font.italic() ? kItalic : 0;
    style |= font.underline() ? kUnderline : 0;
    style |= font.strikeOut() ? kStrikeout : 0;
    ReportFont result;
    result.type = font.family().toStdString();
    // pointSize() is not positive for a font sized in pixels, which leaves FontSize blank.
    result.size = font.pointSize() > 0 ? std::to_string(font.pointSize()) : std::string();
    result.colour = colour.isValid() ? std::to_string(ValueFromColor(colour)) : std::string();
    result.style = std::to_string(style);
    return result;
}

}  // namespace ql
