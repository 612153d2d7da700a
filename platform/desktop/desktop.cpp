#include "platform/desktop/desktop.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace ql {

bool Desktop::ActivateAndWait(WindowHandle window, int timeoutMs) {
    if (!Activate(window)) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!IsActive(window)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool Desktop::IsProgramWindow(const WindowInfo& window) const {
    if (window.processId != 0 && window.processId == static_cast<uint32_t>(getpid())) {
        return true;
    }
    return std::find(programClasses_.begin(), programClasses_.end(), window.className) !=
           programClasses_.end();
}

}  // namespace ql
