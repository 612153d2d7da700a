/*
 * Packs a page's drawing steps into a compact byte buffer, unpacks them and paints them, and turns
 * stored pages into printed or PDF output. Page::Add writes each item as a head byte (kind and
 * flags) followed by variable-length numbers and UTF-8 text. Page::Items reads the fields back in
 * the same order, so the two must change together. ReportPages::Paint replays items through a
 * painter scaled from mils to device dots, using the font table built by AddFont. PageSequence
 * picks and orders pages from a PrinterChoice; PaintPages replays that sequence on a paged device,
 * and PdfBytes and WritePdf build on it.
 */
#include "platform/report/report_pages.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include "platform/runtime/atomic_file.h"

namespace ql::report {
namespace {

// The first byte of a packed item: its kind in the low two bits, then flags.
constexpr unsigned kKindMask = 0x03;
// The flags sit above the two kind bits; PageItem::Kind has four values, which two bits hold
// exactly.
constexpr unsigned kChecked = 0x04;
constexpr unsigned kBlack = 0x08;       // the colour is opaque black (no colour bytes follow)
constexpr unsigned kDefaultPen = 0x10;  // the pen is 10 mils wide (no width follows)

using Bytes = std::vector<unsigned char, WipingAllocator<unsigned char>>;

// Writes seven bits per byte, low bits first, with the high bit set on every byte but the last.
// For example, 300 = 2 * 128 + 44 is written as 0xAC 0x02.
void PutUnsigned(Bytes& bytes, quint32 value) {
    while (value >= 0x80) {
        bytes.push_back(static_cast<unsigned char>(value | 0x80));
        value >>= 7;
    }
    bytes.push_back(static_cast<unsigned char>(value));
}

// Zigzag mapping keeps small negative numbers short: 0 becomes 0, -1 becomes 1, 1 becomes 2 and -2
// becomes 3. Here value >> 31 is all ones for a negative value and zero otherwise.
void PutSigned(Bytes& bytes, int value) {
    PutUnsigned(bytes, (quint32(value) << 1) ^ quint32(value >> 31));
}

// The buffer must hold a complete number as PutUnsigned wrote it; `at` is left just past that
// number.
quint32 GetUnsigned(const unsigned char*& at) {
    quint32 value = 0;
    int shift = 0;
    while (*at & 0x80) {
        value |= quint32(*at++ & 0x7f) << shift;
        shift += 7;
    }
    return value | (quint32(*at++) << shift);
}

int GetSigned(const unsigned char*& at) {
    const quint32 value = GetUnsigned(at);
    // Undoes the zigzag mapping: 3 gives 1 ^ -1 = -2, and 2 gives 1 ^ 0 = 1.
    return int(value >> 1) ^ -int(value & 1);
}

// Only these kinds carry a baseline, font and text in the packed form. Add and Items both ask this
// function, so their fields stay in step.
bool HasText(PageItem::Kind kind) {
    return kind == PageItem::Kind::Text || kind == PageItem::Kind::CheckBox;
}

}  // namespace

void Page::Add(const PageItem& item) {
    const QRgb black = qRgba(0, 0, 0, 255);
    // An invalid colour is stored as opaque black and reads back as black.
    const QRgb rgba = item.colour.isValid() ? item.colour.rgba() : black;
    unsigned head = unsigned(item.kind) & kKindMask;
    head |= item.checked ? kChecked : 0;
    head |= rgba == black ? kBlack : 0;
    // The common case of a black item with a 10-mil pen costs no bytes beyond the head.
    head |= item.penWidth == 10 ? kDefaultPen : 0;
    bytes_.push_back(static_cast<unsigned char>(head));
    if (!(head & kBlack)) {
        PutUnsigned(bytes_, rgba);
    }
    if (!(head & kDefaultPen)) {
        PutSigned(bytes_, item.penWidth);
    }
    PutSigned(bytes_, item.rect.x());
    PutSigned(bytes_, item.rect.y());
    PutSigned(bytes_, item.rect.width());
    PutSigned(bytes_, item.rect.height());
    if (HasText(item.kind)) {
        // The baseline is stored relative to the top, a small number that takes a byte or two;
        // Items rebuilds it by adding y.
        PutSigned(bytes_, item.baseline - item.rect.y());
        PutSigned(bytes_, item.font);
        QByteArray text = item.text.toUtf8();
        PutUnsigned(bytes_, quint32(text.size()));
        bytes_.insert(bytes_.end(), text.cbegin(), text.cend());
        // The temporary UTF-8 copy is zeroed as soon as its bytes are in the wiping buffer.
        explicit_bzero(text.data(), size_t(text.size()));
    }
    ++count_;
}

std::vector<PageItem> Page::Items() const {
    // count_ decides how many items are read, and each field is read in exactly the order Add
    // wrote it.
    std::vector<PageItem> items(static_cast<size_t>(count_));
    const unsigned char* at = bytes_.data();
    for (PageItem& item : items) {
        const unsigned head = *at++;
        item.kind = PageItem::Kind(head & kKindMask);
        item.checked = (head & kChecked) != 0;
        item.colour = (head & kBlack) ? QColor(Qt::black) : QColor::fromRgba(GetUnsigned(at));
        item.penWidth = (head & kDefaultPen) ? 10 : GetSigned(at);
        const int x = GetSigned(at);
        const int y = GetSigned(at);
        const int width = GetSigned(at);
        const int height = GetSigned(at);
        item.rect = QRect(x, y, width, height);
        if (HasText(item.kind)) {
            item.baseline = y + GetSigned(at);
            item.font = GetSigned(at);
            const quint32 length = GetUnsigned(at);
            item.text = QString::fromUtf8(reinterpret_cast<const char*>(at), qsizetype(length));
            at += length;
        }
    }
    return items;
}

void WipeTexts(std::vector<PageItem>& items) {
    for (PageItem& item : items) {
        // Only a string that alone holds its data is overwritten. On shared data, fill would
        // detach and zero a fresh copy while leaving the shared text untouched.
        if (item.text.isDetached()) {
            item.text.fill(QChar(0));
        }
        item.text.clear();
    }
}

Page& ReportPages::Add() {
    pages_.emplace_back();
    return pages_.back();
}

// Searches by QFont equality, so a font used many times takes one slot. Fonts are only ever
// appended, so indices already stored in pages stay valid.
int ReportPages::AddFont(const QFont& deviceFont) {
    for (size_t i = 0; i < fonts_.size(); ++i) {
        if (fonts_[i] == deviceFont) {
            return int(i);
        }
    }
    fonts_.push_back(deviceFont);
    return int(fonts_.size() - 1);
}

QString ReportPages::PageText(int index) const {
    std::vector<PageItem> items = At(index).Items();
    QStringList lines;
    for (const PageItem& item : items) {
        if (HasText(item.kind)) {
            lines.append(item.text);
        }
    }
    // Wipes the unpacked copies; the joined string that is returned still holds the texts.
    WipeTexts(items);
    return lines.join(QLatin1Char('\n'));
}

void ReportPages::Paint(int index, QPainter& painter, double dotsPerInch) const {
    painter.save();
    // After scaling, one unit is one mil: at 1200 dpi, 1000 mils span 1200 dots.
    painter.scale(dotsPerInch / 1000.0, dotsPerInch / 1000.0);
    painter.setBrush(Qt::NoBrush);
    std::vector<PageItem> items = At(index).Items();
    for (const PageItem& item : items) {
        QPen pen(item.colour.isValid() ? item.colour : QColor(Qt::black));
        // A pen width of zero or less is drawn 1 mil wide.
        pen.setWidth(std::max(1, item.penWidth));
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        switch (item.kind) {
            case PageItem::Kind::Text:
                // An item whose font index is outside the table is drawn in whatever font the
                // painter already had.
                if (item.font >= 0 && size_t(item.font) < fonts_.size()) {
                    painter.setFont(fonts_[size_t(item.font)]);
                }
                // Text is drawn from its baseline, so rect.y and the height are not used here.
                painter.drawText(QPointF(item.rect.x(), item.baseline), item.text);
                break;
            case PageItem::Kind::Line:
                painter.drawLine(
                    QPointF(item.rect.x(), item.rect.y()),
                    QPointF(item.rect.x() + item.rect.width(), item.rect.y() + item.rect.height()));
                break;
            case PageItem::Kind::Box:
                painter.drawRect(
                    QRectF(item.rect.x(), item.rect.y(), item.rect.width(), item.rect.height()));
                break;
            case PageItem::Kind::CheckBox: {
                // The box is at most 120 mils square and centred vertically: in an item 200 mils
                // high it starts 40 mils below the top.
                const int side = std::min(item.rect.height(), 120);
                const QRectF box(item.rect.x(), item.rect.y() + (item.rect.height() - side) / 2.0,
                                 side, side);
                painter.drawRect(box);
                if (item.checked) {
                    painter.drawLine(box.topLeft(), box.bottomRight());
                    painter.drawLine(box.topRight(), box.bottomLeft());
                }
                if (item.font >= 0 && size_t(item.font) < fonts_.size()) {
                    painter.setFont(fonts_[size_t(item.font)]);
                }
                // The caption starts half a box side to the right of the box.
                painter.drawText(QPointF(box.right() + side / 2.0, item.baseline), item.text);
                break;
            }
        }
    }
    WipeTexts(items);
    painter.restore();
}

void ReportPages::Clear() {
    pages_.clear();
}

namespace {

// The page numbers (from 1) that `ranges` names among `pageCount`; every page when the text
// holds no range at all.
std::vector<bool> PagesInRanges(int pageCount, const QString& ranges) {
    // Each comma-separated part may be a number, a span "a-b", an open start "-b" or an open end
    // "a-". A part with no digits, or any other text, is skipped.
    static const QRegularExpression kRange(QStringLiteral("^\\s*(\\d*)\\s*(-?)\\s*(\\d*)\\s*$"));
    // Index 0 stays unused, so page numbers index the vector directly.
    std::vector<bool> chosen(size_t(pageCount) + 1, false);
    bool any = false;
    for (const QString& part : ranges.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = kRange.match(part);
        if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(3).isEmpty())) {
            continue;
        }
        const bool span = !match.captured(2).isEmpty();
        // Examples: "-3" chooses pages 1 to 3, "9-" chooses 9 up to pageCount, and "5" chooses
        // only page 5. A reversed span such as "4-2" chooses nothing, and pages past pageCount are
        // dropped.
        const int from = match.captured(1).isEmpty() ? 1 : match.captured(1).toInt();
        const int to = !span                         ? from
                       : match.captured(3).isEmpty() ? pageCount
                                                     : match.captured(3).toInt();
        any = true;
        for (int page = std::max(1, from); page <= std::min(to, pageCount); ++page) {
            chosen[size_t(page)] = true;
        }
    }
    // Every page is chosen only when no part held a number. A valid range lying wholly beyond the
    // report leaves every entry false.
    if (!any) {
        std::fill(chosen.begin(), chosen.end(), true);
    }
    return chosen;
}

}  // namespace

std::vector<int> PageSequence(int pageCount, const PrinterChoice& choice) {
    std::vector<int> run;
    if (pageCount <= 0) {
        return run;
    }
    const std::vector<bool> chosen = PagesInRanges(pageCount, choice.pageRanges);
    // Odd and Even count positions among the chosen pages, not page numbers. For ranges "2-5", Odd
    // gives pages 2 and 4.
    int position = 0;
    for (int page = 1; page <= pageCount; ++page) {
        if (!chosen[size_t(page)]) {
            continue;
        }
        ++position;
        if (choice.pageSet == PrinterChoice::PageSet::All ||
            (choice.pageSet == PrinterChoice::PageSet::Odd) == (position % 2 == 1)) {
            run.push_back(page - 1);
        }
    }
    // Reversal comes after the page set is taken, so the set is counted from the first chosen page
    // before the run is turned.
    if (choice.reverse) {
        std::reverse(run.begin(), run.end());
    }
    // A copies count below 1 still prints once.
    const int copies = std::max(1, choice.copies);
    std::vector<int> sequence;
    sequence.reserve(run.size() * size_t(copies));
    if (choice.collate) {
        for (int copy = 0; copy < copies; ++copy) {
            sequence.insert(sequence.end(), run.begin(), run.end());
        }
    } else {
        for (int page : run) {
            sequence.insert(sequence.end(), size_t(copies), page);
        }
    }
    return sequence;
}

QSize Portrait(QSize size) {
    return size.width() > size.height() ? size.transposed() : size;
}

QPageLayout PageLayoutFor(QSize size) {
    const QSize paper = Portrait(size);
    // The size is converted from mils to inches. FuzzyMatch lets a size close to a standard paper
    // be taken as that paper.
    const QPageSize pageSize(QSizeF(paper.width() / 1000.0, paper.height() / 1000.0),
                             QPageSize::Inch, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(
        pageSize, size.width() > size.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0));
}

bool PaintPages(QPagedPaintDevice& device, const ReportPages& pages,
                const std::vector<int>& sequence) {
    // The layout is set before the painter begins, so the first sheet already uses it.
    device.setPageLayout(PageLayoutFor(pages.PageSize()));
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    // Scaling uses the device's logical dpi, so the same pages fit both printers and the PDF
    // writer.
    const double dpi = device.logicalDpiX();
    bool first = true;
    for (int index : sequence) {
        // newPage is called between pages, never before the first, because the device begins on a
        // sheet. If it fails, the painter is ended and false is returned.
        if (!first && !device.newPage()) {
            painter.end();
            return false;
        }
        first = false;
        pages.Paint(index, painter, dpi);
    }
    // The result of end counts too, since the device may report a failure when it finishes.
    return painter.end();
}

QByteArray PdfBytes(const ReportPages& pages, const std::vector<int>& sequence) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setCreator(QStringLiteral("Quillock"));
        // At 1200 dpi, one mil is 1.2 dots.
        pdf.setResolution(1200);
        if (!PaintPages(pdf, pages, sequence)) {
            // An empty byte array stands for failure, and WritePdf takes it as such.
            return {};
        }
    }
    return buffer.data();
}

bool WritePdf(const ReportPages& pages, const QString& path, const std::vector<int>& sequence,
              QString* error) {
    const QByteArray bytes = PdfBytes(pages, sequence);
    // An empty PDF and a failed write give the same message, which names the file name without its
    // folder.
    if (bytes.isEmpty() || !WriteFileAtomically(path, bytes, nullptr, true)) {
        if (error != nullptr) {
            *error =
                QStringLiteral("The file %1 could not be written.").arg(QFileInfo(path).fileName());
        }
        return false;
    }
    return true;
}

bool WritePdf(const ReportPages& pages, const QString& path, QString* error) {
    // A default PrinterChoice means one copy of every page, in order.
    return WritePdf(pages, path, PageSequence(pages.Count(), PrinterChoice{}), error);
}

}  // namespace ql::report
