#include "platform/report/report_writer.h"

#include <algorithm>
#include <tuple>

#include "platform/runtime/clip_right.h"
#include "platform/runtime/picture.h"

namespace ql::report {
namespace {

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
    // A number picture pads its value with leading blanks to line it up in a fixed-pitch
    // column; the control justifies it itself, and blanks measured as text would make it
    // wider than its place and wrap it.
    const std::optional<std::string> shown = Format(value.trimmed().toStdString(), picture);
    return shown ? QString::fromStdString(*shown).trimmed() : value;
}

// What a footer leaves free at the bottom of the sheet at least: where printers cannot print.
constexpr int kBottomMargin = 250;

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
    fonts_.Clear();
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
    BandTexts texts;
    texts.text = [&](const Control& control) { return ValueText(control, values); };
    texts.checked = [&](const Control& control) {
        const QString value = values.Get(control.name).trimmed();
        return !value.isEmpty() && value != QLatin1String("0");
    };
    return LayOutBand(band, layout_, texts, pages_, fonts_);
}

int ReportWriter::FlowBottom() const {
    const int bottom = layout_.area.h > 0 ? layout_.area.Bottom() : pages_.PageSize().height();
    return std::min(bottom, footerTop_);
}

void ReportWriter::Place(const Rendered& band, int x, int y) {
    Page& page = pages_.At(pages_.Count() - 1);
    for (const PageItem& item : band.items) {
        PageItem placed = item;
        placed.rect.translate(x, y);
        placed.baseline += y;
        page.Add(placed);
    }
}

std::pair<int, int> ReportWriter::FlowLimits() {
    int top = layout_.area.y;
    if (const Band* header = layout_.FindBand(BandKind::PageHeader)) {
        top = std::max(top, header->rect.y + Render(*header, pageValues_).height);
    }
    int footerTop = pages_.PageSize().height();
    if (const Band* footer = layout_.FindBand(BandKind::PageFooter)) {
        // A footer grown by a large font rises so that it still ends on the sheet; one that
        // would leave no room for a line of text under a grown header goes as low as it can.
        const int lowest =
            pages_.PageSize().height() - kBottomMargin - Render(*footer, pageValues_).height;
        footerTop = std::max(0, std::min(footer->rect.y, lowest));
        if (footerTop - top < TallestLine()) {
            footerTop = std::max(footerTop, lowest);
        }
    }
    return {top, footerTop};
}

bool ReportWriter::StartsAPage(const Band& band, const BandValues& values) {
    return !pageOpen_ || (flowed_ && cursor_ + Render(band, values).height > FlowBottom());
}

bool ReportWriter::FitsOnAPage(const Band& band, const BandValues& values) {
    const auto [top, footerTop] = FlowLimits();
    const int bottom = layout_.area.h > 0 ? std::min(layout_.area.Bottom(), footerTop) : footerTop;
    return top + Render(band, values).height <= bottom;
}

void ReportWriter::StartPage() {
    pages_.Add();
    pageOpen_ = true;
    cursor_ = layout_.area.y;
    if (const Band* header = layout_.FindBand(BandKind::PageHeader)) {
        const Rendered rendered = Render(*header, pageValues_);
        Place(rendered, header->rect.x, header->rect.y);
    }
    std::tie(cursor_, footerTop_) = FlowLimits();
    flowed_ = false;
}

int ReportWriter::TallestLine() const {
    int tallest = 0;
    if (const Band* detail = layout_.FindBand(BandKind::Detail)) {
        for (const Control& control : detail->controls) {
            if (!control.hidden && IsText(control.kind)) {
                tallest = std::max(tallest, LineHeight(control.font.value_or(layout_.font)));
            }
        }
    }
    return tallest;
}

void ReportWriter::EndPage() {
    if (!pageOpen_) {
        return;
    }
    if (const Band* footer = layout_.FindBand(BandKind::PageFooter)) {
        Place(Render(*footer, pageValues_), footer->rect.x, footerTop_);
    }
    // The page is finished: it keeps only the room its items take.
    pages_.At(pages_.Count() - 1).Shrink();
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
    // A page that holds no flowing band's drawing yet (only an empty group header) is not
    // left for the next: it would print with its header alone.
    if (cursor_ + rendered.height > FlowBottom() && flowed_) {
        EndPage();
        StartPage();
        rendered = Render(band, values);  // for the page number it may show
    }
    // A band taller than a whole page goes on over as many pages as it needs, cut between
    // lines of text; lines and boxes are cut where the page ends.
    while (cursor_ + rendered.height > FlowBottom() && FlowBottom() > cursor_) {
        const int room = FlowBottom() - cursor_;
        // The cut goes above every line of text it would split, so that nothing is drawn
        // below the page's flowing area; only a line taller than the whole room is drawn
        // whole where it starts, so that each page takes some of the band.
        const auto atomic = [](const PageItem& item) {
            return item.kind == PageItem::Kind::Text || item.kind == PageItem::Kind::CheckBox;
        };
        int cut = room;
        for (bool lowered = true; lowered;) {
            lowered = false;
            for (const PageItem& item : rendered.items) {
                if (atomic(item) && item.rect.y() < cut &&
                    item.rect.y() + item.rect.height() > cut) {
                    cut = item.rect.y();
                    lowered = true;
                }
            }
        }
        if (cut <= 0) {
            cut = room;
            for (const PageItem& item : rendered.items) {
                if (atomic(item) && item.rect.y() <= 0) {
                    cut = std::max(cut, item.rect.y() + item.rect.height());
                }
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
        flowed_ = true;
        if (std::none_of(tail.items.begin(), tail.items.end(), atomic)) {
            // What is left holds no text (blank room, the band's closing rule): it would make
            // a page with the header alone.
            cursor_ = FlowBottom();
            return;
        }
        EndPage();
        StartPage();
        rendered = std::move(tail);
    }
    Place(rendered, x, cursor_);
    cursor_ += rendered.height;
    flowed_ = flowed_ || !rendered.items.empty();
}

}  // namespace ql::report
