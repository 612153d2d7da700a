#pragma once

#include <string>
#include <vector>

#include "passwords/send/key_player.h"
#include "platform/desktop/fake/fake_desktop.h"
#include "platform/runtime/clock.h"

namespace ql::testing {

// Plays a plan to its end on the scripted desktop, moving the fake clock through every wait.
// Returns the desktop's log with a "wait <n>" line for each wait, in the order they happened,
// and without the "prepare" line every send begins with.
inline std::vector<std::string> PlayAll(KeyPlayer& player, FakeDesktop& desktop, FakeClock& clock) {
    std::vector<std::string> log;
    const auto take = [&] {
        for (const auto& line : desktop.Log()) {
            if (!line.starts_with("prepare ")) {
                log.push_back(line);
            }
        }
        desktop.ClearLog();
    };
    while (const auto wake = player.Step()) {
        take();
        const auto wait = static_cast<int32_t>(*wake - Now(clock));
        log.push_back("wait " + std::to_string(wait));
        clock.Advance(wait);
    }
    take();
    return log;
}

}  // namespace ql::testing
