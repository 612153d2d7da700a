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

void Wipe(QString& text) {
    if (!text.isEmpty() && !text.isDetached()) {
        text.clear();  // shared with a copy of the pages that wipes it on its own
        return;
    }
    text.fill(QChar(0));
    text.clear();
}

}  // namespace

ReportPages::~ReportPages() {
    Clear();
}

Page& ReportPages::Add() {
    pages_.emplace_back();
    return pages_.back();
}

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
    QStringList lines;
    for (const PageItem& item : At(index).items) {
        if (item.kind == PageItem::Kind::Text || item.kind == PageItem::Kind::CheckBox) {
            lines.append(item.text);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

void ReportPages::Paint(int index, QPainter& painter, double dotsPerInch) const {
    painter.save();
    painter.scale(dotsPerInch / 1000.0, dotsPerInch / 1000.0);
    painter.setBrush(Qt::NoBrush);
    for (const PageItem& item : At(index).items) {
        QPen pen(item.colour.isValid() ? item.colour : QColor(Qt::black));
        pen.setWidth(std::max(1, item.penWidth));
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        switch (item.kind) {
            case PageItem::Kind::Text:
                if (item.font >= 0 && size_t(item.font) < fonts_.size()) {
                    painter.setFont(fonts_[size_t(item.font)]);
                }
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
                painter.drawText(QPointF(box.right() + side / 2.0, item.baseline), item.text);
                break;
            }
        }
    }
    painter.restore();
}

void ReportPages::Clear() {
    for (Page& page : pages_) {
        for (PageItem& item : page.items) {
            Wipe(item.text);
        }
    }
    pages_.clear();
}

namespace {

// The page numbers (from 1) that `ranges` names among `pageCount`; every page when the text
// holds no range at all.
std::vector<bool> PagesInRanges(int pageCount, const QString& ranges) {
    static const QRegularExpression kRange(QStringLiteral("^\\s*(\\d*)\\s*(-?)\\s*(\\d*)\\s*$"));
    std::vector<bool> chosen(size_t(pageCount) + 1, false);
    bool any = false;
    for (const QString& part : ranges.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = kRange.match(part);
        if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(3).isEmpty())) {
            continue;
        }
        const bool span = !match.captured(2).isEmpty();
        const int from = match.captured(1).isEmpty() ? 1 : match.captured(1).toInt();
        const int to = !span                         ? from
                       : match.captured(3).isEmpty() ? pageCount
                                                     : match.captured(3).toInt();
        any = true;
        for (int page = std::max(1, from); page <= std::min(to, pageCount); ++page) {
            chosen[size_t(page)] = true;
        }
    }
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
    if (choice.reverse) {
        std::reverse(run.begin(), run.end());
    }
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
    const QPageSize pageSize(QSizeF(paper.width() / 1000.0, paper.height() / 1000.0),
                             QPageSize::Inch, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(
        pageSize, size.width() > size.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0));
}

bool PaintPages(QPagedPaintDevice& device, const ReportPages& pages,
                const std::vector<int>& sequence) {
    device.setPageLayout(PageLayoutFor(pages.PageSize()));
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    const double dpi = device.logicalDpiX();
    bool first = true;
    for (int index : sequence) {
        if (!first && !device.newPage()) {
            painter.end();
            return false;
        }
        first = false;
        pages.Paint(index, painter, dpi);
    }
    return painter.end();
}

QByteArray PdfBytes(const ReportPages& pages, const std::vector<int>& sequence) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setCreator(QStringLiteral("Quillock"));
        pdf.setResolution(1200);
        if (!PaintPages(pdf, pages, sequence)) {
            return {};
        }
    }
    return buffer.data();
}

bool WritePdf(const ReportPages& pages, const QString& path, const std::vector<int>& sequence,
              QString* error) {
    const QByteArray bytes = PdfBytes(pages, sequence);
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
    return WritePdf(pages, path, PageSequence(pages.Count(), PrinterChoice{}), error);
}

}  // namespace ql::report
