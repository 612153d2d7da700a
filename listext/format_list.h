#pragma once

#include <QColor>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <functional>
#include <vector>

#include "listext/list_column.h"

class QFrame;
class QLabel;

namespace ql {

// Makes a table view follow a FORMAT string both ways: the header's texts, widths,
// order, visibility and alignment, the data alignment and colours come from the FORMAT;
// a width the user drags is written back into it. The model has one column per list
// queue field: FORMAT field n is model column n - 1, and model columns the FORMAT does not
// name are hidden.
//
// The list also turns mouse actions into the list events of its window (posted to the
// event receiver): 1025 left button down, 1026 left button up, 1028 the press is a drag,
// 1029 right button down, 1030 right button up, 1032 the drag moved. It keeps where each
// press, release and double-click was, and the state of a header drag, which belongs to
// this list alone, so several lists can be dragged in turn without sharing anything.
class FormatList : public QObject {
    Q_OBJECT

  public:
    // Where the mouse was: list column (1-based position among the shown columns, 0 when
    // none), row (0 the header, 1.. data rows, -1 below the rows) and zone.
    enum Zone { kOnCell = 0, kColumnEdge = 1, kOutsideColumns = 6 };
    struct Hit {
        int column = 0;
        int row = -1;
        int zone = kOnCell;
    };

    // Takes over the view's horizontal header and item delegate.
    explicit FormatList(QTableView* view);
    ~FormatList() override;

    QTableView* View() const { return view_; }

    // Puts a FORMAT on the list. False (and the list unchanged) when the text is not a
    // FORMAT or names a field the model does not have.
    bool SetFormat(const QString& format, QString* error = nullptr);
    QString Format() const;
    int ColumnCount() const { return int(columns_.size()); }
    // The layout of list column n (1-based).
    const ColumnLayout& Column(int listColumn) const;
    // Changes one column and shows the change at once.
    void SetColumn(int listColumn, const ColumnLayout& layout);
    // The list column that shows queue field `qnos`, 0 when it is hidden.
    int ColumnOfField(int qnos) const;

    // Sizes: dialog units are a quarter of the font's average character width.
    int PixelsFromDlu(int dlu) const;
    int DluFromPixels(int pixels) const;
    // The width, in dialog units, at which list column n's header cell shows its whole caption.
    int CaptionDlu(int listColumn) const;
    // The width, in dialog units, at which a cell of a column laid out as `layout` shows `text`
    // whole: its indent and the item view's margins counted, rounded up.
    int CellDlu(const ColumnLayout& layout, const QString& text) const;
    // The width, in dialog units, at which list column n's cells show the widest value its
    // picture makes, for pictures whose values have a bounded width (dates and times); 0 for
    // the others.
    int WidestValueDlu(int listColumn) const;
    // Pixel place of a list column inside the list (scrolling counted).
    int ColumnLeft(int listColumn) const;
    int ColumnWidthPixels(int listColumn) const;
    int HeaderHeight() const;

    Hit Down() const { return down_; }
    Hit Up() const { return up_; }
    Hit DoubleClick() const { return doubleClick_; }

    void SetEventReceiver(QObject* receiver) { receiver_ = receiver; }
    // Asked on a double-click; answering true consumes it.
    void SetDoubleClickHandler(std::function<bool()> handler) {
        doubleClickHandler_ = std::move(handler);
    }

    // Header drag: started on a press on a header cell (the indicator covers the cell when
    // `showIndicator`), ended by the release.
    void BeginHeaderDrag(int listColumn, bool showIndicator);
    bool Dragging() const { return dragging_; }
    void EndHeaderDrag() { dragging_ = false; }
    void HideIndicator();
    bool DragBoxVisible() const;
    void HideDragBox();
    // Moves the drag box along with the pointer.
    void FollowDrag();
    // The pointer's x at the press and at the last drag move, in header coordinates.
    int PressX() const { return pressX_; }
    int DragX() const { return dragX_; }
    QLabel* DragBox() const { return dragBox_; }
    QFrame* PressIndicator() const { return indicator_; }

    // Keyboard column selection: 0 off, else the selected list column, which Left and
    // Right move while it is on.
    int SelectedColumn() const { return selectedColumn_; }
    void SetSelectedColumn(int listColumn) { selectedColumn_ = listColumn; }
    // The list column of the cell that has the focus, else the first (0 with no columns).
    int FocusColumn() const;

  signals:
    // The user changed a width with the mouse.
    void formatChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The dialog units that cover `pixels` of the list's font, rounded up.
    int DluCovering(int pixels) const;
    class Header;
    class Delegate;

    void Apply();
    Hit HitAt(const QPoint& point, bool inHeader) const;
    int ListColumnOfLogical(int logical) const;
    void Post(int event);
    bool HeaderMouse(QEvent* event);
    bool DataMouse(QEvent* event);
    // A press, release or double click in the header or the data rows: the hit recorded
    // and the list event posted.
    bool ButtonEvent(QEvent::Type type, Qt::MouseButton button, QPoint point, bool header);

    QPointer<QTableView> view_;
    Header* header_ = nullptr;
    Delegate* delegate_ = nullptr;
    std::vector<ColumnLayout> columns_;
    bool applying_ = false;
    QPointer<QObject> receiver_;
    std::function<bool()> doubleClickHandler_;
    Hit down_, up_, doubleClick_;
    bool buttonDown_ = false;
    bool dragging_ = false;
    int pressX_ = 0;
    int dragX_ = 0;
    int dragColumn_ = 0;
    QLabel* dragBox_ = nullptr;
    QFrame* indicator_ = nullptr;
    int selectedColumn_ = 0;
};

// Windows colour value (red in the low byte) of a colour, and back.
int32_t ColorValue(const QColor& color);
QColor ColorFromValue(int32_t value);

}  // namespace ql
