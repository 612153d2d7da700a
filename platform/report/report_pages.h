#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPageLayout>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstring>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;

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

// An allocator whose every block is wiped before it goes back to the heap, so that a buffer
// that grows, shrinks or is dropped leaves no deciphered text behind.
template <typename T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) {}
    T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* data, std::size_t count) {
        explicit_bzero(data, count * sizeof(T));
        std::allocator<T>().deallocate(data, count);
    }
    template <typename U>
    bool operator==(const WipingAllocator<U>&) const {
        return true;
    }
};

// One finished page. A long report holds thousands of pages, so the drawing steps are packed
// into one buffer (small numbers in a byte or two, texts as UTF-8) and unpacked when the page
// is drawn; a page of a hundred texts takes a few kilobytes instead of tens.
class Page {
  public:
    void Add(const PageItem& item);
    // The drawing steps in the order they were added.
    std::vector<PageItem> Items() const;
    int ItemCount() const { return count_; }
    // Keeps only the room the items take (a finished page).
    void Shrink() { bytes_.shrink_to_fit(); }

  private:
    std::vector<unsigned char, WipingAllocator<unsigned char>> bytes_;
    int count_ = 0;
};

// Empties the texts of unpacked items, so that deciphered values do not outlive their use.
void WipeTexts(std::vector<PageItem>& items);

// The finished pages of a report, held in memory only: preview, printing and copies replay
// them, so a report is laid out once however often it is shown or printed, and pages that
// carry deciphered passwords never reach a temporary file. The texts are wiped when the
// pages are dropped.
class ReportPages {
  public:
    // US Letter unless the printer set-up says otherwise.
    static constexpr QSize kLetter{8500, 11000};

    explicit ReportPages(QSize pageSize = kLetter) : pageSize_(pageSize) {}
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

// Which of the stored pages print, how often and in what order: the choices of the printer
// set-up, taken once when a run starts, so one run's choices never change another's.
struct PrinterChoice {
    enum class PageSet { All, Odd, Even };

    int copies = 1;
    bool collate = false;
    bool reverse = false;     // the last page first
    QString pageRanges = {};  // "2-4,7,9-": page numbers from 1; blank for every page
    // Every other page of those the ranges choose, counted from the first chosen one: the two
    // halves of a run printed on both sides of the sheets by hand.
    PageSet pageSet = PageSet::All;
};

// The pages (from 0) in the order they go to the printer: those in the ranges, of those the
// page set, last first when reversed; collated copies repeat that run (1 2 3 1 2 3),
// uncollated ones repeat each page (1 1 2 2 3 3). A range that names no page of the report
// prints nothing; a text that holds no range chooses every page.
std::vector<int> PageSequence(int pageCount, const PrinterChoice& choice);

// A portrait page, however `size` is turned.
QSize Portrait(QSize size);

// The sheet a page of `size` (mils, as it is read) goes on: the paper in its portrait form,
// turned to landscape when the page is wider than tall, without margins. Preview, PDF and
// printer all use it, so what is shown is what the paper gets.
QPageLayout PageLayoutFor(QSize size);

// Replays pages on a paged device (printer, PDF) in the order of `sequence`, each on a sheet
// of PageLayoutFor. False when the device could not be started.
bool PaintPages(QPagedPaintDevice& device, const ReportPages& pages,
                const std::vector<int>& sequence);

// The pages in the order of `sequence` as the bytes of a PDF file, made in memory.
QByteArray PdfBytes(const ReportPages& pages, const std::vector<int>& sequence);

// Writes the pages into a PDF file at `path` in the order of `sequence`. The file is made
// readable by its owner only (mode 0600), as every file with deciphered passwords is; it
// replaces a file of that name only once it is complete.
bool WritePdf(const ReportPages& pages, const QString& path, const std::vector<int>& sequence,
              QString* error = nullptr);
// Every page once.
bool WritePdf(const ReportPages& pages, const QString& path, QString* error = nullptr);

}  // namespace ql::report
