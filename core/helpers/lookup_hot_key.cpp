/*
 * Pairs each "..." lookup button in a window with the focusable control laid out just before it,
 * so that a chosen key pressed on either one presses the button. Init builds the pairs from
 * ControlsInOrder, and TakeEvent tests each key press against them. Kill drops the pairs and the
 * window, and after that TakeEvent returns false for every event until Init runs again.
 */
#include "core/helpers/lookup_hot_key.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>

#include "core/helpers/form_controls.h"
#include "platform/ui/key_code.h"
#include "platform/ui/window_manager.h"

namespace ql {

namespace {

// The focusable control laid out before `control`, or nullptr.
QWidget* ControlBefore(const QList<QWidget*>& controls, const QWidget* control) {
    // Holds the last focusable control seen so far; the loop returns it on reaching `control`.
    QWidget* before = nullptr;
    for (QWidget* w : controls) {
        if (w == control) {
            return before;
        }
        // Widgets inside the button itself are passed over, so none of the button's own children
        // can be taken as the control before it.
        if (w->focusPolicy() != Qt::NoFocus && !control->isAncestorOf(w)) {
            before = w;
        }
    }
    return nullptr;
}

}  // namespace

void LookupHotKey::Init(QWidget& window, int keyCode) {
    entries_.clear();
    window_ = &window;
    keyCode_ = keyCode;
    const QList<QWidget*> controls = ControlsInOrder(window);
    for (QWidget* w : controls) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (button == nullptr || button->text() != QLatin1String("...")) {
            continue;
        }
        // A "..." button with no focusable control before it, such as the first one in the window,
        // gets no entry.
        if (QWidget* before = ControlBefore(controls, button)) {
            entries_.push_back({before, button});
        }
    }
}

const LookupHotKey::Entry* LookupHotKey::Find(const QWidget* control) const {
    for (const Entry& e : entries_) {
        // A match on either side lets the key work with the focus on the entry or on the button.
        if (e.control == control || e.button == control) {
            return &e;
        }
    }
    return nullptr;
}

bool LookupHotKey::TakeEvent(QWidget* control, QEvent* event) {
    // The cast runs only after the KeyPress test has passed, because || stops at the first true
    // term.
    if (event->type() != QEvent::KeyPress || control == nullptr || window_ == nullptr ||
        KeyCodeFromEvent(*static_cast<QKeyEvent*>(event)) != keyCode_) {
        return false;
    }
    const Entry* entry = Find(control);
    if (entry == nullptr) {
        return false;
    }
    event->accept();
    // The press is posted rather than run at once; accept() keeps the key from going on.
    WindowManager::PostAccepted(entry->button);
    return true;
}

void LookupHotKey::Kill() {
    entries_.clear();
    window_ = nullptr;
}

}  // namespace ql
