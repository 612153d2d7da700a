/*
 * Adds column handling to a browse list: a FormatList keeps the table view and a FORMAT in step,
 * and this class holds two sets of column rows, all_ for every described field and shown_ for the
 * list's columns in order. Both sets are matched by their queue position qnos. Mouse, key and
 * popup-menu actions arrive as event numbers in HandleEvent and HandleKey. They change the rows,
 * then push them to the list as a new FORMAT or as single-column updates, and SyncColumnsFromList
 * reads widths the user dragged back in. Sorting state, kept in sortColumn_, qnos_ and the sort
 * mark, follows its field across column moves. Filters picked from a cell value are gathered in
 * query_ and put on the browse's views.
 */
#include "listext/list_ext_class.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTableView>
#include <QUrl>
#include <algorithm>
#include <stdexcept>

#include "listext/column_descriptions.h"
#include "listext/list_export.h"
#include "listext/list_ext_menu.h"
#include "listext/list_format.h"
#include "listext/list_graph.h"
#include "listext/list_graph_window.h"
#include "listext/preferences_window.h"
#include "listext/sort_key.h"
#include "platform/runtime/atomic_file.h"
#include "platform/runtime/message_service.h"
#include "platform/runtime/picture.h"
#include "platform/ui/browse_manager.h"
#include "platform/ui/popup_menu_manager.h"
#include "platform/ui/window_manager.h"

namespace ql {

namespace {

// Longest formatted value shown in the filter items of the popup menu.
constexpr int kMaxMenuValue = 80;
// Name under which the list's filter is set on the views, so each new filter replaces the previous
// one.
const char kFilterName[] = "ListExt";

// Keeps only the ColumnLayout part of each row, the part a FORMAT is built from.
std::vector<ColumnLayout> LayoutsOf(const std::vector<ListColumn>& rows) {
    return std::vector<ColumnLayout>(rows.begin(), rows.end());
}

}  // namespace

ListExtClass::ListExtClass() = default;
ListExtClass::~ListExtClass() = default;

void ListExtClass::Init(WindowManager& window, BrowseManager& browse, PopupMenuManager& popup,
                        const QString& iniFileName, const QString& visual, bool allowResize,
                        uint32_t mask) {
    window_ = &window;
    browse_ = &browse;
    popup_ = &popup;
    iniFileName_ = iniFileName;
    visual_ = visual;
    allowResize_ = allowResize;
    mask_ = mask;
    // The token shown before a sorted caption: '>' for ascending (0), '<' for descending, the same
    // mapping SortOnColumn uses.
    hdrToken_ = ascDesc_ == 0 ? u'>' : u'<';
    list_ = new FormatList(browse.List());
    list_->SetEventReceiver(&window);
    // A double click is first offered to best-fit; its answer decides whether the list goes on to
    // post the double-click.
    list_->SetDoubleClickHandler([this] { return BestFitColumn(); });
    DescribeColumns();
    // There is always at least one saved column set, with control 1, for RestoreColumnSet to save
    // into.
    if (formats_.empty()) {
        AddSavedFormat(1);
    }
    const QString designed = ql::BuildFormat(LayoutsOf(shown_));
    QString error;
    // A designed list that cannot take its own described columns cannot be run, so it is reported
    // by throwing std::logic_error.
    if (!list_->SetFormat(designed, &error)) {
        throw std::logic_error("the described columns do not fit the list: " + error.toStdString());
    }
    // The format ResetToDefault puts back.
    defFormat_ = designed;
}

// Each false return happens before any state changes: the text must parse, every column's qnos
// must be a described field, and the list must accept it.
bool ListExtClass::SetDesignedFormat(const QString& format) {
    const auto columns = ParseListFormat(format);
    if (!columns) {
        return false;
    }
    for (const ColumnLayout& column : *columns) {
        if (FieldRow(column.qnos) == nullptr) {
            return false;
        }
    }
    if (!list_->SetFormat(format)) {
        return false;
    }
    // The list's own rendering of the format is stored, not the text passed in.
    defFormat_ = list_->Format();
    ParseFormat();
    // Every described field is marked as designed-shown and given the FQ icon exactly when the new
    // format shows it.
    for (ListColumn& row : all_) {
        row.controlField = list_->ColumnOfField(row.qnos) != 0;
        row.icon = row.controlField ? 1 : 0;
    }
    return true;
}

void ListExtClass::AddField(const QByteArray& columns, int count, const QByteArray& sorts,
                            int sortCount, const QByteArray& appended) {
    QString error;
    auto described = UnpackDescriptions(columns, count, sorts, sortCount, appended, &error);
    if (!described) {
        throw std::logic_error("column descriptions: " + error.toStdString());
    }
    all_ = std::move(described->all);
    shown_ = std::move(described->shown);
    sortComponents_ = std::move(described->sortComponents);
    appendedComponents_ = std::move(described->appendedComponents);
    applyAll_ = described->applyAll;
    for (const ListColumn& row : all_) {
        // The column's own picture makes dates and numbers compare as numbers.
        const QString name = row.field.trimmed().toUpper();
        // Each field is registered with the query under its upper-cased, trimmed label, the same
        // key ApplyFilter uses to find it again.
        query_.AddQueryField(name, name, row.picture);
    }
}

void ListExtClass::AddSavedFormat(int control) {
    // The format text stays empty until RestoreColumnSet stores the list's format into the slot
    // when leaving it.
    formats_.push_back({control, QString()});
}

// List columns are 1-based; 0 and anything past the last shown column give nullptr.
ListColumn* ListExtClass::ShownRow(int listColumn) {
    if (listColumn < 1 || listColumn > int(shown_.size())) {
        return nullptr;
    }
    return &shown_[size_t(listColumn - 1)];
}

// First described field with this queue position, nullptr when none.
ListColumn* ListExtClass::FieldRow(int qnos) {
    for (ListColumn& row : all_) {
        if (row.qnos == qnos) {
            return &row;
        }
    }
    return nullptr;
}

// 0 for a name with no event, which ShowPopup reads as an item that is not handled here.
int ListExtClass::EventOfItem(const QString& name) const {
    const auto it = itemEvents_.find(name);
    return it == itemEvents_.end() ? 0 : it->second;
}

void ListExtClass::AddSortOrders(bool newOrders) {
    // A separator leads the added entries only when the menu already has items.
    const bool separatorFirst = !popup_->Menu()->actions().isEmpty();
    for (const ListExtMenuEntry& entry :
         ListExtMenuEntries(mask_, true, separatorFirst, asciiFileName, htmlFileName)) {
        switch (entry.kind) {
            case ListExtMenuEntry::Kind::Separator:
                popup_->AddSeparator(entry.group);
                break;
            case ListExtMenuEntry::Kind::Group:
                popup_->AddGroup(entry.name, entry.text, entry.group);
                break;
            case ListExtMenuEntry::Kind::Item:
                popup_->AddItem(entry.name, entry.text, entry.group);
                if (entry.checkable) {
                    popup_->SetItemChecked(entry.name, false);
                }
                popup_->SetItemEnabled(entry.name, entry.available);
                // Remembered so PrepareMenu checks only items that exist and ShowPopup can turn a
                // chosen name into its event.
                itemEvents_[entry.name] = entry.event;
                break;
        }
    }

    ViewManager& views = browse_->Views();
    // The browse's current order is restored after binding; 0 means there was none to restore.
    const int keep = views.CurrentOrder();
    int ordinal = 0;
    for (size_t i = 0; i < all_.size(); ++i) {
        ListColumn& row = all_[i];
        if (row.sortField == 0) {
            continue;
        }
        ++ordinal;
        // bindingRow_ is set to the field's row before each BindSortOrder call for it.
        bindingRow_ = i;
        // Direction 0 binds the ascending order and 1 the descending one. Only the ascending
        // number is stored, and ColumnSortState reads the descending order as sortField + 1.
        for (int direction = 0; direction <= 1; ++direction) {
            const int order = BindSortOrder(ordinal);
            if (direction == 0) {
                row.sortField = order;
            }
            // An ascending bind that returns 0 leaves sortField at 0, so the column shows as not
            // sortable and its descending order is not bound.
            if (order == 0) {
                break;
            }
            views.SetOrder(order);
            const QStringList components = ColumnOrderComponents(
                row, sortComponents_, appendedComponents_, applyAll_, direction, upper);
            for (int c = 0; c < components.size(); ++c) {
                // With newOrders the first component sets the order's filter text; every other
                // component is appended.
                if (c == 0 && newOrders) {
                    views.StoreOrderFilterText(components[c].toStdString());
                } else {
                    views.AppendOrderFilter(components[c].toStdString());
                }
            }
        }
        // Shown rows are copies of described rows, so the bound order number is copied to each
        // shown column of the same field.
        for (ListColumn& shown : shown_) {
            if (shown.qnos == row.qnos) {
                shown.sortField = row.sortField;
            }
        }
    }
    if (keep != 0) {
        views.SetOrder(keep);
    }
}

// ----------------------------------------------------------------------------- events

void ListExtClass::Post(int event) {
    // Posted rather than sent, so the event reaches the window after the current handler has
    // returned.
    QCoreApplication::postEvent(window_, new QEvent(QEvent::Type(event)));
}

void ListExtClass::HandleEvent(int event) {
    switch (event) {
        case kHeaderPress: {
            const FormatList::Hit down = list_->Down();
            // Presses on a column edge (width drags), outside the columns or below the header
            // start no header drag.
            if (down.zone == FormatList::kColumnEdge || down.column <= 0 || down.row != 0) {
                return;
            }
            currentCol_ = down.column;
            const ListColumn* row = ShownRow(currentCol_);
            // The press indicator is shown only over columns that can be sorted on.
            list_->BeginHeaderDrag(currentCol_, row != nullptr && row->sortField != 0);
            return;
        }
        case kEndPress:
            list_->HideIndicator();
            return;
        case kRightDown: {
            // After a horizontal scroll the stored pixel positions are out of date, so they are
            // read again before the menu is placed.
            const int scroll = list_->View()->horizontalScrollBar()->value();
            if (scroll != hpos_) {
                hpos_ = scroll;
                SyncColumnsFromList(true);
            }
            const FormatList::Hit down = list_->Down();
            // Right clicks on a header cell or a column edge prepare no menu here.
            if (down.zone == FormatList::kColumnEdge || (down.column > 0 && down.row == 0)) {
                return;
            }
            currentCol_ = down.column;
            PrepareMenu();
            return;
        }
        case kDragMove:
            list_->FollowDrag();
            return;
        case kMoveLeft:
        case kMoveRight:
            // Mask bit 0x2000 switches moving columns on. The first sync passes false so qnos_
            // records the sorted field before the swap. BuildFormat renumbers and pushes the new
            // order, and the last sync finds the sort column again by that field.
            if ((mask_ & 0x2000) != 0) {
                SyncColumnsFromList(false);
                MoveColumn(event == kMoveLeft ? -1 : 1);
                BuildFormat();
                SyncColumnsFromList(true);
            }
            return;
        case kResetToDefault:
            ResetToDefault();
            return;
        // Numbered menu events map to the three-letter item names that ToggleItem and
        // EditAttribute switch on.
        case 1037:
            ToggleItem(QStringLiteral("HJL"));
            return;
        case 1038:
            ToggleItem(QStringLiteral("HJR"));
            return;
        case 1039:
            ToggleItem(QStringLiteral("HJC"));
            return;
        case 1040:
            ToggleItem(QStringLiteral("HJD"));
            return;
        case 1041:
            ToggleItem(QStringLiteral("FJL"));
            return;
        case 1042:
            ToggleItem(QStringLiteral("FJR"));
            return;
        case 1043:
            ToggleItem(QStringLiteral("FJC"));
            return;
        case 1044:
            ToggleItem(QStringLiteral("FJD"));
            return;
        case 1051:
            ToggleItem(QStringLiteral("FXD"));
            return;
        case 1052:
            ToggleItem(QStringLiteral("ULI"));
            return;
        case 1053:
            ToggleItem(QStringLiteral("BDR"));
            return;
        case 1054:
            ToggleItem(QStringLiteral("RSZ"));
            return;
        case 1045:
            SyncColumnsFromList(false);
            // Widths the user dragged are read in before the properties are shown.
            ListProperties([this] {
                // The sort column is found again by its field, wherever it went.
                sortColumn_ = 0;
                SyncColumnsFromList(true);
                SetSortMark();
            });
            return;
        case 1059:
            ChooseListFont(window_);
            return;
        case 1046:
            EditAttribute(QStringLiteral("WID"));
            return;
        case 1047:
            EditAttribute(QStringLiteral("HOS"));
            return;
        case 1048:
            EditAttribute(QStringLiteral("DOS"));
            return;
        case 1050:
            EditHeaderText(QStringLiteral("HDR"));
            return;
        case 1055:
            EditAttribute(QStringLiteral("XPS"));
            return;
        case 1056:
            EditAttribute(QStringLiteral("YPS"));
            return;
        case 1057:
            EditAttribute(QStringLiteral("BWI"));
            return;
        case 1058:
            EditAttribute(QStringLiteral("BHI"));
            return;
        case 1060:
            EditAttribute(QStringLiteral("LHI"));
            return;
        case 1063:
            EditColumnColors();
            return;
        case 1061:
            ToggleItem(QStringLiteral("HSC"));
            return;
        case 1062:
            ToggleItem(QStringLiteral("VSC"));
            return;
        case kHideColumn:
            HideColumn();
            return;
        case kBestFitAll:
            BestFitAll();
            return;
        case kSortOn:
            SortOnColumn();
            // kResetWindow follows so the window shows the new order.
            Post(kResetWindow);
            return;
        case kFilterEqual:
        case kFilterLess:
        case kFilterGreater:
        case kFilterNotEqual:
            ApplyFilter(event);
            return;
        case kCancelFilter:
            // Every field's bounds are cleared and the now-empty filter is set on the views before
            // the browse is reordered.
            query_.ClearValues();
            PutFilterOnViews();
            browse_->ReapplySortOrder(true);
            return;
        case kToggleFilterEqual:
            ToggleItem(QStringLiteral("EQL"));
            return;
        case kExportAscii:
            ExportAscii();
            return;
        case kExportHtml:
            ExportHtml();
            return;
        case kGraph:
            Graph();
            return;
        case kPrintPage:
            PrintList(QStringLiteral("Page"));
            return;
        case kPrintView:
            PrintList(QStringLiteral("View"));
            return;
        default:
            return;
    }
}

bool ListExtClass::HandleKey(int keyCode) {
    // True when the key was handled here.
    switch (keyCode) {
        case 1146:
            BestFitAll();
            return true;
        case 1147:
            ResetToDefault();
            return true;
        case 1106:
            ToggleListProperty();
            return true;
        case 1101:
            PopupAtColumn();
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------- sorting

int ListExtClass::SortDirection() const {
    // 0 (ascending) when no shown column is the sort column.
    if (sortColumn_ < 1 || sortColumn_ > int(shown_.size())) {
        return 0;
    }
    return shown_[size_t(sortColumn_ - 1)].ascDesc;
}

void ListExtClass::SortOnColumn() {
    // A repeat click on the sort column flips its direction. A new sort column takes ascDesc_
    // once, and ascDesc_ is then reset to 0 so later columns start ascending; a starting ascDesc_
    // of 1 makes the first sort descending.
    ListColumn* row = ShownRow(currentCol_);
    if (row == nullptr) {
        return;
    }
    RemoveSortMark();
    // Lets the next SetSortMark put the header token back on.
    restoreHeader_ = true;
    if (sortColumn_ == currentCol_) {
        row->ascDesc = row->ascDesc == 0 ? 1 : 0;
    } else {
        row->ascDesc = ascDesc_;
        ascDesc_ = 0;
        sortColumn_ = currentCol_;
    }
    hdrToken_ = row->ascDesc == 1 ? u'<' : u'>';
    SortColumnChanged();
    // The sorted field is remembered so the sort column can be found again after columns move.
    qnos_ = row->qnos;
    viewOrder_ = true;
}

// The browse order for the sort column: sortField ascending and sortField + 1 descending, so
// sortField 5 descending gives 6. 0 when there is no sort column or it cannot be sorted on.
int ListExtClass::ColumnSortState() {
    const ListColumn* row = ShownRow(sortColumn_);
    if (row == nullptr || row->sortField == 0) {
        return 0;
    }
    const int order = row->sortField + (row->ascDesc == 1 ? 1 : 0);
    SetSortMark();
    return order;
}

QString ListExtClass::TitleWith(const QString& middle) const {
    // The text from the first double quote onward, without that quote and the one character after
    // it, gives way to `middle`. "Orders by \"\"" gives "Orders by " + middle; with no quote,
    // `middle` is appended.
    const QString t = titleText_;
    if (t.trimmed().isEmpty()) {
        return middle;
    }
    const qsizetype p = t.indexOf(u'"');
    if (p < 0) {
        return t + middle;
    }
    return t.left(p) + middle + t.mid(p + 2);
}

void ListExtClass::SetSortMark() {
    ListColumn* row = ShownRow(sortColumn_);
    if (row == nullptr) {
        return;
    }
    // Three sort marks: the sort column and direction in the window title, an underlined header,
    // or a token before the caption.
    if (visual_ == QLatin1String(kTextBar)) {
        window_->setWindowTitle(
            TitleWith(row->header.trimmed() + (row->ascDesc == 1 ? QStringLiteral("(Descending)")
                                                                 : QStringLiteral("(Ascending)"))));
    } else if (visual_ == QLatin1String(kUnderline)) {
        row->uline = true;
        PutLayoutOnList(sortColumn_);
    } else if (visual_ == QLatin1String(kHeaderToken) && restoreHeader_) {
        restoreHeader_ = false;
        row->header = hdrToken_ + row->header.trimmed();
        PutLayoutOnList(sortColumn_);
    }
}

void ListExtClass::RemoveSortMark() {
    // In title mode the title returns to "Key Sequence" whatever column was sorted.
    if (visual_ == QLatin1String(kTextBar)) {
        window_->setWindowTitle(TitleWith(QStringLiteral("Key Sequence")));
        return;
    }
    ListColumn* row = ShownRow(sortColumn_);
    if (visual_ == QLatin1String(kUnderline)) {
        if (row != nullptr) {
            row->uline = false;
            PutLayoutOnList(sortColumn_);
        }
    } else if (visual_ == QLatin1String(kHeaderToken)) {
        // The first character is removed only when it is the current token, so a caption without
        // one is left whole.
        if (row != nullptr && row->header.startsWith(hdrToken_)) {
            row->header.remove(0, 1);
            PutLayoutOnList(sortColumn_);
        }
        restoreHeader_ = false;
    }
}

bool ListExtClass::HeaderPopup() {
    // Uses where the button was released. False when that was not on a header cell, so the caller
    // can handle the release itself.
    const FormatList::Hit up = list_->Up();
    if (up.column <= 0 || up.row != 0 || up.zone == FormatList::kColumnEdge) {
        return false;
    }
    QMenu menu(list_->View());
    menu.setObjectName(QStringLiteral("listHeaderMenu"));
    // "Cancel" is only a way to close the menu; picking it, or nothing, changes no order.
    menu.addAction(QStringLiteral("Cancel"));
    QAction* key = menu.addAction(QStringLiteral("Key Sequence"));
    QAction* file = menu.addAction(QStringLiteral("File Sequence"));
    QAction* chosen = menu.exec(QCursor::pos());
    if (chosen == key || chosen == file) {
        ChooseSequence(chosen == file);
    }
    return true;
}

void ListExtClass::ChooseSequence(bool fileOrder) {
    // Sorting by column ends: the mark goes, no column or field is sorted, and the window is
    // refreshed in key or file order.
    RemoveSortMark();
    sortColumn_ = 0;
    qnos_ = 0;
    viewOrder_ = false;
    fileSeqOn_ = fileOrder;
    window_->RefreshWindow(false);
}

void ListExtClass::EndColumnDrag(bool showMessage) {
    // A visible drag box means the header was dragged. The drop point is compared with the dragged
    // column's pixel span, and a drop past either edge moves the column one place. With a span of
    // 100..180, a drop at 90 posts kMoveLeft and one at 150 posts nothing.
    if (list_->DragBoxVisible()) {
        list_->HideDragBox();
        list_->HideIndicator();
        if (const ListColumn* row = ShownRow(currentCol_); row != nullptr) {
            const int left = list_->ColumnLeft(currentCol_);
            const int right = left + list_->ColumnWidthPixels(currentCol_);
            if (list_->DragX() < left) {
                Post(kMoveLeft);
            } else if (list_->DragX() > right) {
                Post(kMoveRight);
            }
        }
        list_->EndHeaderDrag();
        return;
    }
    // Otherwise the press and release were a click. It sorts only when both were on a header cell,
    // the press not on an edge and the release not outside the columns.
    const FormatList::Hit down = list_->Down();
    const FormatList::Hit up = list_->Up();
    list_->HideIndicator();
    list_->EndHeaderDrag();
    if (up.zone == FormatList::kOutsideColumns || down.zone == FormatList::kColumnEdge ||
        up.row != 0 || down.row != 0 || up.column <= 0) {
        // A click that sorts nothing still reads in any width the user changed.
        SyncColumnsFromList(true);
        return;
    }
    currentCol_ = up.column;
    const ListColumn* row = ShownRow(currentCol_);
    if (row == nullptr) {
        return;
    }
    if (row->sortField != 0) {
        SortOnColumn();
        Post(kResetWindow);
    } else if (showMessage) {
        Messages().Show(QStringLiteral("Re-Order Option"),
                        QStringLiteral("Data cannot be ordered on column: ") +
                            row->header.trimmed() + u'(' + row->field.trimmed() + u')',
                        MessageIcon::Exclamation, MessageButtons::Ok);
    }
}

// ---------------------------------------------------------------------------- columns

void ListExtClass::PutLayoutOnList(int listColumn) {
    const ListColumn* row = ShownRow(listColumn);
    // The list may have fewer columns than shown_; such a column is not pushed.
    if (row != nullptr && listColumn <= list_->ColumnCount()) {
        list_->SetColumn(listColumn, *row);
    }
}

void ListExtClass::PushFormat() {
    // With no shown columns the list keeps its current format.
    if (!shown_.empty()) {
        list_->SetFormat(ql::BuildFormat(LayoutsOf(shown_)));
    }
}

void ListExtClass::BuildFormat() {
    for (size_t i = 0; i < shown_.size(); ++i) {
        // Columns are renumbered by their place in shown_ before the FORMAT is built from them.
        shown_[i].seq = shown_[i].col = int(i) + 1;
    }
    PushFormat();
}

// Rebuilds shown_ from the list's columns in their order. Each row starts as a copy of its
// described field, so it keeps the label and sort data, and then takes the list's layout; a column
// whose field is not described is skipped.
void ListExtClass::ParseFormat() {
    shown_.clear();
    for (int c = 1; c <= list_->ColumnCount(); ++c) {
        const ColumnLayout& layout = list_->Column(c);
        const ListColumn* field = FieldRow(layout.qnos);
        if (field == nullptr) {
            continue;
        }
        ListColumn row = *field;
        static_cast<ColumnLayout&>(row) = layout;
        row.display = true;
        row.seq = row.col = int(shown_.size()) + 1;
        shown_.push_back(row);
    }
    // Every described field's FQ icon is set to whether the list now shows it.
    for (ListColumn& field : all_) {
        field.icon = list_->ColumnOfField(field.qnos) != 0 ? 1 : 0;
    }
}

void ListExtClass::SyncColumnsFromList(bool keepSortColumn) {
    // With false, qnos_ is first set to the field of the current sort column, or 0 when none.
    if (!keepSortColumn) {
        qnos_ = 0;
        if (const ListColumn* sorted = ShownRow(sortColumn_); sorted != nullptr) {
            qnos_ = sorted->qnos;
        }
    }
    // Only columns present in both shown_ and the list are synced.
    const int count = std::min(int(shown_.size()), list_->ColumnCount());
    bool sortShown = false;
    for (int c = 1; c <= count; ++c) {
        ListColumn& row = shown_[size_t(c - 1)];
        const ColumnLayout& layout = list_->Column(c);
        const int qnos = row.qnos;
        static_cast<ColumnLayout&>(row) = layout;
        // Overwriting the layout would replace the field's queue position with the list's, so the
        // row's own is put back.
        row.qnos = qnos;
        row.widthPix = list_->ColumnWidthPixels(c);
        row.xposPix = list_->ColumnLeft(c);
        // The sort column is the one whose field is the remembered sorted field, wherever it now
        // stands.
        if (qnos_ != 0 && row.qnos == qnos_) {
            sortColumn_ = row.seq;
            sortShown = true;
        }
    }
    // A sort column whose field is no longer shown carries no sort mark and no toggle.
    if (qnos_ != 0 && !sortShown) {
        sortColumn_ = 0;
    }
}

void ListExtClass::MoveColumn(int step) {
    // A move past either end beeps and changes nothing: column 1 with step -1 gives 0.
    const int from = currentCol_;
    const int to = from + step;
    if (from < 1 || from > int(shown_.size()) || to < 1 || to > int(shown_.size())) {
        QApplication::beep();
        return;
    }
    std::swap(shown_[size_t(from - 1)], shown_[size_t(to - 1)]);
    shown_[size_t(from - 1)].seq = shown_[size_t(from - 1)].col = from;
    shown_[size_t(to - 1)].seq = shown_[size_t(to - 1)].col = to;
    // The current column follows the moved column, so repeated moves keep moving it.
    currentCol_ = to;
}

void ListExtClass::MoveColumnLeft() {
    MoveColumn(-1);
}

void ListExtClass::MoveColumnRight() {
    MoveColumn(1);
}

void ListExtClass::HideColumn() {
    // The last shown column cannot be hidden.
    if (shown_.size() <= 1) {
        return;
    }
    const ListColumn* row = ShownRow(currentCol_);
    if (row == nullptr) {
        return;
    }
    // The column's layout and direction are saved in its described row, so showing it again brings
    // it back as it was.
    if (ListColumn* field = FieldRow(row->qnos); field != nullptr) {
        static_cast<ColumnLayout&>(*field) = *row;
        field->ascDesc = row->ascDesc;
        field->icon = 0;
    }
    // The sorted field is recorded before the erase shifts the later columns left, so the sync
    // below finds the sort column at its new place.
    if (sortColumn_ != 0) {
        qnos_ = shown_[size_t(std::min<int>(sortColumn_, int(shown_.size())) - 1)].qnos;
    }
    shown_.erase(shown_.begin() + (currentCol_ - 1));
    BuildFormat();
    SyncColumnsFromList(true);
    // When the last column was hidden the current column becomes the new last one.
    if (currentCol_ > int(shown_.size())) {
        currentCol_ = int(shown_.size());
    }
}

void ListExtClass::ApplyDataJustification() {
    PutLayoutOnList(currentCol_);
}

void ListExtClass::ApplyHeaderJustification() {
    PutLayoutOnList(currentCol_);
}

void ListExtClass::ToggleItem(const QString& name) {
    // Toggles act on the column where the mouse was pressed.
    currentCol_ = list_->Down().column;
    ListColumn* row = ShownRow(currentCol_);
    QTableView* view = list_->View();
    if (name == QLatin1String("EQL")) {
        filterEqual = !filterEqual;
        return;
    }
    if (name == QLatin1String("CLR")) {
        EditColumnColors();
        return;
    }
    // Scroll bar toggles switch between shown when needed and never shown.
    if (name == QLatin1String("HSC") || name == QLatin1String("VSC")) {
        const bool horizontal = name == QLatin1String("HSC");
        bool& flag = horizontal ? defHScroll_ : defVScroll_;
        flag = !flag;
        const Qt::ScrollBarPolicy policy = flag ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
        if (horizontal) {
            view->setHorizontalScrollBarPolicy(policy);
        } else {
            view->setVerticalScrollBarPolicy(policy);
        }
        return;
    }
    if (row == nullptr) {
        return;
    }
    // The third letter of "HJx" and "FJx" is the justification itself, L, R, C or D.
    if (name.size() == 3 &&
        (name.startsWith(QLatin1String("HJ")) || name.startsWith(QLatin1String("FJ")))) {
        const QChar just = name[2];
        if (name[0] == u'H') {
            row->hjust = just;
            ApplyHeaderJustification();
        } else {
            row->fjust = just;
            ApplyDataJustification();
        }
        return;
    }
    if (name == QLatin1String("FXD")) {
        row->fixed = !row->fixed;
    } else if (name == QLatin1String("ULI")) {
        row->uline = !row->uline;
    } else if (name == QLatin1String("BDR")) {
        row->border = !row->border;
    } else if (name == QLatin1String("RSZ")) {
        row->resize = !row->resize;
    } else {
        return;
    }
    PutLayoutOnList(currentCol_);
}

int ListExtClass::MeasureColumn(const ListColumn& column) const {
    // Finds the cell text of this field that is widest in the list's font, over every model row
    // (model column qnos - 1), and returns the dialog units that cell needs; an empty model gives
    // 0.
    const QAbstractItemModel* model = list_->View()->model();
    const QFontMetrics metrics(list_->View()->font());
    int widest = -1;
    QString widestText;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QString text = model->data(model->index(r, column.qnos - 1)).toString().trimmed();
        if (const int width = metrics.horizontalAdvance(text); width > widest) {
            widest = width;
            widestText = text;
        }
    }
    // The width its cell needs to show it whole, as the list draws it (indent and margins).
    return widest < 0 ? 0 : list_->CellDlu(column, widestText);
}

// Dialog units added to a measured width: the data indent for 'L' or 'R', 1 for 'D', 11 for an
// icon, and 1 more for all. 'R' with indent 2 and an icon gives 2 + 11 + 1 = 14.
int ListExtClass::Extras(const ListColumn& column) {
    int extras = 0;
    if (column.fjust == u'L' || column.fjust == u'R') {
        extras += column.foffset;
    } else if (column.fjust == u'D') {
        extras += 1;
    }
    if (column.iconx) {
        extras += 11;
    }
    return extras + 1;
}

bool ListExtClass::BestFitColumn() {
    const FormatList::Hit hit = list_->DoubleClick();
    // Only a double click on a header column edge fits that column.
    if (hit.zone == FormatList::kColumnEdge && hit.row == 0) {
        SyncColumnsFromList(true);
        if (ListColumn* row = ShownRow(hit.column); row != nullptr) {
            row->maxWidth = MeasureColumn(*row);
            row->widthDlu = row->maxWidth + Extras(*row);
            PutLayoutOnList(hit.column);
        }
        return true;
    }
    // Double clicks on the header or below the rows are consumed; those on data rows are not.
    return hit.row <= 0;
}

void ListExtClass::BestFitAll() {
    // Every shown column is measured over all rows, and the new widths go to the list as one
    // FORMAT.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SyncColumnsFromList(true);
    for (ListColumn& row : shown_) {
        row.maxWidth = MeasureColumn(row);
        row.widthDlu = row.maxWidth + Extras(row);
    }
    PushFormat();
    QApplication::restoreOverrideCursor();
}

void ListExtClass::ResetToDefault() {
    QTableView* view = list_->View();
    // The saved geometry is used only when the list may be resized and one was saved (non-zero
    // height).
    if (allowResize_ && defGeometry_.height() != 0) {
        view->setGeometry(defGeometry_);
    }
    view->setFont(defFont_);
    if (defLineHeight_ > 0) {
        view->verticalHeader()->setDefaultSectionSize(defLineHeight_);
    }
    list_->SetFormat(defFormat_);
    ParseFormat();
    // Lets SetSortMark put the header token back on the restored caption.
    restoreHeader_ = true;
    SyncColumnsFromList(true);
    // The browse stays in the sort column's order, so the column keeps its mark.
    SetSortMark();
}

void ListExtClass::RestoreColumnSet(int control) {
    // Column sets switch only while the list is visible.
    if (!list_->View()->isVisible()) {
        return;
    }
    for (size_t i = 0; i < formats_.size(); ++i) {
        if (formats_[i].control != control) {
            continue;
        }
        // The list's current format is saved into the set being left before the new set is loaded.
        formats_[currentFormat_].format = list_->Format();
        currentFormat_ = i;
        // A saved text the list rejects leaves the columns as they are, though the new set becomes
        // current.
        if (list_->SetFormat(formats_[i].format)) {
            ParseFormat();
        }
        return;
    }
}

// ------------------------------------------------------------------ popup and filters

QString ListExtClass::CurrentValue(const ListColumn& column, bool formatted) const {
    const Record* record = browse_->CurrentRecord();
    // Empty when there is no current record or the field is not a model column.
    if (record == nullptr || column.qnos < 1 ||
        column.qnos > int(browse_->Model().Columns().size())) {
        return QString();
    }
    const BrowseModel::Column& modelColumn = browse_->Model().Columns()[size_t(column.qnos - 1)];
    if (formatted) {
        return browse_->Model().CellText(*record, modelColumn).left(kMaxMenuValue);
    }
    // The whole value, so a filter on a long note compares the whole note.
    return QString::fromStdString(record->Clipped(modelColumn.field));
}

void ListExtClass::PrepareMenu() {
    const ListColumn* row = ShownRow(currentCol_);
    if (row == nullptr) {
        return;
    }
    auto check = [this](const char* name, bool on) {
        // Only items added to the menu are checked, so a mask that leaves an item out is harmless.
        if (itemEvents_.count(QLatin1String(name)) != 0) {
            popup_->SetItemChecked(QLatin1String(name), on);
        }
    };
    check("FXD", row->fixed);
    check("ULI", row->uline);
    check("BDR", row->border);
    check("RSZ", row->resize);
    check("HSC", defHScroll_);
    check("VSC", defVScroll_);
    for (const char* name : {"HJL", "HJR", "HJC", "HJD"}) {
        check(name, row->hjust == QLatin1Char(name[2]));
    }
    for (const char* name : {"FJL", "FJR", "FJC", "FJD"}) {
        check(name, row->fjust == QLatin1Char(name[2]));
    }
    const QString value = CurrentValue(*row, true);
    const QString d = ColumnName(*row);
    // "=" is added only to the "<" and ">" filters, matching what ApplyFilter builds.
    const QString eq = filterEqual ? QStringLiteral("=") : QString();
    popup_->SetItemText(QStringLiteral("ADDF1"), "Add Filter of (" + d + "=" + value + ")");
    popup_->SetItemText(QStringLiteral("ADDF4"), "Add Filter of (" + d + "<>" + value + ")");
    popup_->SetItemText(QStringLiteral("ADDF2"), "Add Filter of (" + d + "<" + eq + value + ")");
    popup_->SetItemText(QStringLiteral("ADDF3"), "Add Filter of (" + d + ">" + eq + value + ")");
    // Filters are offered only on fields in the browse's view and only when there is a record to
    // take the value from.
    const bool filterable = row->viewField && browse_->CurrentRecord() != nullptr;
    for (const char* name : {"ADDF1", "ADDF2", "ADDF3", "ADDF4"}) {
        popup_->SetItemEnabled(QLatin1String(name), filterable);
    }
    popup_->SetItemChecked(QStringLiteral("EQL"), filterEqual);
    popup_->SetItemText(QStringLiteral("SRT"), "Sort on " + d);
    popup_->SetItemEnabled(QStringLiteral("SRT"), row->sortField != 0);
    popup_->SetItemText(QStringLiteral("GBR"), "Graph on " + d);
    popup_->SetItemEnabled(QStringLiteral("GBR"), graph && row->graphOk);
    popup_->SetItemEnabled(QStringLiteral("PVW"), printView);
    popup_->SetItemEnabled(QStringLiteral("PPG"), printPage);
}

QString ListExtClass::ShowPopup(const QPoint& globalPosition) {
    // A chosen item with an event is posted and an empty name returned; any other name is returned
    // for the caller to handle.
    const QString chosen = popup_->ShowMenu(globalPosition);
    const int event = EventOfItem(chosen);
    if (event == 0) {
        return chosen;
    }
    Post(event);
    return QString();
}

void ListExtClass::ToggleListProperty() {
    // Switches keyboard column selection on at column 1, or off.
    list_->SetSelectedColumn(list_->SelectedColumn() == 0 ? 1 : 0);
}

QString ListExtClass::PopupAtColumn() {
    return PopupUnderColumn(list_->SelectedColumn());
}

QString ListExtClass::PopupAtFocus() {
    // Uses the keyboard-selected column when selection is on, else the column of the focused cell.
    return PopupUnderColumn(list_->SelectedColumn() != 0 ? list_->SelectedColumn()
                                                         : list_->FocusColumn());
}

QString ListExtClass::PopupUnderColumn(int column) {
    // 0 or a column past the end shows no menu.
    if (column == 0 || column > list_->ColumnCount()) {
        return QString();
    }
    currentCol_ = column;
    PrepareMenu();
    QTableView* view = list_->View();
    // The menu opens under the middle of the column, at the bottom of the current row, or at the
    // list's bottom with no current row, kept inside the view's height.
    const int x = view->viewport()->x() + list_->ColumnLeft(currentCol_) +
                  list_->ColumnWidthPixels(currentCol_) / 2;
    const QModelIndex current = view->currentIndex();
    const int y = current.isValid() ? view->viewport()->y() + view->visualRect(current).bottom()
                                    : view->height();
    return ShowPopup(view->mapToGlobal(QPoint(x, std::clamp(y, 0, view->height()))));
}

void ListExtClass::ApplyFilter(int event) {
    const ListColumn* row = ShownRow(currentCol_);
    if (row == nullptr || !row->viewField || browse_->CurrentRecord() == nullptr) {
        return;
    }
    // The field's existing bounds are kept, so each action changes one of them and earlier filters
    // on the field stay.
    const QString field = row->field.trimmed().toUpper();
    const QString u = upper ? QStringLiteral("^") : QString();
    const QString eq = filterEqual ? QStringLiteral("=") : QString();
    // The raw, unformatted value, so the compare is against the whole stored value.
    const QString value = CurrentValue(*row, false);
    QString lower, upperValue, equal;
    for (const QueryManager::Field& f : query_.Fields()) {
        if (f.name == field) {
            lower = f.lower;
            upperValue = f.upper;
            equal = f.equal;
        }
    }
    switch (event) {
        case kFilterEqual:
            equal = u + value;
            break;
        case kFilterNotEqual:
            equal = QStringLiteral("~") + u + value;
            break;
        case kFilterLess:
            // "<" sets the upper bound and ">" the lower one; with filterEqual and upper both on,
            // "<" on "Smith" gives an upper bound of "=^Smith".
            upperValue = eq + u + value;
            break;
        case kFilterGreater:
            lower = eq + u + value;
            break;
        default:
            return;
    }
    query_.SetFieldValues(field, lower, upperValue, equal);
    PutFilterOnViews();
    browse_->ReapplySortOrder(true);
}

void ListExtClass::PutFilterOnViews() {
    const Filter filter = query_.BuildQueryFilter();
    // A shared filter goes to every view; otherwise it goes only where SetFilter puts it.
    if (filterShared) {
        browse_->Views().SetFilterEverywhere(kFilterName, filter);
    } else {
        browse_->Views().SetFilter(kFilterName, filter);
    }
}

}  // namespace ql
