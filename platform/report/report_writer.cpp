#include "platform/report/report_writer.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/runtime/picture.h"

namespace ql::report {
namespace {

// A control's edge may reach into the next one's by this much and still count as lying above
// it, so that layouts drawn with overlapping edges flow as their designer meant: the master
// report's rows overlap by up to 32 mils.
constexpr int kOverlapTolerance = 40;

bool IsText(ControlKind kind) {
    return kind == ControlKind::Text || kind == ControlKind::Field || kind == ControlKind::Memo ||
           kind == ControlKind::PageNumber || kind == ControlKind::Date ||
           kind == ControlKind::Time || kind == ControlKind::CheckBox;
}

bool Grows(const Control& control) {
    return control.kind == ControlKind::Memo ||
           ((control.kind == ControlKind::Field || control.kind == ControlKind::Text) &&
            control.wrap);
}

QString ClipRight(QString text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace()) {
        --end;
    }
    text.truncate(end);
    return text;
}

// A text picture cuts the value to its width; the other pictures go through the runtime's
// FORMAT. A value the picture cannot show is shown as it is.
QString Pictured(const QString& value, const std::string& picture) {
    if (picture.empty()) {
        return value;
    }
    if (PictureKindLetter(picture) == 's') {
        const size_t digits = picture.find_first_of("0123456789");
        const int width = digits == std::string::npos ? 0 : std::atoi(picture.c_str() + digits);
        return ClipRight(width > 0 ? value.left(width) : value);
    }
    const std::optional<std::string> shown = Format(value.trimmed().toStdString(), picture);
    return shown ? ClipRight(QString::fromStdString(*shown)) : value;
}

// The longest start of `text` that fits `width`.
QString CutToWidth(const QString& text, const QFontMetricsF& metrics, double width) {
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(mid)) <= width) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return text.left(low);
}

QStringList Wrapped(const QString& text, const QFont& font, const QFontMetricsF& metrics,
                    double width) {
    QStringList lines;
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), '\n');
    for (const QString& paragraph : unified.split(QLatin1Char('\n'))) {
        if (width <= 0 || metrics.horizontalAdvance(paragraph) <= width) {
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
    bool grows = false;
    size_t control = 0;
    MilRect rect;                 // as laid out
    int height = 0;               // after growing
    int shift = 0;                // how far what lies above pushed it down
    std::vector<PageItem> items;  // relative to the band, before the shift
};

// How much taller than laid out a memo or wrapping field became.
int Growth(const Piece& piece) {
    return piece.grows ? std::max(0, piece.height - std::max(piece.rect.h, 0)) : 0;
}

}  // namespace

ReportWriter::ReportWriter(ReportLayout layout, QSize pageSize)
    : layout_(std::move(layout)), pages_(pageSize) {}

void ReportWriter::SetDateTime(long day, long clock) {
    day_ = day;
    clock_ = clock;
}

double ReportWriter::Sum(const QString& name) const {
    const auto found = sums_.find(name.toUpper());
    return found == sums_.end() ? 0.0 : found->second;
}

ReportPages ReportWriter::TakePages() {
    EndPage();
    ReportPages taken = std::move(pages_);
    pages_ = ReportPages(taken.PageSize());
    return taken;
}

void ReportWriter::Print(const QString& bandName, const BandValues& values) {
    if (const Band* band = layout_.FindBand(bandName)) {
        Print(*band, values);
    }
}

void ReportWriter::Print(BandKind kind, const BandValues& values) {
    if (const Band* band = layout_.FindBand(kind)) {
        Print(*band, values);
    }
}

void ReportWriter::AddSums(const BandValues& values) {
    for (const Band& band : layout_.bands) {
        if (band.kind != BandKind::Total) {
            continue;
        }
        for (const Control& control : band.controls) {
            if (control.sum && !control.name.isEmpty()) {
                bool ok = false;
                const double value = values.Get(control.name).trimmed().toDouble(&ok);
                double& sum = sums_[control.name.toUpper()];
                if (ok) {
                    sum += value;
                }
            }
        }
    }
}

QString ReportWriter::ValueText(const Control& control, const BandValues& values) const {
    switch (control.kind) {
        case ControlKind::Text:
        case ControlKind::CheckBox:
            return control.text;
        case ControlKind::Field:
            if (control.sum) {
                return Pictured(QString::number(Sum(control.name), 'g', 15), control.picture);
            }
            return Pictured(values.Get(control.name), control.picture);
        case ControlKind::Memo:
            return values.Get(control.name);
        case ControlKind::PageNumber:
            return Pictured(QString::number(pages_.Count()), control.picture);
        case ControlKind::Date:
            return Pictured(QString::number(day_),
                            control.picture.empty() ? "@d2" : control.picture);
        case ControlKind::Time:
            return Pictured(QString::number(clock_),
                            control.picture.empty() ? "@t1" : control.picture);
        case ControlKind::Box:
        case ControlKind::Line:
            break;
    }
    return {};
}

ReportWriter::Rendered ReportWriter::Render(const Band& band, const BandValues& values) {
    std::vector<Piece> pieces;
    for (size_t i = 0; i < band.controls.size(); ++i) {
        const Control& control = band.controls[i];
        if (control.hidden) {
            continue;
        }
        Piece piece;
        piece.control = i;
        piece.rect = control.rect;
        piece.height = control.rect.h;
        piece.grows = Grows(control);
        const QColor colour = control.colour.isValid() ? control.colour : layout_.colour;
        if (IsText(control.kind)) {
            const QFont device = DeviceFont(control.font.value_or(layout_.font));
            const int fontIndex = pages_.AddFont(device);
            const QFontMetricsF metrics(device);
            const int lineHeight = int(std::ceil(metrics.lineSpacing()));
            const double room = control.rect.w > 0 ? control.rect.w - control.indent : 0;
            const QString text = ValueText(control, values);
            QStringList lines;
            if (Grows(control)) {
                lines = Wrapped(text, device, metrics, room);
            } else if (!text.isEmpty()) {
                QString line = text;
                line.replace(QLatin1Char('\n'), QLatin1Char(' '));
                lines.append(room > 0 && control.kind != ControlKind::CheckBox
                                 ? CutToWidth(line, metrics, room)
                                 : line);
            }
            int width = control.rect.w;
            if (width <= 0) {
                for (const QString& line : lines) {
                    width = std::max(
                        width, int(std::ceil(metrics.horizontalAdvance(line))) + control.indent);
                }
            }
            piece.rect.w = width;
            if (piece.height <= 0) {
                piece.height = lineHeight;
            }
            if (Grows(control)) {
                piece.height = std::max(piece.height, int(lines.size()) * lineHeight);
            }
            if (control.kind == ControlKind::CheckBox) {
                PageItem item;
                item.kind = PageItem::Kind::CheckBox;
                item.rect = QRect(control.rect.x, control.rect.y, width, piece.height);
                item.baseline = control.rect.y + int(std::lround(metrics.ascent()));
                item.text = text;
                item.font = fontIndex;
                item.colour = colour;
                item.penWidth = control.penWidth;
                const QString value = values.Get(control.name).trimmed();
                item.checked = !value.isEmpty() && value != QLatin1String("0");
                piece.items.push_back(std::move(item));
            } else {
                for (qsizetype n = 0; n < lines.size(); ++n) {
                    const int lineWidth = int(std::ceil(metrics.horizontalAdvance(lines[n])));
                    int x = control.rect.x + control.indent;
                    if (control.justify == Justify::Center) {
                        x = control.rect.x + (width - lineWidth) / 2;
                    } else if (control.justify == Justify::Right ||
                               control.justify == Justify::Decimal) {
                        x = control.rect.x + width - control.indent - lineWidth;
                    }
                    PageItem item;
                    item.kind = PageItem::Kind::Text;
                    item.rect =
                        QRect(x, control.rect.y + int(n) * lineHeight, lineWidth, lineHeight);
                    item.baseline = item.rect.y() + int(std::lround(metrics.ascent()));
                    item.text = lines[n];
                    item.font = fontIndex;
                    item.colour = colour;
                    piece.items.push_back(std::move(item));
                }
            }
        } else {
            PageItem item;
            item.kind =
                control.kind == ControlKind::Box ? PageItem::Kind::Box : PageItem::Kind::Line;
            const bool vertical = control.kind == ControlKind::Line && control.rect.w == 0;
            const bool horizontal = control.kind == ControlKind::Line && !vertical;
            item.rect = QRect(control.rect.x, control.rect.y, horizontal ? control.rect.w : 0,
                              vertical || control.kind == ControlKind::Box ? control.rect.h : 0);
            if (control.kind == ControlKind::Box) {
                item.rect.setWidth(control.rect.w);
            }
            item.colour = colour;
            item.penWidth = control.penWidth;
            piece.height = horizontal ? control.penWidth : control.rect.h;
            piece.items.push_back(std::move(item));
        }
        pieces.push_back(std::move(piece));
    }

    // Flow: a control moves down by as much as the controls lying wholly above it moved and
    // grew, in order from the top.
    std::vector<size_t> order(pieces.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return pieces[a].rect.y < pieces[b].rect.y; });
    int maxDelta = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        Piece& piece = pieces[order[k]];
        for (size_t j = 0; j < k; ++j) {
            const Piece& above = pieces[order[j]];
            const int aboveBottom = above.rect.y + std::max(above.rect.h, 0);
            if (above.rect.y < piece.rect.y && aboveBottom <= piece.rect.y + kOverlapTolerance) {
                piece.shift = std::max(piece.shift, above.shift + Growth(above));
                // A grown control's lines fill all of its new height, so an overlap that was
                // blank room below its first line is no longer blank.
                if (Growth(above) > 0) {
                    piece.shift = std::max(
                        piece.shift, above.rect.y + above.shift + above.height - piece.rect.y);
                }
            }
        }
        maxDelta = std::max(maxDelta, piece.shift + Growth(piece));
    }
    int height = band.rect.h + maxDelta;
    for (const Piece& piece : pieces) {
        if (!band.controls[piece.control].stretch) {
            height = std::max(height, piece.rect.y + piece.shift + piece.height);
        }
    }

    Rendered rendered;
    rendered.height = std::max(0, height);
    for (Piece& piece : pieces) {
        const Control& control = band.controls[piece.control];
        for (PageItem& item : piece.items) {
            item.rect.translate(0, piece.shift);
            item.baseline += piece.shift;
            if (control.stretch && item.kind != PageItem::Kind::Text) {
                item.rect.setHeight(std::max(item.rect.height(), height - item.rect.y()));
            }
            rendered.items.push_back(std::move(item));
        }
    }
    return rendered;
}

int ReportWriter::FlowBottom() const {
    int bottom = layout_.area.h > 0 ? layout_.area.Bottom() : pages_.PageSize().height();
    if (const Band* footer = layout_.FindBand(BandKind::PageFooter)) {
        bottom = std::min(bottom, footer->rect.y);
    }
    return bottom;
}

void ReportWriter::Place(const Rendered& band, int x, int y) {
    Page& page = pages_.At(pages_.Count() - 1);
    for (const PageItem& item : band.items) {
        PageItem placed = item;
        placed.rect.translate(x, y);
        placed.baseline += y;
        page.items.push_back(std::move(placed));
    }
}

void ReportWriter::StartPage() {
    pages_.Add();
    pageOpen_ = true;
    cursor_ = layout_.area.y;
    if (const Band* header = layout_.FindBand(BandKind::PageHeader)) {
        const Rendered rendered = Render(*header, pageValues_);
        Place(rendered, header->rect.x, header->rect.y);
        cursor_ = std::max(cursor_, header->rect.y + rendered.height);
    }
    pageTop_ = cursor_;
}

void ReportWriter::EndPage() {
    if (!pageOpen_) {
        return;
    }
    if (const Band* footer = layout_.FindBand(BandKind::PageFooter)) {
        Place(Render(*footer, pageValues_), footer->rect.x, footer->rect.y);
    }
    pageOpen_ = false;
}

void ReportWriter::Print(const Band& band, const BandValues& values) {
    if (band.kind == BandKind::Detail) {
        AddSums(values);
    }
    if (!pageOpen_) {
        StartPage();
    }
    Rendered rendered = Render(band, values);
    const int x = layout_.area.x;
    if (cursor_ + rendered.height > FlowBottom() && cursor_ > pageTop_) {
        EndPage();
        StartPage();
        rendered = Render(band, values);  // for the page number it may show
    }
    // A band taller than a whole page goes on over as many pages as it needs, cut between
    // lines of text; lines and boxes are cut where the page ends.
    while (cursor_ + rendered.height > FlowBottom() && FlowBottom() > cursor_) {
        const int room = FlowBottom() - cursor_;
        int cut = room;
        for (const PageItem& item : rendered.items) {
            const bool atomic =
                item.kind == PageItem::Kind::Text || item.kind == PageItem::Kind::CheckBox;
            if (atomic && item.rect.y() > 0 && item.rect.y() < cut && item.rect.bottom() >= cut) {
                cut = item.rect.y();
            }
        }
        Rendered head;
        Rendered tail;
        head.height = cut;
        tail.height = rendered.height - cut;
        for (PageItem& item : rendered.items) {
            const int top = item.rect.y();
            const int bottom = item.rect.y() + item.rect.height();
            if (bottom <= cut || (item.kind == PageItem::Kind::Text && top < cut) ||
                (item.kind == PageItem::Kind::CheckBox && top < cut)) {
                head.items.push_back(std::move(item));
            } else if (top >= cut) {
                item.rect.translate(0, -cut);
                item.baseline -= cut;
                tail.items.push_back(std::move(item));
            } else {
                PageItem upper = item;
                upper.rect.setBottom(cut - 1);
                head.items.push_back(std::move(upper));
                item.rect = QRect(item.rect.x(), 0, item.rect.width(), bottom - cut);
                tail.items.push_back(std::move(item));
            }
        }
        Place(head, x, cursor_);
        EndPage();
        StartPage();
        rendered = std::move(tail);
    }
    Place(rendered, x, cursor_);
    cursor_ += rendered.height;
}

}  // namespace ql::report
