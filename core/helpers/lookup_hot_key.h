#pragma once

#include <vector>

class QAbstractButton;
class QEvent;
class QWidget;

namespace ql {

// Lets a hot key press the "..." lookup button that follows an entry: with the focus on
// the entry (or on the button) the key runs the button's lookup.
class LookupHotKey {
  public:
    // Finds the window's "..." buttons and the control before each. keyCode is a key
    // code (key_code.h), 116 for F5.
    void Init(QWidget& window, int keyCode);
    // Called from the window's field-event handling. True when the event was the hot key
    // on an entry with a lookup button: the button's press is posted and the key is
    // consumed. Otherwise false, and the key goes on as usual.
    bool TakeEvent(QWidget* control, QEvent* event);
    void Kill();

  private:
    struct Entry {
        QWidget* control;
        QAbstractButton* button;
    };

    const Entry* Find(const QWidget* control) const;

    int keyCode_ = 0;
    QWidget* window_ = nullptr;
    std::vector<Entry> entries_;
};

}  // namespace ql
