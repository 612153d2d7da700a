#pragma once

#include <QApplication>
#include <QWidget>

namespace ql::testing {

// The visible window of that kind, anywhere, or nullptr.
template <class Window>
Window* Showing() {
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* window = qobject_cast<Window*>(w); window != nullptr && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

// The window of that kind under `root` that is showing, or nullptr.
template <class Window>
Window* Showing(QObject& root) {
    for (Window* window : root.findChildren<Window*>()) {
        if (window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace ql::testing
