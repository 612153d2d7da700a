// A list printed as a report: the columns fitted to the page, a header that says what was
// printed, one line per row and the column totals.
#include "listext/list_print.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QStringList>
#include <QTableView>
#include <algorithm>
#include <map>
#include <memory>
#include <numeric>

#include "listext/format_list.h"
#include "listext/list_ext_class.h"
#include "listext/list_graph.h"
#include "platform/report/report.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/message_service.h"
#include "platform/runtime/picture.h"
#include "platform/storage/data_file.h"
#include "platform/ui/browse_manager.h"
#include "platform/ui/window_manager.h"

namespace ql {

// Measured in the same units as the page width, e.g. 8 points give a gap of 48.
int PrintColumnGap(int points) {
    return 6 * points;
}

namespace {

// Takes the wider of the caption (measured in the caption style) and the widest value (in the data
// style). Each side adds its number of indent steps at 2 units per point, and the gap is added
// last. E.g. at 8 points, a caption indent of 1 adds 16.
int NeededWidth(const PrintColumnText& column, int points, const PrintTextWidth& width) {
    const int indent = 2 * points;
    const int caption = width(column.caption, points, true) + column.captionIndent * indent;
    const int data = width(column.widest, points, false) + column.dataIndent * indent;
    return std::max(caption, data) + PrintColumnGap(points);
}

// Summed in 64 bits so many wide columns cannot overflow an int.
int64_t Total(const std::vector<int>& widths) {
    return std::accumulate(widths.begin(), widths.end(), int64_t{0});
}

}  // namespace

ListPrintFit FitListColumns(const std::vector<PrintColumnText>& columns, int pageWidth,
                            int maxPoints, int minPoints, const PrintTextWidth& width) {
    ListPrintFit fit;
    // With no columns or no page width, the default-constructed fit is returned.
    if (columns.empty() || pageWidth <= 0) {
        return fit;
    }
    // The two sizes may come in either order, and the smallest is at least 1.
    const int smallest = std::max(1, std::min(maxPoints, minPoints));
    const int largest = std::max({smallest, maxPoints, minPoints});
    // Tries each size from the largest down; the first size whose widths fit wins. When none fits,
    // the widths measured at the smallest size stay.
    for (int points = largest; points >= smallest; --points) {
        fit.points = points;
        fit.widths.clear();
        for (const PrintColumnText& column : columns) {
            fit.widths.push_back(NeededWidth(column, points, width));
        }
        if (Total(fit.widths) <= pageWidth) {
            break;
        }
    }
    // Even the smallest size is too wide: the rightmost columns give way.
    int64_t total = Total(fit.widths);
    // The rightmost columns are dropped until the rest fit or only one is left. The number of
    // widths returned is the number of columns that print.
    while (fit.widths.size() > 1 && total > pageWidth) {
        total -= fit.widths.back();
        fit.widths.pop_back();
    }
    // A single column still wider than the page is set to exactly the page width.
    if (total > pageWidth) {
        fit.widths.front() = pageWidth;
        total = pageWidth;
    }
    const int left = int(pageWidth - total);
    // The page's spare width is shared out equally, and the remainder goes to the last column.
    // E.g. page 1000 with widths 300 and 400: spare 150 each, giving 450 and 550. With 301 left
    // over, the last column gets 151.
    const int spare = left / int(fit.widths.size());
    for (int& w : fit.widths) {
        w += spare;
    }
    fit.widths.back() += left - spare * int(fit.widths.size());
    return fit;
}

namespace {

// Around the printout on the page.
constexpr int kMargin = 600;
// Where the values stand after their labels in the header.
constexpr int kValueX = 583;
// The width kept at the right end of the title line for the page number.
constexpr int kPageNumberWidth = 1600;

// Maps a column's justification letter to the report's justification; any other letter means left.
report::Justify DataJustify(QChar j) {
    switch (j.unicode()) {
        case u'C':
            return report::Justify::Center;
        case u'R':
            return report::Justify::Right;
        case u'D':
            return report::Justify::Decimal;
        default:
            return report::Justify::Left;
    }
}

// Captions over decimal-aligned columns are right-justified.
report::Justify CaptionJustify(QChar j) {
    switch (j.unicode()) {
        case u'C':
            return report::Justify::Center;
        case u'R':
        case u'D':
            return report::Justify::Right;
        default:
            return report::Justify::Left;
    }
}

report::Control TextControl(const QString& text, report::MilRect rect, const QFont& font) {
    report::Control c;
    c.kind = report::ControlKind::Text;
    c.text = text;
    c.rect = rect;
    c.font = font;
    return c;
}

// A control the report fills in itself, formatted by `picture`: the page number, the date or the
// time.
report::Control Shown(report::ControlKind kind, const char* picture, report::MilRect rect,
                      const QFont& font) {
    report::Control c;
    c.kind = kind;
    c.picture = picture;
    c.rect = rect;
    c.font = font;
    return c;
}

// A vertical rule of pen width 2 at `x`, with zero width and the given height, and with `stretch`
// set.
report::Control ColumnLine(int x, int y, int height) {
    report::Control c;
    c.kind = report::ControlKind::Line;
    c.rect = {x, y, 0, height};
    c.penWidth = 2;
    c.stretch = true;
    return c;
}

// Detail and total fields are named "C0", "C1", and so on; the same names carry each row's values
// to the writer.
QString ValueName(size_t column) {
    return QStringLiteral("C%1").arg(column);
}

// The view's order as components, "UPPER(P_:Service),-P_:Name".
QString OrderText(const std::vector<OrderPart>& order, const TableSchema& schema) {
    QStringList parts;
    for (const OrderPart& part : order) {
        // Order parts whose field index lies outside the schema are skipped.
        if (part.field >= schema.fields.size()) {
            continue;
        }
        // The file prefix and the field name joined by a colon, e.g. "P_:Service".
        QString name = QString::fromStdString(schema.prefix + ":" + schema.fields[part.field].name);
        if (part.noCase) {
            name = QStringLiteral("UPPER(") + name + u')';
        }
        parts << (part.descending ? QStringLiteral("-") : QString()) + name;
    }
    return parts.join(u',');
}

void SendToPrinter(std::shared_ptr<const report::ReportPages> pages, const QString& jobName) {
    report::Printing().Print(std::move(pages), report::Printing().Choice(), jobName,
                             [](bool printed, const QString& error) {
                                 // Told as the reports tell it: one title for every
                                 // print failure.
                                 if (!printed) {
                                     Messages().Show(QStringLiteral("Print Error"), error,
                                                     MessageIcon::Stop, MessageButtons::Ok);
                                 }
                             });
}

}  // namespace

void ListExtClass::PrintPreview(std::shared_ptr<const report::ReportPages> pages,
                                std::function<void(bool)> done) {
    report::PreviewRequest request;
    // The preview is titled with the list window's trimmed title.
    request.title = window_->windowTitle().trimmed();
    report::Previews().Preview(std::move(pages), request,
                               [done = std::move(done)](report::PreviewResult answer) {
                                   // `done` gets true only when the preview's answer is Print.
                                   done(answer == report::PreviewResult::Print);
                               });
}

void ListExtClass::PrintList(const QString& mode) {
    // "Page" prints the rows the list shows and "View" walks the whole view; any other mode
    // returns without printing.
    const bool pageMode = mode == QLatin1String("Page");
    if (!pageMode && mode != QLatin1String("View")) {
        return;
    }
    SyncColumnsFromList(true);
    // Copied, so this printout keeps the columns as they were after the sync.
    const std::vector<ListColumn> columns = shown_;
    if (columns.empty()) {
        return;
    }

    // The values go into the report as the list shows them, left-justified.
    std::vector<QStringList> rows;
    std::map<size_t, double> totals;
    auto take = [&](const Record& record) {
        QStringList values;
        for (size_t i = 0; i < columns.size(); ++i) {
            const QString value = PictureText(record, columns[i]).trimmed();
            values << value;
            // Totals are kept only in View mode and only for columns with totalOk. The map is
            // keyed by column index, so only those columns get a total.
            if (!pageMode && columns[i].totalOk) {
                // Read back through the column's picture: "1,234" adds 1234.
                const std::optional<std::string> number =
                    Deformat(value.toStdString(), columns[i].picture.toStdString());
                // A value that does not read back through the picture adds 0.
                totals[i] += number ? QString::fromStdString(*number).toDouble() : 0.0;
            }
        }
        rows.push_back(values);
    };

    if (pageMode) {
        // The rows the list shows at the moment.
        const QTableView* view = list_->View();
        const BrowseModel& model = browse_->Model();
        // rowAt gives -1 when no row is at that point. A first row of -1 stops the loop, and a
        // last row of -1 (the viewport reaching past the last row) means up to the model's last
        // row.
        const int first = view->rowAt(0);
        int last = view->rowAt(view->viewport()->height() - 1);
        if (last < 0) {
            last = model.rowCount() - 1;
        }
        for (int row = first; first >= 0 && row <= last; ++row) {
            take(model.RecordAt(row));
        }
    } else {
        // PrepareViewWalk sets `total`, the count the progress is measured against. It starts at 1
        // so the division below is never by zero.
        int64_t total = 1;
        if (!PrepareViewWalk(total)) {
            return;
        }
        const std::unique_ptr<QProgressDialog> progress =
            OpenProgress(QStringLiteral("listPrintProgress"), Qt::NonModal);
        // Lets the progress dialog show before the walk starts, without taking user input.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const bool ok = WalkView([&](const Record& record) {
            take(record);
            // Capped at 100, e.g. 250 records of 1000 give 25. The dialog is repainted only when
            // the figure changes.
            const int percent = int(std::min<int64_t>(100, int64_t(rows.size()) * 100 / total));
            if (percent != progress->value()) {
                progress->setValue(percent);
                progress->repaint();
            }
            // Returning true keeps the walk going to the next record.
            return true;
        });
        progress->close();
        if (!ok) {
            // A printout that could not read every record is not one that looks complete.
            Messages().Show(QString::fromLatin1(kListExtTitle),
                            QString::fromStdString(browse_->Views().view().LastError().message),
                            MessageIcon::Stop, MessageButtons::Ok);
            return;
        }
    }
    ViewManager& views = browse_->Views();
    const QString orderText = OrderText(views.view().order(), views.file().schema());
    const QString filterText = FilterText();

    // Fonts: the list's own, at the fitted size.
    const QFont listFont = list_->View()->font();
    QString family = listFont.family();
    if (family == QLatin1String("MS Sans Serif")) {
        family = QStringLiteral("Arial");
    }
    // A weight of 0 is taken as 400.
    const int style = listFont.weight() == 0 ? 400 : int(listFont.weight());
    auto fontAt = [&](int points, int weight) {
        return report::MakeFont(family, points, weight, listFont.italic());
    };

    // A printout is at most 8 points whatever the list asks for; the field keeps the size the
    // print used.
    maxFontSize = kLargestPrintSize;
    // Each column's widest value, found at the largest size and measured again at each size.
    const int largest = std::max(maxFontSize, minFontSize);
    // The widest value is chosen once, by its width at the largest size. FitListColumns then
    // measures only that text at each smaller size.
    std::vector<PrintColumnText> texts;
    for (size_t i = 0; i < columns.size(); ++i) {
        PrintColumnText text;
        text.caption = columns[i].header.trimmed();
        text.captionIndent = columns[i].hoffset;
        text.dataIndent = columns[i].foffset;
        int widest = -1;
        const QFont font = fontAt(largest, style);
        for (const QStringList& row : rows) {
            const int w = report::TextWidth(row[qsizetype(i)], font);
            // On a tie, the first row's value stays.
            if (w > widest) {
                widest = w;
                text.widest = row[qsizetype(i)];
            }
        }
        texts.push_back(text);
    }
    // Laid out for the page as the set-up has it, turned to landscape or not.
    const QSize pageSize = report::Printing().PageSize();
    // The printable width, with a margin on each side.
    const int width = pageSize.width() - 2 * kMargin;
    const ListPrintFit fit = FitListColumns(
        texts, width, maxFontSize, minFontSize, [&](const QString& text, int points, bool caption) {
            return report::TextWidth(text, fontAt(points, caption ? headerStyle : style));
        });
    const int points = fit.points;
    const QFont dataFont = fontAt(points, style);
    const QFont captionFont = fontAt(points, headerStyle);
    // The data line height is the unit the header, detail and total bands are laid out in.
    const int lh = report::LineHeight(dataFont);

    report::ReportLayout layout;
    layout.font = dataFont;
    report::Band header{report::BandKind::PageHeader, QStringLiteral("header"), {}, {}};
    report::Band detail{report::BandKind::Detail, QStringLiteral("detail"), {}, {}};
    report::Band totalLine{report::BandKind::Total, QStringLiteral("totals"), {}, {}};

    static const SystemClock systemClock;
    // The `clock` member is used when set, and otherwise the system clock.
    const Clock& now = clock != nullptr ? *clock : systemClock;
    const QString title = window_->windowTitle().trimmed();
    QFont titleFont = dataFont;
    titleFont.setWeight(QFont::Bold);
    // The record count is cut to 20 characters and the font line to 40.
    const QString recordText = (QString::number(rows.size()) + QStringLiteral(" Records")).left(20);
    const QString fontText =
        (family + u' ' + QString::number(points) + QStringLiteral(" Point")).left(40);
    // Labels on the left, their values lined up after the widest of them.
    const int gap = PrintColumnGap(points);
    int valueX = kValueX;
    // The value column starts at kValueX at the least, moved right to clear the widest label plus
    // a gap.
    for (const char* label : {"Report Date", "Font:", "Order:", "Filter:"}) {
        valueX = std::max(valueX, report::TextWidth(QString::fromLatin1(label), dataFont) + gap);
    }
    // The date's width is today's date formatted as "@d17", plus a gap; the time is placed right
    // after it.
    const int dateWidth =
        report::TextWidth(QString::fromStdString(Format(double(now.Today()), "@d17").value_or("")),
                          dataFont) +
        gap;
    auto& h = header.controls;
    h.push_back(TextControl(title, {0, 0, width - kPageNumberWidth, lh}, titleFont));
    h.push_back(Shown(report::ControlKind::PageNumber, "@pPage <<<#p",
                      {width - kPageNumberWidth, 0, kPageNumberWidth, lh}, dataFont));
    h.back().justify = report::Justify::Right;
    h.push_back(TextControl(QStringLiteral("Report Date"), {0, lh, valueX, lh}, dataFont));
    h.push_back(Shown(report::ControlKind::Date, "@d17", {valueX, lh, dateWidth, lh}, dataFont));
    h.push_back(Shown(report::ControlKind::Time, "@t7",
                      {valueX + dateWidth, lh, width - valueX - dateWidth, lh}, dataFont));
    // The record count line has no label and starts at the left edge.
    const std::pair<const char*, QString> lines[] = {
        {"Font:", fontText}, {nullptr, recordText}, {"Order:", orderText}, {"Filter:", filterText}};
    int y = 2 * lh;
    for (const auto& [label, value] : lines) {
        const int x = label == nullptr ? 0 : valueX;
        if (label != nullptr) {
            h.push_back(TextControl(QString::fromLatin1(label), {0, y, valueX, lh}, dataFont));
        }
        // Each value is cut to 255 characters.
        h.push_back(TextControl(value.left(255), {x, y, width - x, lh}, dataFont));
        y += lh;
    }

    const int captionY = 6 * lh + lh / 2;
    const int headerHeight = captionY + lh + lh / 4;
    const int detailHeight = lh + 40;
    const int totalHeight = 2 * lh;
    const size_t printed = fit.widths.size();
    // With a single printed column, the fit always hands it the page's spare width, so its width
    // equals `width` and its values wrap.
    const bool oneTooWide = printed == 1 && fit.widths.front() == width;
    int x = 0;
    for (size_t i = 0; i < printed; ++i) {
        const ListColumn& column = columns[i];
        const int w = fit.widths[i];
        report::Control caption = TextControl(texts[i].caption, {x, captionY, w, lh}, captionFont);
        caption.justify = CaptionJustify(column.hjust);
        caption.indent = column.hoffset * 2 * points;
        h.push_back(caption);

        report::Control value;
        value.kind = report::ControlKind::Field;
        value.name = ValueName(i);
        // The value box is 20 units below the detail band's top and half a gap narrower than its
        // column.
        value.rect = {x, 20, w - PrintColumnGap(points) / 2, lh};
        value.font = dataFont;
        value.justify = DataJustify(column.fjust);
        value.indent = column.foffset * 2 * points;
        value.wrap = oneTooWide;
        detail.controls.push_back(value);
        if (column.totalOk) {
            // The total reuses the detail control, moved half a line down into the two-line total
            // band.
            value.rect.y = lh / 2;
            totalLine.controls.push_back(value);
        }
        // A border is drawn to the right of each bordered column except the last one printed, in
        // all three bands.
        if (column.border && i + 1 < printed) {
            h.push_back(ColumnLine(x + w, captionY, headerHeight - captionY));
            detail.controls.push_back(ColumnLine(x + w, 0, detailHeight));
            totalLine.controls.push_back(ColumnLine(x + w, 0, totalHeight));
        }
        x += w;
    }
    header.rect = {kMargin, kMargin, width, headerHeight};
    detail.rect = {0, 0, width, detailHeight};
    totalLine.rect = {0, 0, width, totalHeight};
    // The body runs from under the header to the bottom margin.
    layout.area = {kMargin, kMargin + headerHeight, width,
                   pageSize.height() - 2 * kMargin - headerHeight};
    layout.bands = {header, detail, totalLine};

    report::ReportWriter writer(layout, pageSize);
    writer.SetDateTime(now.Today(), now.Hundredths());
    report::BandValues values;
    for (const QStringList& row : rows) {
        values.Clear();
        // Only the columns the fit kept get values; the dropped columns are left out.
        for (size_t i = 0; i < printed; ++i) {
            values.Set(ValueName(i), row[qsizetype(i)]);
        }
        writer.Print(QStringLiteral("detail"), values);
    }
    if (!totals.empty()) {
        values.Clear();
        for (const auto& [i, sum] : totals) {
            // The sum is formatted back through the column's picture, e.g. 1234 as "1,234". When
            // that fails, the plain number is shown.
            const std::optional<std::string> shown = Format(sum, columns[i].picture.toStdString());
            values.Set(ValueName(i),
                       shown ? QString::fromStdString(*shown).trimmed() : QString::number(sum));
        }
        writer.Print(QStringLiteral("totals"), values);
    }
    if (!writer.Opened()) {
        writer.Print(report::BandKind::Detail, {});  // an empty list still prints its header
    }
    writer.Close();
    // The pages are shared, so the preview callback and the printer use the same copy.
    auto pages = std::make_shared<const report::ReportPages>(writer.TakePages());

    // pagePreview and allPreview decide, per mode, whether the preview comes before printing or
    // the printer is sent to at once.
    const bool preview = pageMode ? pagePreview : allPreview;
    if (!preview) {
        SendToPrinter(pages, title);
        return;
    }
    PrintPreview(pages, [pages, title](bool print) {
        if (print) {
            SendToPrinter(pages, title);
        }
    });
}

}  // namespace ql
