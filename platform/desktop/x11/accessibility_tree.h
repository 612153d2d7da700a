#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"

typedef struct _XDisplay Display;

namespace ql {

// What other applications' windows show, as the desktop's accessibility service (AT-SPI 2)
// publishes it: Qt, GTK and browser windows draw their controls themselves and have no X child
// windows to read, but they describe every control (its role, its name, the text it holds) to
// this service for screen readers.
//
// Use every instance from one thread: libatspi is not thread-safe. It connects on first use; when
// the service is not running it says so (Problem()) and looks again now and then, so starting the
// service later is enough. Every call to another application is bounded in time: an application
// that does not answer gives no controls rather than stalling the caller.
class AccessibilityTree {
  public:
    // `display` is only used to read the bus address the service publishes on the root window.
    explicit AccessibilityTree(Display* display);
    ~AccessibilityTree();
    AccessibilityTree(const AccessibilityTree&) = delete;
    AccessibilityTree& operator=(const AccessibilityTree&) = delete;

    // Why no window's controls can be read, or "" when they can.
    std::string Problem();

    // The controls inside the window titled `title` of process `pid` (0 when the window does not
    // say), children before their own children: `text` is a control's name and, as an entry of
    // its own, the text it holds (never that of a password field); `className` is its role
    // ("push button", "label", "text", ...); `handle` is 0, as controls have no window of their
    // own. Empty when the window is not published, did not answer in time, or is one of this
    // process's own.
    std::vector<WindowInfo> Controls(uint32_t pid, const std::string& title);

    // The message the lists and the send engine show when the service is not running.
    static const char* const kNotRunning;

  private:
    bool Connect();
    Display* display_;
    bool connected_ = false;
    std::string problem_;
    std::chrono::steady_clock::time_point nextTry_{};
};

}  // namespace ql
