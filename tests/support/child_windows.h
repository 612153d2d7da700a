#pragma once

#include <chrono>
#include <thread>
#include <vector>

#include "platform/desktop/window_search.h"

namespace ql::testing {

// The windows inside `parent` as the program's lists show them, the reading waited for (a test
// may wait, a window of the program never does); empty when it does not come within the time.
inline std::vector<WindowInfo> ReadChildWindows(
    Desktop& desktop, WindowHandle parent, UntitledChildren untitled = UntitledChildren::LeftOut,
    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const ReadingId reading = desktop.StartReadingChildWindows(parent);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::optional<ChildWindowsReading> done = desktop.TakeChildWindows(reading)) {
            return ListChildWindows(std::move(done->windows), untitled);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    desktop.DropReading(reading);
    return {};
}

}  // namespace ql::testing
