#pragma once

#include <QEvent>
#include <functional>

namespace ql {

class WindowManager;

// Hooks that run first in every window's event handling, before the window sees the
// event: the frame attaches its inactivity restart here. The type is the event's
// Qt type (ControlAcceptedEvent for an accepted control). GUI thread only.
using WindowEventHook = std::function<void(WindowManager& window, QEvent::Type type)>;

// Adds a hook and returns its id for RemoveWindowEventHook.
int AddWindowEventHook(WindowEventHook hook);
void RemoveWindowEventHook(int id);

// Runs every hook in the order they were added.
void RunWindowEventHooks(WindowManager& window, QEvent::Type type);

}  // namespace ql
