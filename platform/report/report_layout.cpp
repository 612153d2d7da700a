/*
 * Looks up a layout's bands and controls, and turns layout fonts into the fonts that pages are
 * measured and drawn with. Lookups by name ignore case and return the first match in vector order,
 * or nullptr. TextWidth and LineHeight measure through DeviceFont, which maps the family through
 * MappedFamily and sets one pixel per mil, so the results come out in mils directly.
 * ReplaceForWidth only moves a control's x; its width and height stay as they are.
 */
#include "platform/report/report_layout.h"

#include <QFontMetricsF>
#include <cmath>

namespace ql::report {
namespace {

// Serves both the const and the non-const FindBand, since Bands may be a const vector. The cast
// gives nullptr the same pointer type as &band, so both returns deduce one type and constness is
// kept.
template <typename Bands>
auto* BandNamed(Bands& bands, const QString& name) {
    for (auto& band : bands) {
        if (band.name.compare(name, Qt::CaseInsensitive) == 0) {
            return &band;
        }
    }
    return static_cast<decltype(&bands.front())>(nullptr);
}

// Returns the first band of the kind in vector order, or nullptr; later bands of the same kind are
// never returned.
template <typename Bands>
auto* BandOfKind(Bands& bands, BandKind kind) {
    for (auto& band : bands) {
        if (band.kind == kind) {
            return &band;
        }
    }
    return static_cast<decltype(&bands.front())>(nullptr);
}

}  // namespace

Control* Band::Find(const QString& controlName) {
    for (Control& control : controls) {
        if (control.name.compare(controlName, Qt::CaseInsensitive) == 0) {
            return &control;
        }
    }
    return nullptr;
}

Band* ReportLayout::FindBand(const QString& name) {
    return BandNamed(bands, name);
}
const Band* ReportLayout::FindBand(const QString& name) const {
    return BandNamed(bands, name);
}
Band* ReportLayout::FindBand(BandKind kind) {
    return BandOfKind(bands, kind);
}
const Band* ReportLayout::FindBand(BandKind kind) const {
    return BandOfKind(bands, kind);
}

// Searches bands in order, and each band's controls in order, so the earliest band holding a
// control of that name wins over later ones.
Control* ReportLayout::FindControl(const QString& name) {
    for (Band& band : bands) {
        if (Control* control = band.Find(name)) {
            return control;
        }
    }
    return nullptr;
}

QFont MakeFont(const QString& family, double points, int weight, bool italic) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    return font;
}

QString MappedFamily(const QString& family) {
    static const struct {
        const char* windows;
        const char* installed;
    } kMap[] = {
        {"MS Sans Serif", "Liberation Sans"}, {"Microsoft Sans Serif", "Liberation Sans"},
        {"Arial", "Liberation Sans"},         {"Helvetica", "Liberation Sans"},
        {"Tahoma", "Liberation Sans"},        {"Verdana", "Liberation Sans"},
        {"MS Serif", "Liberation Serif"},     {"Times New Roman", "Liberation Serif"},
        {"Times", "Liberation Serif"},        {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"},       {"Arial Narrow", "Liberation Sans Narrow"},
    };
    // Matching trims spaces and ignores case, so " arial " maps as well. A blank name falls back
    // to Liberation Sans, and an unknown name comes back trimmed.
    const QString trimmed = family.trimmed();
    for (const auto& entry : kMap) {
        if (trimmed.compare(QLatin1String(entry.windows), Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(entry.installed);
        }
    }
    return trimmed.isEmpty() ? QStringLiteral("Liberation Sans") : trimmed;
}

QFont DeviceFont(const QFont& font) {
    QFont device(font);
    device.setFamily(MappedFamily(font.family()));
    // A font with no point size (pointSizeF not above 0) is taken as 8 points.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 8.0;
    // One pixel stands for one mil, so the size is points * 1000 / 72. For example, 10 points
    // gives 138.9, rounded to 139 pixels; the result is never below 1.
    device.setPixelSize(std::max(1, int(std::lround(points * 1000.0 / 72.0))));
    device.setHintingPreference(QFont::PreferNoHinting);
    device.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferMatch));
    device.setKerning(false);
    return device;
}

int TextWidth(const QString& text, const QFont& font) {
    // Rounding up means a column sized to this width is never narrower than the text it holds.
    return int(std::ceil(QFontMetricsF(DeviceFont(font)).horizontalAdvance(text)));
}

int LineHeight(const QFont& font) {
    return int(std::ceil(QFontMetricsF(DeviceFont(font)).lineSpacing()));
}

void ReplaceForWidth(Control& control, int oldWidth, int newWidth, ResizeAnchor anchor) {
    // An old width of zero or less gives no share to scale by, and would divide by zero. An
    // unchanged width needs no move.
    if (oldWidth <= 0 || oldWidth == newWidth) {
        return;
    }
    switch (anchor) {
        case ResizeAnchor::Center: {
            // Example: x 1000 and w 500 in a width of 4000 puts the centre at 1250. For a width of
            // 6000 the centre goes to 1875, and x becomes 1875 - 250 = 1625.
            const double centre = control.rect.x + control.rect.w / 2.0;
            control.rect.x = int(std::lround(centre * newWidth / oldWidth - control.rect.w / 2.0));
            break;
        }
        case ResizeAnchor::Right:
            // The control moves by the change in width: going from 4000 to 6000, a control at x
            // 3500 goes to 5500.
            control.rect.x += newWidth - oldWidth;
            break;
    }
    // A narrower width can push x below zero; it is then held at the band's left edge.
    control.rect.x = std::max(0, control.rect.x);
}

}  // namespace ql::report
