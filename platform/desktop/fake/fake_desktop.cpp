#include "platform/desktop/fake/fake_desktop.h"

#include <algorithm>
#include <set>

#include "platform/desktop/typed_text.h"

namespace ql {

WindowHandle FakeDesktop::AddWindow(std::string text, std::string className, ScreenRect client) {
    const WindowHandle h = nextHandle_++;
    windows_[h] = Window{{h, std::move(text), std::move(className)}, 0, client};
    stacking_.insert(stacking_.begin(), h);
    order_.push_back(h);
    return h;
}

WindowHandle FakeDesktop::AddChild(WindowHandle parent, std::string text, std::string className) {
    const WindowHandle h = nextHandle_++;
    windows_[h] = Window{{h, std::move(text), std::move(className)}, parent, {}};
    order_.push_back(h);
    return h;
}

void FakeDesktop::RemoveWindow(WindowHandle window) {
    std::vector<WindowHandle> doomed{window};
    for (size_t i = 0; i < doomed.size(); ++i) {
        for (const auto& [h, w] : windows_) {
            if (w.parent == doomed[i]) {
                doomed.push_back(h);
            }
        }
    }
    for (WindowHandle h : doomed) {
        windows_.erase(h);
        std::erase(stacking_, h);
        std::erase(order_, h);
        if (foreground_ == h) {
            foreground_ = 0;
        }
    }
}

void FakeDesktop::SetProcessId(WindowHandle window, uint32_t processId) {
    windows_.at(window).info.processId = processId;
}

void FakeDesktop::Focus(WindowHandle window) {
    Raise(window);
    foreground_ = window;
}

void FakeDesktop::Raise(WindowHandle window) {
    auto it = std::find(stacking_.begin(), stacking_.end(), window);
    if (it != stacking_.end()) {
        stacking_.erase(it);
        stacking_.insert(stacking_.begin(), window);
    }
}

std::vector<WindowInfo> FakeDesktop::TopLevelWindows() {
    std::vector<WindowInfo> out;
    for (WindowHandle h : stacking_) {
        out.push_back(windows_.at(h).info);
    }
    return out;
}

WindowInfo FakeDesktop::DescribeWindow(WindowHandle window) {
    auto it = windows_.find(window);
    return it == windows_.end() || it->second.parent != 0 ? WindowInfo{} : it->second.info;
}

void FakeDesktop::CollectChildren(WindowHandle parent, std::vector<WindowInfo>& out) const {
    for (WindowHandle h : order_) {
        const Window& w = windows_.at(h);
        if (w.parent == parent) {
            out.push_back(w.info);
            CollectChildren(h, out);
        }
    }
}

ReadingId FakeDesktop::StartReadingChildWindows(WindowHandle parent) {
    log_.push_back("read " + std::to_string(parent));
    readings_[nextReading_] = {parent, readingDelay_};
    return nextReading_++;
}

std::optional<ChildWindowsReading> FakeDesktop::TakeChildWindows(ReadingId reading) {
    auto it = readings_.find(reading);
    if (it == readings_.end()) {
        return ChildWindowsReading{};
    }
    if (it->second.takesLeft > 0) {
        --it->second.takesLeft;
        return std::nullopt;
    }
    const WindowHandle parent = it->second.parent;
    readings_.erase(it);
    ChildWindowsReading out;
    if (parent == unanswering_) {
        out.outcome = ChildWindowsReading::Outcome::NoAnswer;
        return out;
    }
    if (!contentsProblem_.empty()) {
        out.outcome = ChildWindowsReading::Outcome::Unreadable;
    }
    if (windows_.contains(parent)) {
        CollectChildren(parent, out.windows);
    }
    return out;
}

bool FakeDesktop::Activate(WindowHandle window) {
    auto it = windows_.find(window);
    if (it == windows_.end() || it->second.parent != 0) {
        return false;
    }
    log_.push_back("activate " + std::to_string(window));
    Raise(window);
    pending_ = window;
    pollsLeft_ = activationDelay_;
    if (pollsLeft_ == 0 && refused_ != window) {
        foreground_ = window;
    }
    return true;
}

bool FakeDesktop::IsActive(WindowHandle window) {
    if (pending_ == window && foreground_ != window && refused_ != window) {
        if (pollsLeft_ > 0) {
            --pollsLeft_;
        } else {
            foreground_ = window;
        }
    }
    return window != 0 && foreground_ == window;
}

bool FakeDesktop::PressKey(uint8_t virtualKey) {
    log_.push_back("key-down " + std::to_string(virtualKey));
    if (virtualKey == 20) {
        capsLock_ = !capsLock_;
    }
    return true;
}

bool FakeDesktop::ReleaseKey(uint8_t virtualKey) {
    log_.push_back("key-up " + std::to_string(virtualKey));
    return true;
}

TypedText FakeDesktop::TypeText(std::string_view utf8) {
    const auto characters = TypeableCharacters(utf8);
    if (!characters) {
        return {0, TypedText::Stop::Untypeable};
    }
    TypedText typed;
    for (; typed.characters < characters->size(); ++typed.characters) {
        const char32_t c = (*characters)[typed.characters];
        if (c >= 0x80 && !unread_.contains(c)) {
            if (unread_.size() >= keyCodes_) {
                typed.stop = TypedText::Stop::Wait;
                break;
            }
            unread_.insert(c);
        }
    }
    if (typed.characters > 0) {
        log_.push_back("text " + std::string(Utf8Prefix(utf8, typed.characters)));
    }
    return typed;
}

bool FakeDesktop::CanTypeExactly(std::string_view utf8, WindowHandle) {
    const auto characters = TypeableCharacters(utf8);
    if (!characters) {
        return false;
    }
    std::set<char32_t> missing;
    for (char32_t c : *characters) {
        if (c >= 0x80 && !unread_.contains(c)) {
            missing.insert(c);
        }
    }
    const size_t free = windowsTell_ ? keyCodes_ : keyCodes_ - unread_.size();
    return missing.size() <= free || (windowsTell_ && keyCodes_ > 0);
}

bool FakeDesktop::KeysRead() {
    if (!windowsTell_ || unread_.empty()) {
        return true;
    }
    if (readsLeft_ > 0) {
        --readsLeft_;
        return false;
    }
    readsLeft_ = readDelay_;
    unread_.clear();
    log_.push_back("keys read");
    return true;
}

bool FakeDesktop::PrepareText(std::string_view utf8) {
    if (!TypeableCharacters(utf8)) {
        return false;
    }
    log_.push_back("prepare " + std::string(utf8));
    return true;
}

void FakeDesktop::SetCapsLock(bool on) {
    capsLock_ = on;
    log_.push_back(on ? "caps on" : "caps off");
}

void FakeDesktop::MoveMouse(ScreenPoint to) {
    mouse_ = to;
    log_.push_back("move " + std::to_string(to.x) + " " + std::to_string(to.y));
}

void FakeDesktop::PressButton(MouseButton button) {
    log_.push_back("button-down " + std::to_string(static_cast<int>(button)));
}

void FakeDesktop::ReleaseButton(MouseButton button) {
    log_.push_back("button-up " + std::to_string(static_cast<int>(button)));
}

std::optional<ScreenRect> FakeDesktop::ClientArea(WindowHandle window) {
    auto it = windows_.find(window);
    if (it == windows_.end()) {
        return std::nullopt;
    }
    return it->second.client;
}

}  // namespace ql
