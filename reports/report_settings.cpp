/*
 * Applies the report settings to every control of a report layout. ApplyReportFont builds a
 * ReportFont from four settings and merges it into each control's own font, or the layout's font
 * when the control has none. ReportDatePicture turns DateFormat into a checked date picture, and
 * ApplyReportDateFormat writes that picture into each date field.
 */
#include "reports/report_settings.h"

#include "core/options/report_font.h"
#include "platform/runtime/picture.h"

namespace ql {

void ApplyReportFont(report::ReportLayout& layout, const Settings& settings) {
    const ReportFont font{settings.fontType, settings.fontSize, settings.fontColour,
                          settings.fontStyle};
    // A blank typeface turns the whole font setting off, even when size, colour or style are set.
    if (QString::fromStdString(font.type).trimmed().isEmpty()) {
        return;
    }
    const QColor colour = ReportFontColor(font);
    // Copied before the walk so that every control without a font of its own starts from the same
    // base.
    const QFont base = layout.font;
    report::ForEachControl(layout, [&](report::Control& control) {
        if (control.keepFont) {
            return;
        }
        control.font = ReportQFont(font, control.font.value_or(base));
        if (control.font->pointSizeF() > kLargestReportFontSize) {
            control.font->setPointSizeF(kLargestReportFontSize);
        }
        if (colour.isValid()) {
            control.colour = colour;
        }
    });
}

std::optional<std::string> ReportDatePicture(const Settings& settings) {
    std::string token = QString::fromStdString(settings.dateFormat).trimmed().toStdString();
    if (token.empty()) {
        return std::nullopt;
    }
    // A picture given without its sign gets one, so "d17" is checked and stored as "@d17".
    if (token.front() != '@') {
        token.insert(token.begin(), '@');
    }
    // Anything that is not a valid date picture returns nothing, and the layout then keeps its own
    // pictures.
    if (PictureKindLetter(token) != 'd' || !IsValidPicture(token)) {
        return std::nullopt;
    }
    return token;
}

void ApplyReportDateFormat(report::ReportLayout& layout, const Settings& settings) {
    const std::optional<std::string> picture = ReportDatePicture(settings);
    if (!picture) {
        return;
    }
    const std::string& token = *picture;
    report::ForEachControl(layout, [&](report::Control& control) {
        if (control.kind != report::ControlKind::Field ||
            PictureKindLetter(control.picture) != 'd') {
            return;
        }
        // A trailing b or B marks blank when zero. With token "@d17", a picture "@d6B" becomes
        // "@d17b", so the letter is always written lower case.
        const bool blankWhenZero = !control.picture.empty() &&
                                   (control.picture.back() == 'b' || control.picture.back() == 'B');
        control.picture = token + (blankWhenZero ? "b" : "");
    });
}

}  // namespace ql
