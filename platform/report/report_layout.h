#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace ql::report {

// Every length of this layer is in thousandths of an inch ("mils"): 1000 = 1 inch, 72 points.
struct MilRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int Right() const { return x + w; }
    int Bottom() const { return y + h; }
};

enum class ControlKind {
    Text,        // the constant `text`
    Field,       // the band value named `name`, shown through `picture`
    Memo,        // the band value named `name`, on as many lines as it needs
    Box,         // an outlined rectangle
    Line,        // `rect.w` 0: vertical, `rect.h` long; otherwise horizontal, `rect.w` long
    CheckBox,    // a box ticked when the value named `name` is neither blank nor "0"; `text`
                 // is its caption
    PageNumber,  // the page number through `picture`
    Date,        // the report date (day number) through `picture`
    Time,        // the report time (clock value) through `picture`
};

enum class Justify { Left, Center, Right, Decimal };

struct Control {
    ControlKind kind = ControlKind::Text;
    QString name;               // a field's name (found without regard to case), or any name the
                                // caller wants to find the control by
    QString text;               // Text: what is shown; CheckBox: the caption
    std::string picture;        // Field, PageNumber, Date, Time; empty shows the value as it is
    MilRect rect;               // inside the band; a text control of width 0 is as wide as its text
    std::optional<QFont> font;  // nothing: the report font
    QColor colour;              // invalid: the report colour
    Justify justify = Justify::Left;
    int indent = 0;         // from the justified edge
    int penWidth = 10;      // lines and boxes
    bool wrap = false;      // Field and Text: a long value wraps onto more lines and the band
                            // grows
    bool stretch = false;   // vertical Line or Box: grows with the band, keeping its distance
                            // from the band's bottom
    bool sum = false;       // Field of a total band: the sum of the field `name` over the
                            // detail bands printed so far
    bool keepFont = false;  // font overrides (ForEachControl callers) leave it alone
    bool hidden = false;
};

enum class BandKind { PageHeader, PageFooter, GroupHeader, GroupFooter, Detail, Total };

struct Band {
    BandKind kind = BandKind::Detail;
    QString name;
    // Page header and footer: their place on the page. Other bands flow down the report area
    // and use only the width and height.
    MilRect rect;
    std::vector<Control> controls;

    Control* Find(const QString& controlName);
};

struct ReportLayout {
    MilRect area;  // where the flowing bands print
    QFont font;    // the report font (a Windows typeface name is mapped, see MappedFamily)
    QColor colour = Qt::black;
    std::vector<Band> bands;

    Band* FindBand(const QString& name);
    const Band* FindBand(const QString& name) const;
    // The first band of a kind.
    Band* FindBand(BandKind kind);
    const Band* FindBand(BandKind kind) const;
    // The first control of that name in any band.
    Control* FindControl(const QString& name);
};

// A font of the layouts, by family, size in points, weight and italic.
QFont MakeFont(const QString& family, double points, int weight = QFont::Normal,
               bool italic = false);

// The installed family that stands in for a family the layouts name: the Windows typefaces
// map to the metric-compatible Liberation families so that columns line up as designed;
// other names are kept.
QString MappedFamily(const QString& family);

// The font as pages draw it: mapped family, pixel size in mils, no hinting, so that measuring
// and drawing at any resolution agree.
QFont DeviceFont(const QFont& font);

// The width of `text` and the height of one line in `font` (a layout font), in mils. Used by
// callers that fit columns before they build a layout.
int TextWidth(const QString& text, const QFont& font);
int LineHeight(const QFont& font);

// Visits every control of every band (font overrides, hiding controls of a design).
template <typename Fn>
void ForEachControl(ReportLayout& layout, Fn&& fn) {
    for (Band& band : layout.bands) {
        for (Control& control : band.controls) {
            fn(control);
        }
    }
}

// Where a control goes when the width it was placed for changes.
enum class ResizeAnchor {
    Center,  // keeps its centre at the same share of the width
    Right,   // keeps its distance from the right edge
};
void ReplaceForWidth(Control& control, int oldWidth, int newWidth, ResizeAnchor anchor);

}  // namespace ql::report
