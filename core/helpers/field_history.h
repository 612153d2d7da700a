#pragma once

#include <QString>
#include <map>
#include <vector>

class QEvent;
class QWidget;

namespace ql {

// The history fields of a window: in one of them the history key, Ctrl+H, puts back what
// the field held when a window of the same procedure last completed a record, so a series of
// similar records is entered without typing the same text again. The values live while the
// program runs, shared by every window of the procedure, and only in memory.
class FieldHistory {
  public:
    // `procedure` names the windows that share the values.
    explicit FieldHistory(QString procedure) : procedure_(std::move(procedure)) {}

    // A QLineEdit, an editable QComboBox or a QPlainTextEdit, known by its object name.
    void Add(QWidget* field);
    // Remembers every field's text; called when the window completes its record.
    void Save();
    // Called from the window's field-event handling. True when the event was the history key
    // in a history field: the field has its remembered value back (if it has one) and the key
    // is consumed.
    bool TakeEvent(QWidget* control, QEvent* event);

  private:
    QString procedure_;
    std::vector<QWidget*> fields_;
};

}  // namespace ql
