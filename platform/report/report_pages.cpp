#include "platform/report/report_pages.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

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

std::vector<int> PageSequence(int pageCount, int copies, bool collate) {
    std::vector<int> sequence;
    copies = std::max(1, copies);
    if (pageCount <= 0) {
        return sequence;
    }
    sequence.reserve(size_t(pageCount) * size_t(copies));
    if (collate) {
        for (int copy = 0; copy < copies; ++copy) {
            for (int page = 0; page < pageCount; ++page) {
                sequence.push_back(page);
            }
        }
    } else {
        for (int page = 0; page < pageCount; ++page) {
            for (int copy = 0; copy < copies; ++copy) {
                sequence.push_back(page);
            }
        }
    }
    return sequence;
}

bool PaintPages(QPrinter& printer, const ReportPages& pages, const std::vector<int>& sequence) {
    const QSize size = pages.PageSize();
    printer.setFullPage(true);
    printer.setPageSize(
        QPageSize(QSizeF(size.width() / 1000.0, size.height() / 1000.0), QPageSize::Inch));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    const double dpi = printer.resolution();
    bool first = true;
    for (int index : sequence) {
        if (!first && !printer.newPage()) {
            painter.end();
            return false;
        }
        first = false;
        pages.Paint(index, painter, dpi);
    }
    return painter.end();
}

bool WritePdf(const ReportPages& pages, const QString& path, int copies, bool collate,
              QString* error) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setCreator(QStringLiteral("Quillock"));
    if (!PaintPages(printer, pages, PageSequence(pages.Count(), copies, collate))) {
        if (error != nullptr) {
            *error =
                QStringLiteral("The file %1 could not be written.").arg(QFileInfo(path).fileName());
        }
        return false;
    }
    return true;
}

}  // namespace ql::report
