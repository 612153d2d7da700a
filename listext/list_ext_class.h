#pragma once

#include <QByteArray>
#include <QFont>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "listext/format_list.h"
#include "listext/list_column.h"
#include "platform/ui/query_manager.h"

class QProgressDialog;

namespace ql {

namespace report {
class ReportPages;
}

class BrowseManager;
class Clock;
class PopupMenuManager;
class Record;
class WindowManager;

// The list extension a browse window owns beside its list: it describes every column the
// list can show, keeps the list's FORMAT in step with that description, lets the user
// sort on any column in both directions, move, hide, re-justify and best-fit columns with
// the mouse, the keyboard or the popup menu, remembers the list's layout in a settings
// file, and filters the list on the value under the mouse.
//
// Calling order in a browse window: Init (after the BrowseManager exists) ->
// AddSortOrders -> RestoreLayout -> the window's list events go to HandleEvent (see
// there for the ones the browse handles itself) -> SaveLayout when the window closes.
//
// A derived class supplies the browse's side: DescribeColumns and BindSortOrder, and
// optionally SortColumnChanged.
class ListExtClass {
  public:
    // Event numbers of the list and its popup.
    enum Event : int {
        kHeaderPress = 1025,  // left button down
        kButtonUp = 1026,     // left button up: the browse calls EndColumnDrag
        kEndPress = 1028,     // the press became a drag
        kRightDown = 1029,    // right button down
        kRightUp = 1030,      // right button up: the browse calls HeaderPopup
        kResetWindow = 1031,  // the browse re-reads its list (and takes ColumnSortState)
        kDragMove = 1032,     // the drag box follows the pointer
        kMoveLeft = 1034,
        kMoveRight = 1035,
        kResetToDefault = 1036,
        kHideColumn = 1065,
        kBestFitAll = 1067,
        kSortOn = 1068,
        kPrintPage = 1069,
        kPrintView = 1070,
        kGraph = 1071,
        kExportAscii = 1072,
        kExportHtml = 1073,
        kFilterEqual = 1074,
        kFilterLess = 1075,
        kFilterGreater = 1076,
        kFilterNotEqual = 1077,
        kCancelFilter = 1078,
        kToggleFilterEqual = 1079,
    };

    // Sort-mark modes.
    static constexpr char kTextBar[] = "Text Bar";
    static constexpr char kUnderline[] = "Underline";
    static constexpr char kHeaderToken[] = ">Header";

    ListExtClass();
    virtual ~ListExtClass();
    ListExtClass(const ListExtClass&) = delete;
    ListExtClass& operator=(const ListExtClass&) = delete;

    // Options the owner sets before Init.
    bool upper = false;         // sort orders and filters on text columns ignore case
    bool graph = false;         // "Graph on" may be offered
    bool printView = false;     // "Print All" may be offered
    bool printPage = false;     // "Print Page" may be offered
    bool filterShared = false;  // a column filter applies to every sort order of the list
    bool filterEqual = false;   // the "<" and ">" filters include the value itself
    QString asciiFileName = QStringLiteral("XPort.CSV");
    QString htmlFileName = QStringLiteral("XPort.HTM");
    QChar separator = u',';     // between two values of the text export
    bool browseHeader = false;  // the exports start with the column captions
    bool shellExecute = false;  // an exported file is opened with the desktop's program
    int maxFontSize = 14;       // the largest and smallest sizes a printout is fitted at; the print
    int minFontSize = 6;        // sets the largest to kLargestPrintSize
    static constexpr int kLargestPrintSize = 8;
    bool allPreview = true;        // "Print All" shows the printout before it is printed
    bool pagePreview = false;      // so does "Print Page"
    int headerStyle = 400;         // the weight of the printed captions
    const Clock* clock = nullptr;  // the printout's date and time; the system's when unset

    // Binds the extension to the browse's list: takes over the list's header (the list
    // then follows its FORMAT), creates the query the filters use, calls DescribeColumns
    // and puts the described columns' FORMAT on the list as its designed layout. The
    // browse's model must already have one column per list queue field, in queue order
    // (queue field n is model column n - 1); a description that does not fit it throws
    // std::logic_error.
    // `visual` is the sort-mark mode; `allowResize` says whether RestoreLayout also puts
    // the list's saved position and size back; `mask` gates the popup items.
    void Init(WindowManager& window, BrowseManager& browse, PopupMenuManager& popup,
              const QString& iniFileName, const QString& visual, bool allowResize, uint32_t mask);

    // Replaces the designed layout with the window's own (before RestoreLayout). False
    // when the text is not a FORMAT of the described fields.
    bool SetDesignedFormat(const QString& format);

    // Adds the items to the popup and two sort orders (ascending, descending) per sortable
    // column. With `newOrders` each column's key text starts its order; otherwise the
    // components are appended to the order BindSortOrder left current. The browse's
    // current order is kept.
    void AddSortOrders(bool newOrders);

    // Puts back the layout saved for the list under "ListExt<item>-<listName>" in
    // `section` of the settings file. A saved layout made for another designed FORMAT is
    // discarded, and one that does not read as a FORMAT of the described fields leaves
    // the designed layout in place.
    void RestoreLayout(const QString& listName, const QString& section);
    // Stores the layout, the previous sort column and its direction. False when the
    // settings file could not be written.
    bool SaveLayout(int previousColumn, int direction, const QString& listName,
                    const QString& section);

    // The dispatcher of the list's and the popup's events. The browse handles 1026
    // (EndColumnDrag), 1030 (HeaderPopup, else ShowPopup) and 1031 (re-read its list;
    // while ViewOrderRequested, select ColumnSortState's order) itself.
    void HandleEvent(int event);
    // The window's alert keys: Alt+F11 (1146) BestFitAll, Alt+F12 (1147) ResetToDefault,
    // Alt+R (1106) ToggleListProperty, Alt+M (1101) PopupAtColumn. True when handled.
    bool HandleKey(int keyCode);

    // --- sorting ---
    // Sorts on CurrentColumn(); sorting on the sort column again turns its direction.
    void SortOnColumn();
    // The browse order for the sort column (its ascending order, plus 1 when descending),
    // 0 when there is none; marks the sort column.
    int ColumnSortState();
    void SetSortMark();
    void RemoveSortMark();
    // Right button up: on a header cell the "Cancel|Key Sequence|File Sequence" menu is
    // shown and true returned; elsewhere false.
    bool HeaderPopup();
    // What "Key Sequence" (fileOrder false) and "File Sequence" (true) do: the sort on a
    // column ends and the browse is reset in its own or in file order.
    void ChooseSequence(bool fileOrder);
    // Left button up: ends a header drag with a move, or a click with a sort.
    // `showMessage` tells the user when the clicked column cannot be sorted on.
    void EndColumnDrag(bool showMessage);

    // --- columns ---
    // Writes the shown columns' FORMAT to the list.
    void BuildFormat();
    // Rebuilds the shown columns from the list's FORMAT.
    void ParseFormat();
    // Reads the shown columns' settings back from the list; with keepSortColumn false the
    // sort column is first remembered by its field, so it is found again wherever it went.
    void SyncColumnsFromList(bool keepSortColumn);
    void MoveColumnLeft();
    void MoveColumnRight();
    void HideColumn();
    void ToggleItem(const QString& name);
    void ApplyDataJustification();
    void ApplyHeaderJustification();
    // A double-click on a column edge fits that column to its widest value and is
    // consumed; one on the header or below the rows is consumed; true when consumed.
    bool BestFitColumn();
    void BestFitAll();
    void ResetToDefault();
    void RestoreColumnSet(int control);

    // --- export ---
    // Write every record of the list, in its current order and within its filters, to
    // asciiFileName (delimited text) or htmlFileName (an HTML table): the shown columns
    // in list order, each value as its column's picture shows it (list_export.h gives the
    // layouts). A small progress window shows while the file is written. The file is
    // replaced at once and whole (created private to its owner); when it cannot be
    // written, or the records cannot be read, the user is told and an older file of that
    // name stays as it was. With shellExecute the written file is then opened, as a local
    // file, with the program the desktop has for it.
    void ExportAscii();
    void ExportHtml();

    // --- printing (list_print.cpp) ---
    // Prints the list as a report fitted to the page width: "View" every record of the
    // list in its current order and within its filters, with a totals line for the columns
    // that carry totals; "Page" the rows the list shows. The shown columns print in list
    // order with their captions and pictures under a header of title, date and time, page
    // number, font, record count, order and filter. Any other mode prints nothing.
    void PrintList(const QString& mode);

    // --- graph ---
    // Counts the values of CurrentColumn() over every record of the list, in its current
    // order and within its filters, and opens the graph window of those categories
    // (list_graph_window.h) window-modal to the list's window. A small progress window
    // shows while the records are read; Esc there asks whether to quit. The user is told
    // ("ListExt") when the column has no category or only one, or more than 150.
    void Graph();

    // --- windows (each window-modal to the list's window; the call returns at once) ---
    // One number of the column under the mouse at the last button down (WID width, HOS
    // caption offset, DOS data offset) or of the list box (XPS, YPS, BWI, BHI position and
    // size, LHI line height), applied at each change. Any other item does nothing.
    virtual void EditAttribute(const QString& item);
    // The caption of the current column, for the item "HDR"; any other item does nothing.
    virtual void EditHeaderText(const QString& item);
    // The four colours of the current column.
    virtual void EditColumnColors();
    // Which fields the list shows, in which order, and every column's and the list box's
    // settings; `done` runs once the window has closed.
    virtual void ListProperties(std::function<void()> done = {});
    // The font dialog for the list's font (window-modal to `parent`); the list takes the
    // chosen font at once.
    void ChooseListFont(QWidget* parent);
    // The graph colours and legend font in the settings file's "ListExtPreferences";
    // `done` runs once the window has closed and the preferences are written.
    virtual void Preferences(std::function<void()> done = {});

    // --- popup menu and keyboard ---
    // Checks, texts and enabling of the items for CurrentColumn() and the current row.
    void PrepareMenu();
    // Shows the popup at a global position; a chosen item of the extension posts its
    // event to the window and an empty name is returned, any other item's name is
    // returned for the browse to act on.
    QString ShowPopup(const QPoint& globalPosition);
    void ToggleListProperty();
    // The menu for the selected column (nothing while none is selected), shown under the
    // current row. Answers as ShowPopup.
    QString PopupAtColumn();
    // The menu key's menu: for the selected column or, while none is selected, the column of
    // the focus cell (rows are selected whole). Answers as ShowPopup.
    QString PopupAtFocus();

    // --- state the browse reads and sets ---
    FormatList& List() { return *list_; }
    QueryManager& Query() { return query_; }
    const std::vector<ListColumn>& ShownColumns() const { return shown_; }     // SQ
    const std::vector<ListColumn>& AllColumns() const { return all_; }         // FQ
    const std::vector<SavedFormat>& SavedFormats() const { return formats_; }  // FORQ
    int CurrentColumn() const { return currentCol_; }
    void SetCurrentColumn(int listColumn) { currentCol_ = listColumn; }
    // The list column carrying the sort, 0 when none.
    int SortColumn() const { return sortColumn_; }
    void SetSortColumn(int listColumn) { sortColumn_ = listColumn; }
    // The direction restored for the sort column (0 ascending, 1 descending).
    int RestoredDirection() const { return ascDesc_; }
    // The sort column's direction, 0 when there is no sort column.
    int SortDirection() const;
    // Set when the browse is to take the sort column's order; the browse clears it.
    bool ViewOrderRequested() const { return viewOrder_; }
    void SetViewOrderRequested(bool on) { viewOrder_ = on; }
    // Set when the user chose file order.
    bool FileOrderRequested() const { return fileSeqOn_; }
    void SetFileOrderRequested(bool on) { fileSeqOn_ = on; }
    // The caller's title text for the "Text Bar" mark.
    void SetTitleText(const QString& text) { titleText_ = text; }
    uint32_t Mask() const { return mask_; }
    // The popup item's event, 0 for names that are not the extension's.
    int EventOfItem(const QString& name) const;

    // The FORMAT the list was designed with (as RestoreLayout compares it).
    const QString& DesignedFormat() const { return defFormat_; }

    // A column's name in every window of the list: the caption the list's header shows for
    // it (without the ">Header" sort mark), else its description when it has no caption.
    QString ColumnName(const ListColumn& column) const;
    // The filters in force as "Service=abc AND Name>=b", each field named as ColumnName
    // names it; empty while no filter is set.
    QString FilterText() const;

  protected:
    // Hands over the column descriptions: calls AddField, then AddSavedFormat once per
    // column set (at least once).
    virtual void DescribeColumns() = 0;
    // Registers a new sort order with the browse for sortable column `ordinal` (counting
    // the sortable columns from 1) and answers its number, 0 when it cannot be sorted.
    virtual int BindSortOrder(int ordinal) = 0;
    // Told after the sort column changed.
    virtual void SortColumnChanged() {}
    // Shows a finished printout; `done` receives true when the user asked to print it.
    virtual void PrintPreview(std::shared_ptr<const report::ReportPages> pages,
                              std::function<void(bool)> done);
    // A record's value in a column as the graph counts it: the field as the column's
    // picture shows it, left-justified, at most 100 characters. A derived list may
    // group values here (WeekdayName, MonthName, FourHourBand, SixHourBand).
    virtual QString FormatValue(const Record& record, const ListColumn& column) const;

    // Reads the packed descriptions (column_descriptions.h); a table that does not read
    // is a fault of the program and throws std::logic_error.
    void AddField(const QByteArray& columns, int count, const QByteArray& sorts = {},
                  int sortCount = 0, const QByteArray& appended = {});
    void AddSavedFormat(int control);

    // The described column being bound (for BindSortOrder).
    const ListColumn& BindingColumn() const { return all_[bindingRow_]; }
    BrowseManager& Browse() const { return *browse_; }
    WindowManager& Window() const { return *window_; }

  private:
    friend class ListPropertiesWindow;

    // The column colour window for CurrentColumn(), window-modal to `caller`.
    void RunColumnColors(QWidget* caller);
    ListColumn* ShownRow(int listColumn);
    ListColumn* FieldRow(int qnos);
    QString PopupUnderColumn(int column);
    void PutLayoutOnList(int listColumn);
    void PushFormat();
    int MeasureColumn(const ListColumn& column) const;
    static int Extras(const ListColumn& column);
    void ApplyFilter(int event);
    void PutFilterOnViews();
    void MoveColumn(int step);
    void Post(int event);
    QString TitleWith(const QString& middle) const;
    QString CurrentValue(const ListColumn& column, bool formatted) const;
    void Export(bool html);
    // The "Progress..." window of a pass over the list, shown.
    std::unique_ptr<QProgressDialog> OpenProgress(const QString& objectName,
                                                  Qt::WindowModality modality) const;
    // Puts the list's order, range and filters on its view and gives the number of
    // records expected (at least 1); false when the view refused them.
    bool PrepareViewWalk(int64_t& total);
    // Reads every record of the view a page at a time and hands each to `visit` until
    // it answers false. False when a read failed (the view's LastError says why).
    bool WalkView(const std::function<bool(const Record&)>& visit);
    // The column's field exactly as its picture shows it.
    QString PictureText(const Record& record, const ListColumn& column) const;
    QString ExportValue(const Record& record, const ListColumn& column) const;

    static constexpr char kListExtTitle[] = "ListExt";

    WindowManager* window_ = nullptr;
    BrowseManager* browse_ = nullptr;
    PopupMenuManager* popup_ = nullptr;
    FormatList* list_ = nullptr;
    QueryManager query_;
    QString iniFileName_;
    QString visual_;
    bool allowResize_ = false;
    uint32_t mask_ = 0;

    std::vector<ListColumn> all_;                    // FQ
    std::vector<ListColumn> shown_;                  // SQ
    std::vector<SortComponent> sortComponents_;      // SOQ
    std::vector<SortComponent> appendedComponents_;  // AOQ
    bool applyAll_ = false;
    std::vector<SavedFormat> formats_;  // FORQ
    size_t currentFormat_ = 0;
    std::map<QString, int> itemEvents_;
    size_t bindingRow_ = 0;

    QString defFormat_;
    QFont defFont_;
    int defLineHeight_ = 0;
    bool defHScroll_ = true, defVScroll_ = true;
    QRect defGeometry_;

    int currentCol_ = 0;
    int sortColumn_ = 0;
    int ascDesc_ = 0;
    int qnos_ = 0;
    bool viewOrder_ = false;
    bool fileSeqOn_ = false;
    bool restoreHeader_ = false;
    QChar hdrToken_ = u'>';
    QString titleText_;
    int hpos_ = 0;
};

}  // namespace ql
