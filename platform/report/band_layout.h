#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/report/report_layout.h"
#include "platform/report/report_pages.h"

namespace ql::report {

// A band laid out on its own: its drawing steps from the band's top left, and its height.
struct RenderedBand {
    std::vector<PageItem> items;
    int height = 0;
};

// What each control of a band shows: its text (a check box's caption included) and, for a
// check box, whether it is ticked.
struct BandTexts {
    std::function<QString(const Control&)> text;
    std::function<bool(const Control&)> checked;
};

// Whether a control of that kind shows a text (a check box its caption), in lines of its font;
// only lines and boxes do not.
bool IsText(ControlKind kind);

// The fonts a report's bands are drawn in, each made into its device font and measured once:
// a report lays out many thousands of bands in a handful of fonts. The indices are those of
// one ReportPages; Clear when the pages are handed over.
class BandFonts {
  public:
    struct Font {
        QFont device;
        int index = -1;  // in ReportPages::Fonts()
        QFontMetricsF metrics;
        int ascent = 0;
        int lineHeight = 0;
    };
    // The device font of a layout font, added to `pages` when new.
    const Font& Of(const QFont& font, ReportPages& pages);
    void Clear() { fonts_.clear(); }

  private:
    std::vector<std::pair<QFont, std::unique_ptr<Font>>> fonts_;
};

// Lays a band out for whatever font its controls have, so that nothing overprints and no text
// is cut:
// - A text that does not wrap (a caption, a date, a number, a page number) keeps one line while
//   its row has room for it: it takes the blank on its right, pushes the controls after it to
//   the right and, at the band's right edge, back to the left. Only when the whole row cannot
//   hold its texts side by side does such a text wrap in the room up to its neighbour.
//   Only captions of columns with a width of their own break inside a word; values, numbers,
//   dates, times and labels rather go onto a line of their own below. The blank after a text
//   grows with its font. A vertical line between texts moves with the column on its right.
// - Memos and wrapping fields wrap in their own width.
// - A control as tall as its lines makes the band grow: what lies below it in its columns
//   moves down, the other controls of its row with it, so a row stays a row and one column's
//   long value does not push down another column; stretching lines and boxes grow with the
//   band, keeping their distance from its bottom.
// The fonts used are added to `pages` through `fonts`.
RenderedBand LayOutBand(const Band& band, const ReportLayout& layout, const BandTexts& texts,
                        ReportPages& pages, BandFonts& fonts);

}  // namespace ql::report
