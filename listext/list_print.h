#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace ql {

// One column of a list printout as the fitting sees it.
struct PrintColumnText {
    QString caption;
    QString widest;         // the widest value the column prints
    int captionIndent = 0;  // the column's caption and data offsets; an offset is two
    int dataIndent = 0;     // points' worth of mils at the printing size
};

// A fitted printout: the font size in points and the width in mils of each printed column,
// left to right. Columns beyond `widths` are left out of the printout.
struct ListPrintFit {
    int points = 0;
    std::vector<int> widths;
};

// The width in mils of `text` printed at `points` in the caption font (caption true) or the
// data font.
using PrintTextWidth = std::function<int(const QString& text, int points, bool caption)>;

// The blank between two printed columns at a size.
int PrintColumnGap(int points);

// Fits the columns to the page width: the largest size from maxPoints down to minPoints at
// which every column, measured at that very size, fits; failing that minPoints with the
// rightmost columns left out until the rest fit. One column is always kept, at most as wide
// as the page. What the printed columns leave of the width is shared out among them, so
// the printout spans the page.
ListPrintFit FitListColumns(const std::vector<PrintColumnText>& columns, int pageWidth,
                            int maxPoints, int minPoints, const PrintTextWidth& width);

}  // namespace ql
