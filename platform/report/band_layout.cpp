#include "platform/report/band_layout.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/runtime/clip_right.h"

namespace ql::report {
namespace {

// A control's edge may reach into the next one's by this much and still count as lying above
// it, so that layouts drawn with overlapping edges flow as their designer meant: the master
// report's rows overlap by up to 32 mils.
constexpr int kOverlapTolerance = 40;
// The blank kept after a text that is as wide as its words (a caption without a width, or one
// wider than its place), so that it never runs into the next one: at least this, and a
// share of its font's size, so that the blank grows with the font.
constexpr int kTextGap = 25;
constexpr double kTextGapPerEm = 0.25;
// The largest side of a check box's box.
constexpr int kCheckBoxSide = 120;

bool Wraps(const Control& control) {
    return control.kind == ControlKind::Memo ||
           ((control.kind == ControlKind::Field || control.kind == ControlKind::Text) &&
            control.wrap);
}

QStringList Wrapped(const QString& text, const QFont& font, const QFontMetricsF& metrics,
                    double width) {
    QStringList lines;
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), '\n');
    for (const QString& paragraph : unified.split(QLatin1Char('\n'))) {
        if (metrics.horizontalAdvance(paragraph) <= width) {
            lines.append(ClipRight(paragraph));
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.append(ClipRight(paragraph.mid(line.textStart(), line.textLength())));
        }
        layout.endLayout();
    }
    while (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

struct Piece {
    const Control* control = nullptr;
    bool text = false;
    bool wraps = false;
    QString value;
    const BandFonts::Font* font = nullptr;
    int x = 0;
    int w = 0;
    int need = 0;        // a text on one line, indent and check box included
    bool sized = false;  // as wide as its words rather than its place
    QStringList lines;
    int height = 0;
    int shift = 0;
    size_t row = 0;
    int line = 0;        // the line of its row it went on, when the row's texts could not
    int lineOffset = 0;  // stand side by side, and how far below the row's first line that is

    int Top() const { return control->rect.y; }
    // The blank it keeps before the next text of its row.
    int Gap() const {
        return sized
                   ? std::max(kTextGap, int(std::lround(font->device.pixelSize() * kTextGapPerEm)))
                   : 0;
    }
    int DesignedHeight() const { return std::max(control->rect.h, 0); }
    // A text without a height of its own is one line tall.
    int BaseHeight() const {
        return text && control->rect.h <= 0 ? font->lineHeight : DesignedHeight();
    }
    int Width() const { return std::max(w, control->penWidth); }
    // How much taller than laid out it became.
    int Growth() const { return text ? std::max(0, height - BaseHeight()) : 0; }
    bool Stretches() const { return control->stretch && !text; }
};

int CheckBoxSide(const Piece& piece) {
    return std::min(piece.DesignedHeight() > 0 ? piece.DesignedHeight() : piece.font->lineHeight,
                    kCheckBoxSide);
}

Piece MakePiece(const Control& control, const ReportLayout& layout, const BandTexts& texts,
                ReportPages& pages, BandFonts& fonts) {
    Piece piece;
    piece.control = &control;
    piece.text = IsText(control.kind);
    piece.x = control.rect.x;
    piece.w = control.rect.w;
    if (!piece.text) {
        return piece;
    }
    piece.wraps = Wraps(control);
    piece.value = texts.text(control);
    piece.font = &fonts.Of(control.font.value_or(layout.font), pages);
    const QFontMetricsF& metrics = piece.font->metrics;
    if (!piece.wraps) {
        piece.value.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const int advance = int(std::ceil(metrics.horizontalAdvance(piece.value)));
        if (control.kind == ControlKind::CheckBox) {
            const int side = CheckBoxSide(piece);
            piece.need = side + side / 2 + advance;
        } else {
            piece.need = advance + control.indent;
        }
        piece.sized = piece.w <= 0 || piece.need > piece.w;
    }
    return piece;
}

// Groups the texts into rows (texts whose tops lie within the tolerance of each other or whose
// designed heights overlap by more than it, one row also through a third) and numbers the
// rows from the top; every line and box is a row of its own. The designed places decide, not
// the font: a large font makes rows taller, it does not join them. Answers the rows, each with
// its pieces.
std::vector<std::vector<size_t>> Rows(std::vector<Piece>& pieces) {
    std::vector<size_t> group(pieces.size());
    std::iota(group.begin(), group.end(), size_t(0));
    const auto root = [&](size_t i) {
        while (group[i] != i) {
            i = group[i] = group[group[i]];
        }
        return i;
    };
    for (size_t i = 0; i < pieces.size(); ++i) {
        for (size_t j = i + 1; j < pieces.size(); ++j) {
            const Piece& a = pieces[i];
            const Piece& b = pieces[j];
            const int overlap =
                std::min(a.Top() + a.DesignedHeight(), b.Top() + b.DesignedHeight()) -
                std::max(a.Top(), b.Top());
            const bool level = std::abs(a.Top() - b.Top()) <= kOverlapTolerance;
            if (a.text && b.text && (level || overlap > kOverlapTolerance)) {
                group[root(i)] = root(j);
            }
        }
    }
    std::vector<std::vector<size_t>> rows;
    std::vector<size_t> rowOf(pieces.size(), SIZE_MAX);
    for (size_t i = 0; i < pieces.size(); ++i) {
        size_t& row = rowOf[root(i)];
        if (row == SIZE_MAX) {
            row = rows.size();
            rows.emplace_back();
        }
        rows[row].push_back(i);
    }
    const auto top = [&](const std::vector<size_t>& row) {
        int y = pieces[row.front()].Top();
        for (size_t i : row) {
            y = std::min(y, pieces[i].Top());
        }
        return y;
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const auto& a, const auto& b) { return top(a) < top(b); });
    for (size_t r = 0; r < rows.size(); ++r) {
        std::sort(rows[r].begin(), rows[r].end(),
                  [&](size_t a, size_t b) { return pieces[a].x < pieces[b].x; });
        for (size_t i : rows[r]) {
            pieces[i].row = r;
        }
    }
    return rows;
}

// The narrowest a text can be made by wrapping it: its widest word, or with `byLetters` its
// widest letter (a word then breaks where the line ends), indent included.
int NarrowestWidth(const Piece& piece, bool byLetters) {
    const QFontMetricsF& metrics = piece.font->metrics;
    double widest = 0;
    if (byLetters) {
        for (const QChar letter : piece.value) {
            widest = std::max(widest, metrics.horizontalAdvance(letter));
        }
    } else {
        for (const QString& word :
             piece.value.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            widest = std::max(widest, metrics.horizontalAdvance(word));
        }
    }
    return int(std::ceil(widest)) + piece.control->indent + 1;
}

// Places the row's controls at widths `width`, as near their own places as they fit: each
// after the one before it, and back from the band's right edge. False when they do not fit.
bool PlaceRow(const std::vector<Piece>& pieces, const std::vector<size_t>& row,
              const std::vector<int>& width, int bandWidth, std::vector<int>& x) {
    const size_t n = row.size();
    x.assign(n, 0);
    for (size_t k = 0; k < n; ++k) {
        x[k] = pieces[row[k]].x;
        if (k > 0) {
            const int gap = pieces[row[k - 1]].Gap();
            x[k] = std::max(x[k], x[k - 1] + width[k - 1] + gap);
        }
    }
    if (x[n - 1] + width[n - 1] > bandWidth) {
        x[n - 1] = std::min(x[n - 1], bandWidth - width[n - 1]);
        for (size_t k = n - 1; k-- > 0;) {
            const int gap = pieces[row[k]].Gap();
            x[k] = std::min(x[k], x[k + 1] - width[k] - gap);
        }
    }
    return x[0] >= 0;
}

// Gives each text of a row the width it needs on one line, moving its neighbours aside where
// the row has room. Where it has not, texts are narrowed until the row fits and wrap: first
// the texts that do not wrap by themselves down to their own width or their widest word, then
// every text down to its widest word, then the captions of columns to their widest letter.
void FitRow(std::vector<Piece>& pieces, const std::vector<size_t>& row, int bandWidth) {
    if (!pieces[row.front()].text) {
        return;
    }
    const size_t n = row.size();
    std::vector<int> width(n);
    for (size_t k = 0; k < n; ++k) {
        const Piece& piece = pieces[row[k]];
        width[k] = piece.sized ? std::max(piece.w, piece.need) : std::max(piece.w, 0);
    }
    const std::vector<int> wanted = width;
    std::vector<int> x;
    bool fits = false;
    struct Step {
        bool sizedOnly;
        bool byLetters;
    };
    for (const Step step : {Step{true, false}, Step{false, false}, Step{false, true}}) {
        if ((fits = PlaceRow(pieces, row, width, bandWidth, x))) {
            break;
        }
        // What is too much is taken from the texts that may give, each after what it has to
        // give, so that no one of them alone breaks into letters.
        const int over = -x[0];
        std::vector<int> slack(n, 0);
        int64_t total = 0;
        for (size_t k = 0; k < n; ++k) {
            const Piece& piece = pieces[row[k]];
            if (step.sizedOnly && !piece.sized) {
                continue;
            }
            // Only a caption of a column of its own width may break inside a word; a value,
            // number, date, time or label rather moves onto a line of its own below.
            const bool breaks =
                piece.control->kind == ControlKind::Text && piece.control->rect.w > 0;
            int narrowest = NarrowestWidth(piece, step.byLetters && breaks);
            if (step.sizedOnly) {
                narrowest = std::max(narrowest, piece.w);
            }
            slack[k] = std::max(0, width[k] - narrowest);
            total += slack[k];
        }
        for (size_t k = 0; k < n && total > 0; ++k) {
            width[k] -=
                over >= total ? slack[k] : int((int64_t(over) * slack[k] + total - 1) / total);
        }
    }
    if (!fits) {
        fits = PlaceRow(pieces, row, width, bandWidth, x);
    }
    if (fits) {
        for (size_t k = 0; k < n; ++k) {
            pieces[row[k]].x = x[k];
            pieces[row[k]].w = std::max(width[k], 1);
        }
        return;
    }
    // Not even so narrowed do the texts stand side by side: they go onto as many lines as
    // they need, each at the width it wants, left to right.
    int end = 0;
    int line = 0;
    for (size_t k = 0; k < n; ++k) {
        Piece& piece = pieces[row[k]];
        const int w = std::clamp(wanted[k], 1, bandWidth);
        int at = k == 0 ? std::min(piece.x, bandWidth - w) : end + pieces[row[k - 1]].Gap();
        if (k > 0 && at + w > bandWidth) {
            ++line;
            at = 0;
        }
        piece.x = std::max(0, at);
        piece.w = w;
        piece.line = line;
        end = piece.x + w;
    }
}

// A vertical line between texts separates their columns: when the texts were moved aside for
// a large font, it moves with the column on its right, and never into a text on its left.
void MoveColumnLines(std::vector<Piece>& pieces) {
    for (Piece& line : pieces) {
        const Control& control = *line.control;
        if (control.kind != ControlKind::Line || control.rect.w != 0) {
            continue;
        }
        const Piece* right = nullptr;
        int leftEnd = 0;
        for (const Piece& text : pieces) {
            const int top = text.Top();
            const int bottom = top + std::max(text.DesignedHeight(), 1);
            if (!text.text || bottom <= control.rect.y || control.rect.Bottom() <= top) {
                continue;
            }
            if (text.control->rect.x >= control.rect.x) {
                if (right == nullptr || text.control->rect.x < right->control->rect.x) {
                    right = &text;
                }
            } else {
                leftEnd = std::max(leftEnd, text.x + text.w);
            }
        }
        if (right == nullptr) {
            continue;
        }
        line.x = control.rect.x + right->x - right->control->rect.x;
        if (line.x <= leftEnd || line.x > right->x) {
            line.x = (leftEnd + right->x) / 2;
        }
    }
}

// The lines a row's texts went on follow each other, each as tall as its tallest text.
void StackLines(std::vector<Piece>& pieces, const std::vector<size_t>& row) {
    std::vector<int> height;
    for (size_t i : row) {
        const Piece& piece = pieces[i];
        height.resize(std::max(height.size(), size_t(piece.line) + 1), 0);
        height[size_t(piece.line)] = std::max(height[size_t(piece.line)], piece.height);
    }
    for (size_t i : row) {
        Piece& piece = pieces[i];
        piece.lineOffset = std::accumulate(height.begin(), height.begin() + piece.line, 0);
    }
}

void SetLines(Piece& piece) {
    if (!piece.text) {
        piece.height = piece.control->kind == ControlKind::Line && piece.control->rect.w != 0
                           ? piece.control->penWidth
                           : piece.DesignedHeight();
        return;
    }
    const QFontMetricsF& metrics = piece.font->metrics;
    int room = piece.w > 0 ? piece.w - piece.control->indent : 0;
    if (piece.control->kind == ControlKind::CheckBox) {
        const int side = CheckBoxSide(piece);
        room = piece.w - side - side / 2;
    }
    if (piece.wraps || piece.need > piece.w) {
        piece.lines = Wrapped(piece.value, piece.font->device, metrics, std::max(room, 1));
    } else if (!piece.value.isEmpty()) {
        piece.lines = {piece.value};
    }
    piece.height = std::max(piece.BaseHeight(), int(piece.lines.size()) * piece.font->lineHeight);
}

void Flow(std::vector<Piece>& pieces, const std::vector<std::vector<size_t>>& rows) {
    for (const std::vector<size_t>& row : rows) {
        int rowShift = 0;
        for (size_t i : row) {
            const Piece& piece = pieces[i];
            for (const Piece& above : pieces) {
                const bool overAbove =
                    above.Top() < piece.Top() &&
                    above.Top() + above.DesignedHeight() <= piece.Top() + kOverlapTolerance;
                const bool sameColumn =
                    above.x < piece.x + piece.Width() && piece.x < above.x + above.Width();
                if (above.row == piece.row || !overAbove || !sameColumn) {
                    continue;
                }
                rowShift = std::max(rowShift, above.shift + above.Growth());
                // A grown control's lines fill all of its new height, so an overlap that was
                // blank room below its first line is no longer blank; a text without a height
                // of its own is as tall as its line.
                if (above.Growth() > 0 || (above.text && above.DesignedHeight() == 0)) {
                    rowShift =
                        std::max(rowShift, above.Top() + above.shift + above.height - piece.Top());
                }
            }
        }
        for (size_t i : row) {
            pieces[i].shift = rowShift + pieces[i].lineOffset;
        }
    }
}

// `bandGrowth`: how much taller than designed the band became.
void Draw(Piece& piece, int bandGrowth, const ReportLayout& layout, const BandTexts& texts,
          std::vector<PageItem>& items) {
    const Control& control = *piece.control;
    const QColor colour = control.colour.isValid() ? control.colour : layout.colour;
    const int y = control.rect.y + piece.shift;
    if (!piece.text) {
        PageItem item;
        item.kind = control.kind == ControlKind::Box ? PageItem::Kind::Box : PageItem::Kind::Line;
        const bool horizontal = control.kind == ControlKind::Line && control.rect.w != 0;
        item.rect = QRect(piece.x, y, control.rect.w, horizontal ? 0 : control.rect.h);
        if (control.stretch) {
            // It keeps its distance from the band's bottom.
            item.rect.setHeight(
                std::max(item.rect.height(), control.rect.Bottom() + bandGrowth - y));
        }
        item.colour = colour;
        item.penWidth = control.penWidth;
        items.push_back(item);
        return;
    }
    const QFontMetricsF& metrics = piece.font->metrics;
    for (qsizetype n = 0; n < piece.lines.size(); ++n) {
        PageItem item;
        item.font = piece.font->index;
        item.colour = colour;
        item.text = piece.lines[n];
        const int lineY = y + int(n) * piece.font->lineHeight;
        const int lineWidth = int(std::ceil(metrics.horizontalAdvance(item.text)));
        if (control.kind == ControlKind::CheckBox) {
            const int side = CheckBoxSide(piece);
            if (n == 0) {
                item.kind = PageItem::Kind::CheckBox;
                item.rect = QRect(piece.x, y, piece.w, std::max(piece.DesignedHeight(), side));
                item.checked = texts.checked(control);
                item.penWidth = control.penWidth;
            } else {
                item.kind = PageItem::Kind::Text;
                item.rect =
                    QRect(piece.x + side + side / 2, lineY, lineWidth, piece.font->lineHeight);
            }
            item.baseline = lineY + piece.font->ascent;
            items.push_back(item);
            continue;
        }
        int x = piece.x + control.indent;
        const int width = piece.w > 0 ? piece.w : lineWidth + control.indent;
        if (control.justify == Justify::Center) {
            x = piece.x + (width - lineWidth) / 2;
        } else if (control.justify == Justify::Right || control.justify == Justify::Decimal) {
            x = piece.x + width - control.indent - lineWidth;
        }
        item.kind = PageItem::Kind::Text;
        item.rect = QRect(x, lineY, lineWidth, piece.font->lineHeight);
        item.baseline = lineY + piece.font->ascent;
        items.push_back(item);
    }
    if (control.kind == ControlKind::CheckBox && piece.lines.isEmpty()) {
        PageItem item;
        item.kind = PageItem::Kind::CheckBox;
        item.rect = QRect(piece.x, y, std::max(piece.w, CheckBoxSide(piece)),
                          std::max(piece.DesignedHeight(), CheckBoxSide(piece)));
        item.baseline = y + piece.font->ascent;
        item.font = piece.font->index;
        item.colour = colour;
        item.penWidth = control.penWidth;
        item.checked = texts.checked(control);
        items.push_back(item);
    }
}

}  // namespace

bool IsText(ControlKind kind) {
    return kind == ControlKind::Text || kind == ControlKind::Field || kind == ControlKind::Memo ||
           kind == ControlKind::PageNumber || kind == ControlKind::Date ||
           kind == ControlKind::Time || kind == ControlKind::CheckBox;
}

const BandFonts::Font& BandFonts::Of(const QFont& font, ReportPages& pages) {
    for (const auto& [layoutFont, made] : fonts_) {
        if (layoutFont == font) {
            return *made;
        }
    }
    const QFont device = DeviceFont(font);
    const QFontMetricsF metrics(device);
    auto made = std::make_unique<Font>(Font{device, pages.AddFont(device), metrics,
                                            int(std::lround(metrics.ascent())),
                                            int(std::ceil(metrics.lineSpacing()))});
    fonts_.emplace_back(font, std::move(made));
    return *fonts_.back().second;
}

RenderedBand LayOutBand(const Band& band, const ReportLayout& layout, const BandTexts& texts,
                        ReportPages& pages, BandFonts& fonts) {
    std::vector<Piece> pieces;
    for (const Control& control : band.controls) {
        if (!control.hidden) {
            pieces.push_back(MakePiece(control, layout, texts, pages, fonts));
        }
    }
    if (pieces.empty()) {
        return RenderedBand{{}, std::max(0, band.rect.h)};
    }
    const std::vector<std::vector<size_t>> rows = Rows(pieces);
    const int bandWidth = band.rect.w > 0 ? band.rect.w : layout.area.w;
    for (const std::vector<size_t>& row : rows) {
        FitRow(pieces, row, bandWidth);
    }
    MoveColumnLines(pieces);
    for (Piece& piece : pieces) {
        SetLines(piece);
    }
    for (const std::vector<size_t>& row : rows) {
        StackLines(pieces, row);
    }
    Flow(pieces, rows);

    int maxDelta = 0;
    for (const Piece& piece : pieces) {
        maxDelta = std::max(maxDelta, piece.shift + piece.Growth());
    }
    int height = band.rect.h + maxDelta;
    for (const Piece& piece : pieces) {
        if (!piece.Stretches()) {
            height = std::max(height, piece.Top() + piece.shift + piece.height);
        }
    }
    RenderedBand rendered;
    rendered.height = std::max(0, height);
    for (Piece& piece : pieces) {
        Draw(piece, rendered.height - band.rect.h, layout, texts, rendered.items);
    }
    return rendered;
}

}  // namespace ql::report
