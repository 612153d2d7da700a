/*
 * Lets a form's text entries and memos drag their whole contents and take drops that replace their
 * contents. It works through one event filter installed on each field's surface. The constructor
 * collects the fields once and Watch records each field and surface pair. eventFilter maps the
 * watched object back to its field with FieldOf. A press on the selection is held in pressed_ and
 * pressPoint_ until a move far enough starts a drag, or a release replays it as a plain click.
 */
#include "passwords/form/field_drag_drop.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include "platform/ui/stored_size.h"

namespace ql {
namespace {

bool IsEditable(const QWidget& field) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(&field)) {
        return !edit->isReadOnly() && edit->isEnabled();
    }
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(&field)) {
        return !memo->isReadOnly() && memo->isEnabled();
    }
    return false;
}

QString ContentsOf(const QWidget& field) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(&field)) {
        return edit->text();
    }
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(&field)) {
        return memo->toPlainText();
    }
    return {};
}

// True when the press lands on the field's selected text: the gesture that starts a drag,
// where a press elsewhere starts a new selection.
bool OnSelection(QWidget& field, const QPoint& point) {
    // A masked entry never counts as pressed on its selection, so it can never start a drag.
    if (auto* edit = qobject_cast<QLineEdit*>(&field)) {
        if (edit->echoMode() != QLineEdit::Normal || !edit->hasSelectedText()) {
            return false;
        }
        const int at = edit->cursorPositionAt(point);
        // Both bounds are inclusive, so a press at either edge of the selection counts as on it.
        return at >= edit->selectionStart() && at <= edit->selectionEnd();
    }
    auto* memo = qobject_cast<QPlainTextEdit*>(&field);
    if (memo == nullptr || !memo->textCursor().hasSelection()) {
        return false;
    }
    const int at = memo->cursorForPosition(point).position();
    return at >= memo->textCursor().selectionStart() && at <= memo->textCursor().selectionEnd();
}

}  // namespace

// Only the children present at this point are watched. An entry inside a spin box or combo box is
// left alone. A memo is watched through its viewport, where its mouse and drop events arrive.
FieldDragDrop::FieldDragDrop(QWidget& window) : QObject(&window) {
    for (QWidget* w : window.findChildren<QWidget*>()) {
        QWidget* owner = w->parentWidget();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            if (qobject_cast<QAbstractSpinBox*>(owner) == nullptr &&
                qobject_cast<QComboBox*>(owner) == nullptr) {
                Watch(edit, edit);
            }
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
            Watch(memo, memo->viewport());
        }
    }
}

// Both the field and its surface must accept drops for drop events to reach the filter.
void FieldDragDrop::Watch(QWidget* field, QWidget* surface) {
    fields_.push_back({field, surface});
    field->setAcceptDrops(true);
    surface->setAcceptDrops(true);
    surface->installEventFilter(this);
}

QWidget* FieldDragDrop::FieldOf(QObject* surface) const {
    for (const Watched& w : fields_) {
        if (w.surface == surface) {
            return w.field;
        }
    }
    return nullptr;
}

QMimeData* FieldDragDrop::DragData(const QWidget& field) {
    auto* data = new QMimeData;
    data->setText(ContentsOf(field));
    return data;
}

// A drop into a read-only or disabled field, or a drop without text, takes nothing. A drop that
// ReplaceIfFits refuses also takes nothing.
bool FieldDragDrop::Drop(QWidget& field, const QMimeData& data) {
    if (!data.hasText() || !IsEditable(field)) {
        return false;
    }
    const QString text = data.text();
    if (auto* edit = qobject_cast<QLineEdit*>(&field)) {
        // Typed-in, as far as the form is concerned: it reads the entry when it completes.
        if (!ReplaceIfFits(*edit, text)) {
            return false;
        }
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(&field)) {
        if (!ReplaceIfFits(*memo, text)) {
            return false;
        }
    }
    // The field takes the focus as if it had been clicked.
    field.setFocus(Qt::MouseFocusReason);
    return true;
}

bool FieldDragDrop::eventFilter(QObject* watched, QEvent* event) {
    QWidget* field = FieldOf(watched);
    if (field == nullptr) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint point = mouse->position().toPoint();
            // A press on the selection is swallowed, so the field does not start a new selection.
            // A press anywhere else passes through and clears pressed_.
            pressed_ =
                mouse->button() == Qt::LeftButton && OnSelection(*field, point) ? field : nullptr;
            pressPoint_ = point;
            return pressed_ != nullptr;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (pressed_ != field || !(mouse->buttons() & Qt::LeftButton)) {
                return false;
            }
            // Moves shorter than the drag distance are also swallowed, so that the selection stays
            // as it is.
            if ((mouse->position().toPoint() - pressPoint_).manhattanLength() <
                QApplication::startDragDistance()) {
                return true;
            }
            // pressed_ is cleared before exec, which waits until the drag ends, so the release
            // that ends the drag is not replayed as a click.
            pressed_ = nullptr;
            auto* drag = new QDrag(field);
            drag->setMimeData(DragData(*field));
            // Only a copy is offered, so the source field keeps its text.
            drag->exec(Qt::CopyAction);
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (pressed_ == field) {
                // A click on the selection without a drag: it clears the selection and
                // places the cursor, as the press would have done.
                pressed_ = nullptr;
                if (auto* edit = qobject_cast<QLineEdit*>(field)) {
                    edit->setCursorPosition(edit->cursorPositionAt(pressPoint_));
                } else if (auto* memo = qobject_cast<QPlainTextEdit*>(field)) {
                    memo->setTextCursor(memo->cursorForPosition(pressPoint_));
                }
                return true;
            }
            return false;
        // These events are always consumed. The field's own handling would insert at the drop
        // point, and it never runs.
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->mimeData()->hasText() && IsEditable(*field)) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (Drop(*field, *drop->mimeData())) {
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace ql
