#include "platform/desktop/desktop.h"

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

}  // namespace ql
