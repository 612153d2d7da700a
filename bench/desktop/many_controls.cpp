/*
 * Starts the accessibility session, then the Qt window, then polls every 100 ms for up to 30
 * seconds until a window titled "Many Controls" lists a child with the last button's text. Every
 * failure returns early with `problem` set and `handle` 0.
 */
#include "many_controls.h"

#include <chrono>
#include <thread>

#include "platform/desktop/window_search.h"
#include "tests/support/child_windows.h"

namespace ql::testing {

ManyControls ManyControls::Start() {
    ManyControls s;
    s.session = AccessibleSession::Start(false);
    if (!s.session.bus || !s.session.desktop) {
        s.problem = "no accessibility bus: " + s.session.problem;
        return s;
    }
    s.window =
        ControlsWindow::Start(ControlsWindow::Toolkit::Qt, *s.session.server, *s.session.bus,
                              {"--titled", "Many Controls", "--label", "Customer number:", "--text",
                               "jsmith", "--buttons", std::to_string(kButtons)});
    if (!s.window) {
        s.problem = "the window did not come up";
        return s;
    }
    X11Desktop& desktop = *s.session.desktop;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // With kButtons at 200 this is "Button 200", so a window found by title alone does not count
    // as ready.
    const std::string last = "Button " + std::to_string(kButtons);
    while (std::chrono::steady_clock::now() < deadline) {
        s.handle = FindWindowByTitle(desktop, "Many Controls");
        if (s.handle != 0) {
            for (const auto& c : ReadChildWindows(desktop, s.handle)) {
                if (c.text == last) {
                    return s;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    s.problem = "the window did not publish its controls";
    // A title may have matched on the last pass while its controls never showed up, so the handle
    // is cleared and callers that test for 0 skip.
    s.handle = 0;
    return s;
}

}  // namespace ql::testing
