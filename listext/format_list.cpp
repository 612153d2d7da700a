/*
 * Drives a QTableView from a list FORMAT: each list column names a model field by qnos, and
 * columns_ holds their layouts in display order. SetFormat parses the text, checks that every
 * field exists, and Apply hides, orders and sizes the header sections; the Header and Delegate
 * subclasses read columns_ while painting for captions, alignment, indents and colours. Mouse and
 * key events reach eventFilter from the header viewport, the data viewport and the view; presses
 * and header drags are recorded as hits and posted as numbered events to receiver_. Widths are
 * kept in dialog units, converted through the view font's average character width.
 */
#include "listext/format_list.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <stdexcept>
#include <string>
#include <vector>

#include "listext/list_format.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/picture.h"

namespace ql {

namespace {

Qt::Alignment AlignmentOf(QChar justification) {
    // 'R' and 'D' align right and 'C' centres; any other letter, 'L' included, aligns left.
    // Vertical centring applies in every case.
    switch (justification.unicode()) {
        case u'R':
        case u'D':
            return Qt::AlignRight | Qt::AlignVCenter;
        case u'C':
            return Qt::AlignHCenter | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Pixels within which a press counts as on the edge between two header cells, where it
// resizes rather than presses the cell.
constexpr int kEdgeMargin = 4;

// A data cell's text with the column's indent on the side it is justified to.
QString IndentedText(const ColumnLayout& layout, const QString& text) {
    // A centred column or an indent of zero or less gets no padding; foffset 2 with 'R' turns "42"
    // into "42  ".
    if (layout.foffset <= 0 || layout.fjust == u'C') {
        return text;
    }
    const QString indent(layout.foffset, u' ');
    return layout.fjust == u'L' ? indent + text : text + indent;
}

}  // namespace

int32_t ColorValue(const QColor& color) {
    // Red in the low byte, green next, blue third, the layout ColorFromValue unpacks: pure blue
    // gives 16711680. Alpha is dropped.
    return int32_t(color.red() | (color.green() << 8) | (color.blue() << 16));
}

QColor ColorFromValue(int32_t value) {
    // Only the low three bytes are used, so -1 would give white; the delegate tests for -1 before
    // calling this.
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

// Header cells show the FORMAT's header text, justification and indent, and are
// underlined when the column is.
class FormatList::Header : public QHeaderView {
  public:
    Header(FormatList& list, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), list_(list) {}

    // The width the cell of a section needs for its caption as this header shows it, measured
    // in bold as the toolkit measures a header section (a highlighted one is drawn bold).
    int CaptionWidth(int logical) const {
        ensurePolished();
        QStyleOptionHeader option;
        initStyleOption(&option);
        initStyleOptionForIndex(&option, logical);
        QFont bold = font();
        bold.setBold(true);
        option.fontMetrics = QFontMetrics(bold);
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this).width();
    }

  protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logical) const override {
        QHeaderView::initStyleOptionForIndex(option, logical);
        // Sections the FORMAT does not name map to list column 0 and keep the base styling.
        const int column = list_.ListColumnOfLogical(logical);
        if (column == 0) {
            return;
        }
        const ColumnLayout& layout = list_.Column(column);
        if (column == list_.SelectedColumn()) {
            option->state |= QStyle::State_Sunken;
        }
        const QString indent(qMax(0, layout.hoffset), u' ');
        // The header indent goes on the right for 'R' and on the left otherwise, centred headers
        // included.
        option->text = layout.hjust == u'R' ? layout.header + indent : indent + layout.header;
        option->textAlignment = AlignmentOf(layout.hjust);
    }
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override {
        const int column = list_.ListColumnOfLogical(logical);
        if (column != 0 && list_.Column(column).uline) {
            QFont font = painter->font();
            font.setUnderline(true);
            painter->setFont(font);
        }
        QHeaderView::paintSection(painter, rect, logical);
    }

  private:
    FormatList& list_;
};

// Data cells take the column's justification, indent and colours.
class FormatList::Delegate : public QStyledItemDelegate {
  public:
    Delegate(FormatList& list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const int column = list_.ListColumnOfLogical(index.column());
        if (column == 0) {
            return;
        }
        const ColumnLayout& layout = list_.Column(column);
        option->displayAlignment = AlignmentOf(layout.fjust);
        option->text = IndentedText(layout, option->text);
        // Each colour applies only when it is not -1. The normal background becomes the item's
        // brush; the other three go into the palette, the selected pair as the highlight colours.
        if (layout.nfg != -1) {
            option->palette.setColor(QPalette::Text, ColorFromValue(layout.nfg));
        }
        if (layout.nbg != -1) {
            option->backgroundBrush = ColorFromValue(layout.nbg);
        }
        if (layout.sfg != -1) {
            option->palette.setColor(QPalette::HighlightedText, ColorFromValue(layout.sfg));
        }
        if (layout.sbg != -1) {
            option->palette.setColor(QPalette::Highlight, ColorFromValue(layout.sbg));
        }
    }

  private:
    FormatList& list_;
};

// Parented to the view, so it is destroyed with it. The header is replaced with clicking and
// moving turned off, as this class handles presses and sets the column order itself.
FormatList::FormatList(QTableView* view) : QObject(view), view_(view) {
    header_ = new Header(*this, view);
    header_->setObjectName(QStringLiteral("listHeader"));
    header_->setSectionsClickable(false);
    header_->setSectionsMovable(false);
    header_->setHighlightSections(false);
    header_->setStretchLastSection(false);
    view->setHorizontalHeader(header_);
    view->setSortingEnabled(false);
    delegate_ = new Delegate(*this, this);
    view->setItemDelegate(delegate_);

    dragBox_ = new QLabel(view);
    dragBox_->setObjectName(QStringLiteral("listDragBox"));
    dragBox_->setAutoFillBackground(true);
    QPalette palette = dragBox_->palette();
    // The drag box is filled with 8421504, the value of Gray in the named-colour table.
    palette.setColor(QPalette::Window, ColorFromValue(8421504));
    dragBox_->setPalette(palette);
    dragBox_->hide();
    indicator_ = new QFrame(view);
    indicator_->setObjectName(QStringLiteral("listPressIndicator"));
    indicator_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    indicator_->hide();

    // A user resize writes the new width back in dialog units and emits formatChanged; applying_
    // ignores the resizes Apply itself makes.
    connect(header_, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        const int column = ListColumnOfLogical(logical);
        if (applying_ || column == 0) {
            return;
        }
        columns_[size_t(column - 1)].widthDlu = DluFromPixels(size);
        emit formatChanged();
    });
    // The header viewport gives header mouse events, the view viewport data mouse events, the view
    // itself arrow keys.
    header_->viewport()->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
}

FormatList::~FormatList() = default;

bool FormatList::SetFormat(const QString& format, QString* error) {
    auto columns = ParseListFormat(format, error);
    if (!columns) {
        return false;
    }
    // qnos counts model columns from 1: with 5 model columns, qnos 6 fails and columns_ is left as
    // it was.
    const int fields = view_->model() != nullptr ? view_->model()->columnCount() : 0;
    for (const ColumnLayout& column : *columns) {
        if (column.qnos > fields) {
            if (error != nullptr) {
                *error = QStringLiteral("the list has no field %1").arg(column.qnos);
            }
            return false;
        }
    }
    columns_ = std::move(*columns);
    Apply();
    return true;
}

QString FormatList::Format() const {
    return BuildFormat(columns_);
}

const ColumnLayout& FormatList::Column(int listColumn) const {
    // Column 0 or any number beyond ColumnCount() throws out_of_range.
    if (listColumn < 1 || listColumn > ColumnCount()) {
        throw std::out_of_range("no list column " + std::to_string(listColumn));
    }
    return columns_[size_t(listColumn - 1)];
}

void FormatList::SetColumn(int listColumn, const ColumnLayout& layout) {
    // Called only for its range check, so a bad number throws before columns_ changes.
    Column(listColumn);
    columns_[size_t(listColumn - 1)] = layout;
    Apply();
}

int FormatList::ColumnOfField(int qnos) const {
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].qnos == qnos) {
            return int(i) + 1;
        }
    }
    return 0;
}

int FormatList::ListColumnOfLogical(int logical) const {
    // Logical section n shows field n + 1; logicalIndexAt's -1 off the sections maps to 0.
    return logical < 0 ? 0 : ColumnOfField(logical + 1);
}

int FormatList::FocusColumn() const {
    if (const int column = ListColumnOfLogical(view_->currentIndex().column()); column != 0) {
        return column;
    }
    // With no list column at the current cell, the first column is the focus, or 0 when there are
    // none.
    return ColumnCount() > 0 ? 1 : 0;
}

int FormatList::PixelsFromDlu(int dlu) const {
    const int average = qMax(1, QFontMetrics(view_->font()).averageCharWidth());
    // Four dialog units to the average character width, rounded to nearest: 50 dlu at 7 pixels
    // gives (350 + 2) / 4 = 88 pixels.
    return (dlu * average + 2) / 4;
}

int FormatList::DluFromPixels(int pixels) const {
    const int average = qMax(1, QFontMetrics(view_->font()).averageCharWidth());
    // The inverse, rounded to nearest: 88 pixels at 7 gives (352 + 3) / 7 = 50 dlu.
    return (pixels * 4 + average / 2) / average;
}

int FormatList::DluCovering(int pixels) const {
    // Example: 90 pixels at width 7 give (360 + 6) / 7 = 52 dlu, where DluFromPixels gives 51,
    // which converts back to only 89 pixels.
    const int average = qMax(1, QFontMetrics(view_->font()).averageCharWidth());
    // Rounded up, so that the pixels of the width are never fewer than the text needs.
    return (pixels * 4 + average - 1) / average;
}

int FormatList::CaptionDlu(int listColumn) const {
    // A column's header section is its field's logical index, qnos - 1.
    return DluCovering(header_->CaptionWidth(Column(listColumn).qnos - 1));
}

int FormatList::CellDlu(const ColumnLayout& layout, const QString& text) const {
    QStyleOptionViewItem option;
    // The option is built as for a text-only cell in the view's font, so the style's padding is
    // counted with the text.
    option.initFrom(view_);
    option.font = view_->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = IndentedText(layout, text);
    return DluCovering(
        view_->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view_).width());
}

int FormatList::WidestValueDlu(int listColumn) const {
    const ColumnLayout& layout = Column(listColumn);
    const std::string picture = layout.picture.toStdString();
    std::vector<double> samples;
    // Only date ('d') and time ('t') pictures are measured; any other kind answers 0.
    switch (PictureKindLetter(picture)) {
        case 'd':
            // Every month name the picture may spell, with two-digit days and a four-digit year.
            for (int month = 1; month <= 12; ++month) {
                samples.push_back(DayNumberFromDate({2088, month, 28}));
            }
            break;
        case 't':
            for (int hour = 0; hour < 24; ++hour) {
                // Each hour at 58 minutes 58 seconds, counted in hundredths plus one: hour 13
                // gives 5033801.
                samples.push_back(((hour * 60 + 58) * 60 + 58) * 100 + 1);
            }
            break;
        default:
            return 0;
    }
    int widest = 0;
    for (double value : samples) {
        // A value the picture cannot format is measured as an empty cell.
        widest =
            qMax(widest, CellDlu(layout, QString::fromStdString(
                                             ql::Format(value, picture).value_or(std::string()))));
    }
    return widest;
}

int FormatList::ColumnLeft(int listColumn) const {
    return header_->sectionViewportPosition(Column(listColumn).qnos - 1);
}

int FormatList::ColumnWidthPixels(int listColumn) const {
    return header_->sectionSize(Column(listColumn).qnos - 1);
}

int FormatList::HeaderHeight() const {
    return header_->height();
}

void FormatList::Apply() {
    applying_ = true;
    const int fields = view_->model() != nullptr ? view_->model()->columnCount() : 0;
    // First every model column the FORMAT does not name is hidden; then each named one is moved
    // and sized in columns_ order.
    for (int logical = 0; logical < fields; ++logical) {
        header_->setSectionHidden(logical, ColumnOfField(logical + 1) == 0);
    }
    for (size_t i = 0; i < columns_.size(); ++i) {
        const ColumnLayout& column = columns_[i];
        const int logical = column.qnos - 1;
        // Moving from the current visual index to i on each pass puts columns_[0] first,
        // columns_[1] second and so on, whatever order the sections had.
        header_->moveSection(header_->visualIndex(logical), int(i));
        header_->setSectionResizeMode(
            logical, column.resize ? QHeaderView::Interactive : QHeaderView::Fixed);
        header_->resizeSection(logical, PixelsFromDlu(column.widthDlu));
    }
    header_->viewport()->update();
    view_->viewport()->update();
    applying_ = false;
}

FormatList::Hit FormatList::HitAt(const QPoint& point, bool inHeader) const {
    Hit hit;
    const int logical = header_->logicalIndexAt(point.x());
    hit.column = ListColumnOfLogical(logical);
    // Off every section the column is 0 and the zone kOutsideColumns.
    if (hit.column == 0) {
        hit.zone = kOutsideColumns;
    }
    if (inHeader) {
        hit.row = 0;
        if (hit.column != 0) {
            const int left = header_->sectionViewportPosition(logical);
            const int right = left + header_->sectionSize(logical);
            // A press within 4 pixels of a cell's edge is on the edge, except the first column's
            // left edge: a cell from 100 to 180 has edges at x < 104 and x >= 176.
            const bool nearLeft = point.x() < left + kEdgeMargin && hit.column > 1;
            if (nearLeft || point.x() >= right - kEdgeMargin) {
                hit.zone = kColumnEdge;
            }
        }
    } else {
        const int row = view_->rowAt(point.y());
        // Data rows count from 1 with -1 below the last; header hits have row 0.
        hit.row = row < 0 ? -1 : row + 1;
    }
    return hit;
}

void FormatList::Post(int event) {
    // Nothing is sent until a receiver is set; posting means the receiver handles the event later
    // in the event loop, not during this call.
    if (receiver_ != nullptr) {
        QCoreApplication::postEvent(receiver_, new QEvent(QEvent::Type(event)));
    }
}

void FormatList::BeginHeaderDrag(int listColumn, bool showIndicator) {
    dragColumn_ = listColumn;
    dragging_ = true;
    // The header-viewport position is shifted by the viewport's x inside the view, giving the cell
    // in view coordinates.
    const QRect cell(ColumnLeft(listColumn) + view_->viewport()->x(), header_->y(),
                     ColumnWidthPixels(listColumn), HeaderHeight());
    indicator_->setGeometry(cell.adjusted(1, 1, -1, -1));
    indicator_->setVisible(showIndicator);
    indicator_->raise();
    dragBox_->setText(Column(listColumn).header);
    dragBox_->setGeometry(cell);
    // The drag box starts hidden over the pressed cell; HeaderMouse shows it once the pointer has
    // moved far enough.
    dragBox_->hide();
}

void FormatList::HideIndicator() {
    indicator_->hide();
}

bool FormatList::DragBoxVisible() const {
    return dragBox_->isVisible();
}

void FormatList::HideDragBox() {
    dragBox_->hide();
}

void FormatList::FollowDrag() {
    if (dragColumn_ < 1 || dragColumn_ > ColumnCount()) {
        return;
    }
    // Moves the box by the pointer's travel since the press, from the column's current left,
    // keeping its y.
    dragBox_->move(view_->viewport()->x() + ColumnLeft(dragColumn_) + dragX_ - pressX_,
                   dragBox_->y());
}

bool FormatList::HeaderMouse(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint point = mouse->position().toPoint();
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
                // A left press resets both the press point and the last drag point, which later
                // moves measure from.
                pressX_ = dragX_ = point.x();
            }
            return ButtonEvent(event->type(), mouse->button(), point, true);
        case QEvent::MouseMove: {
            if (!dragging_ || dragColumn_ < 1 || dragColumn_ > ColumnCount()) {
                return false;
            }
            const int height = HeaderHeight();
            const int left = ColumnLeft(dragColumn_);
            const int right = left + ColumnWidthPixels(dragColumn_);
            const int distance = qAbs(point.x() - pressX_);
            // Leaving the pressed cell in x or y posts 1028.
            if (point.x() < left || point.x() >= right || point.y() < 0 || point.y() > height) {
                Post(1028);
            }
            // Past half the header height of horizontal travel the drag box appears: with a
            // 20-pixel header, after 11 pixels.
            if (distance > height / 2) {
                if (!dragBox_->isVisible()) {
                    dragBox_->show();
                    dragBox_->raise();
                }
                Post(1028);
            }
            // Past the full header height, while the pointer stays less than one header height
            // above or below the header, dragX_ follows it and 1032 is posted.
            if (distance > height && point.y() > -height && point.y() < 2 * height) {
                dragX_ = point.x();
                Post(1032);
            }
            // Moves are never consumed, so the header still receives them.
            return false;
        }
        default:
            return false;
    }
}

bool FormatList::DataMouse(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint point = mouse->position().toPoint();
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return ButtonEvent(event->type(), mouse->button(), point, false);
        default:
            return false;
    }
}

bool FormatList::ButtonEvent(QEvent::Type type, Qt::MouseButton button, QPoint point, bool header) {
    switch (type) {
        case QEvent::MouseButtonPress:
            // A press or release of any button records the hit; only left and right post events,
            // and none is consumed.
            down_ = HitAt(point, header);
            if (button == Qt::LeftButton) {
                buttonDown_ = true;
                Post(1025);
            } else if (button == Qt::RightButton) {
                Post(1029);
            }
            return false;
        case QEvent::MouseButtonRelease:
            up_ = HitAt(point, header);
            if (button == Qt::LeftButton) {
                buttonDown_ = false;
                Post(1026);
            } else if (button == Qt::RightButton) {
                Post(1030);
            }
            return false;
        default:
            // A double click records its hit and is consumed only when a handler is set and
            // returns true.
            doubleClick_ = HitAt(point, header);
            return doubleClickHandler_ && doubleClickHandler_();
    }
}

bool FormatList::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            // In column selection, Left and Right choose the column.
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Arrows are taken only on the view itself during column selection; other keys and
            // targets pass through.
            if (watched != view_ || selectedColumn_ == 0 ||
                (key != Qt::Key_Left && key != Qt::Key_Right)) {
                return false;
            }
            const int next = selectedColumn_ + (key == Qt::Key_Left ? -1 : 1);
            // At either end the key is still consumed, so the selection stops at 1 or
            // ColumnCount() and the current cell does not move.
            if (next >= 1 && next <= ColumnCount()) {
                selectedColumn_ = next;
                header_->viewport()->update();
            }
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            if (watched == header_->viewport()) {
                return HeaderMouse(event);
            }
            if (view_ != nullptr && watched == view_->viewport()) {
                return DataMouse(event);
            }
            return false;
        default:
            return false;
    }
}

}  // namespace ql
