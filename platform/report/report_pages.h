#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

class QPainter;
class QPrinter;

namespace ql::report {

// One drawing step of a finished page, in mils from the page's top left corner.
struct PageItem {
    enum class Kind { Text, Line, Box, CheckBox };
    Kind kind = Kind::Text;
    QRect rect;        // Text: left, top, width and line height; Line: from top left to
                       // bottom right (one of width and height is 0)
    int baseline = 0;  // Text: the baseline's y
    QString text;
    int font = -1;  // Text: index into ReportPages::Fonts()
    QColor colour = Qt::black;
    int penWidth = 10;
    bool checked = false;
};

struct Page {
    std::vector<PageItem> items;
};

// The finished pages of a report, held in memory only: preview, printing and copies replay
// them, so a report is laid out once however often it is shown or printed, and pages that
// carry deciphered passwords never reach a temporary file. The texts are wiped when the
// pages are dropped.
class ReportPages {
  public:
    // US Letter unless the printer set-up says otherwise.
    static constexpr QSize kLetter{8500, 11000};

    explicit ReportPages(QSize pageSize = kLetter) : pageSize_(pageSize) {}
    ~ReportPages();
    ReportPages(ReportPages&&) noexcept = default;
    ReportPages& operator=(ReportPages&&) noexcept = default;
    ReportPages(const ReportPages&) = default;
    ReportPages& operator=(const ReportPages&) = default;

    QSize PageSize() const { return pageSize_; }
    int Count() const { return int(pages_.size()); }
    bool Empty() const { return pages_.empty(); }
    const Page& At(int index) const { return pages_[size_t(index)]; }
    Page& At(int index) { return pages_[size_t(index)]; }
    Page& Add();
    // The font index of a device font (DeviceFont), adding it when new.
    int AddFont(const QFont& deviceFont);
    const std::vector<QFont>& Fonts() const { return fonts_; }
    // The texts of a page in drawing order, one per line (tests and checks).
    QString PageText(int index) const;

    // Draws one page on a painter whose device has `dotsPerInch` resolution and whose origin
    // is the page's top left corner.
    void Paint(int index, QPainter& painter, double dotsPerInch) const;

    void Clear();

  private:
    QSize pageSize_;
    std::vector<Page> pages_;
    std::vector<QFont> fonts_;
};

// The order in which pages go to the printer for a number of copies: collated, the whole
// report again and again (1 2 3 1 2 3); otherwise each page its copies in a row (1 1 2 2 3 3).
std::vector<int> PageSequence(int pageCount, int copies, bool collate);

// Replays pages on a printer (or PDF printer) in the order of `sequence`; the printer's own
// copy count is left alone and should be 1. False when the printer could not be started.
bool PaintPages(QPrinter& printer, const ReportPages& pages, const std::vector<int>& sequence);

// Writes the pages into a PDF file at `path`, in the order of PageSequence.
bool WritePdf(const ReportPages& pages, const QString& path, int copies = 1, bool collate = true,
              QString* error = nullptr);

}  // namespace ql::report
