#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <vector>

class QMimeData;
class QWidget;

namespace ql {

// Drag and drop between a form's text fields. Dragging a field (pressing on its selected
// text and moving) carries the field's whole contents, and a drop replaces the contents of
// the field it lands on rather than inserting at the drop point. Text dropped from another
// application replaces the field's contents as well. A masked entry starts no drag, so a
// hidden password never travels through the desktop's drag selection.
class FieldDragDrop : public QObject {
  public:
    // Takes every text entry and memo (QPlainTextEdit) of the window (not the editors inside spin
    // and combo boxes).
    explicit FieldDragDrop(QWidget& window);

    // What a drag of the field carries: its whole contents as text.
    static QMimeData* DragData(const QWidget& field);
    // Replaces the field's contents with the dropped text; false when nothing was taken.
    static bool Drop(QWidget& field, const QMimeData& data);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Watch(QWidget* field, QWidget* surface);
    QWidget* FieldOf(QObject* surface) const;

    struct Watched {
        QWidget* field;
        QWidget* surface;  // what receives the mouse and drop events (a memo's viewport)
    };
    std::vector<Watched> fields_;
    QPointer<QWidget> pressed_;
    QPoint pressPoint_;
};

}  // namespace ql
