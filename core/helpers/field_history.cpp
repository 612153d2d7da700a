/*
 * Keeps a window's history fields and a program-wide store of their last saved texts, keyed by
 * procedure and then by field object name. Save copies every registered field's text into the
 * store, and TakeEvent answers Ctrl+H in a registered field by writing the saved text back.
 */
#include "core/helpers/field_history.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>

namespace ql {
namespace {

// The remembered texts by procedure, then by field.
std::map<QString, std::map<QString, QString>>& Remembered() {
    // A function-local static, built on first use and shared by every FieldHistory.
    static std::map<QString, std::map<QString, QString>> values;
    return values;
}

QString TextOf(const QWidget* field) {
    if (const auto* line = qobject_cast<const QLineEdit*>(field)) {
        return line->text();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(field)) {
        return combo->currentText();
    }
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(field)) {
        return memo->toPlainText();
    }
    // Any other widget type yields an empty text.
    return {};
}

void SetTextOf(QWidget* field, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
        combo->setEditText(text);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(field)) {
        memo->setPlainText(text);
    }
}

}  // namespace

void FieldHistory::Add(QWidget* field) {
    fields_.push_back(field);
}

void FieldHistory::Save() {
    auto& values = Remembered()[procedure_];
    for (const QWidget* field : fields_) {
        // Fields are keyed by object name, so two fields with the same name, or with none, share
        // one slot.
        values[field->objectName()] = TextOf(field);
    }
}

bool FieldHistory::TakeEvent(QWidget* control, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // The modifiers must be exactly Ctrl, so Ctrl+Shift+H is passed on.
    if (key->key() != Qt::Key_H || key->modifiers() != Qt::ControlModifier) {
        return false;
    }
    // An editable combo box's own line edit stands for the combo box.
    const auto field = std::find_if(fields_.begin(), fields_.end(), [control](QWidget* f) {
        return f == control || (control != nullptr && control->parentWidget() == f);
    });
    if (field == fields_.end()) {
        return false;
    }
    event->accept();
    const auto& values = Remembered()[procedure_];
    // When nothing is saved for the field, the key is still consumed and the field is left as it
    // is.
    if (const auto value = values.find((*field)->objectName()); value != values.end()) {
        SetTextOf(*field, value->second);
    }
    return true;
}

}  // namespace ql
