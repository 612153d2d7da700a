#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"

namespace ql {

// A scripted desktop for tests of everything above the desktop layer: windows are added by the
// test, and every input event is written to a log instead of being sent.
//
// Log lines: "key-down <vk>", "key-up <vk>", "text <utf8>",
// "prepare <utf8>", "keys read", "move <x> <y>", "read <handle>",
// "button-down <n>", "button-up <n>", "caps on|off", "activate <handle>", "restore-keymap".
class FakeDesktop final : public Desktop {
  public:
    // Adds a top-level window above all others and returns its handle.
    WindowHandle AddWindow(std::string text, std::string className = "Fake",
                           ScreenRect client = {0, 0, 640, 480});
    // Adds a child window inside `parent` (a top-level window or another child).
    WindowHandle AddChild(WindowHandle parent, std::string text, std::string className = "Edit");
    void RemoveWindow(WindowHandle window);
    // The process a top-level window names as its own (0 at first).
    void SetProcessId(WindowHandle window, uint32_t processId);
    // The next `polls` calls of IsActive() after an Activate() still answer false, as a real
    // window manager takes a moment to switch.
    void SetActivationDelay(int polls) { activationDelay_ = polls; }
    // Activate() of this window is accepted but the window never gets the focus.
    void RefuseFocus(WindowHandle window) { refused_ = window; }
    // Makes the window the foreground window with the focus, as if the user had clicked it.
    void Focus(WindowHandle window);
    // What WindowContentsProblem() answers from now on; while it is set, readings of child
    // windows come back Unreadable (with the windows added as children all the same).
    void SetWindowContentsProblem(std::string problem) { contentsProblem_ = std::move(problem); }
    // Readings of this window's children come back NoAnswer, without its children.
    void StopAnswering(WindowHandle window) { unanswering_ = window; }
    // Each reading is done only after this many calls of TakeChildWindows.
    void SetReadingDelay(int takes) { readingDelay_ = takes; }
    // Readings started and not yet taken or dropped.
    size_t ReadingsOpen() const { return readings_.size(); }
    // Characters beyond ASCII count as missing from the keyboard map: at most `codes` distinct
    // ones are typed until the windows have told that they read them, which takes `readDelay`
    // calls of KeysRead, and never when they cannot tell (`windowsTell` false).
    void LimitKeyCodes(size_t codes, bool windowsTell, int readDelay = 0) {
        keyCodes_ = codes;
        windowsTell_ = windowsTell;
        readDelay_ = readsLeft_ = readDelay;
    }

    const std::vector<std::string>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }

    std::vector<WindowInfo> TopLevelWindows() override;
    WindowInfo DescribeWindow(WindowHandle window) override;
    ReadingId StartReadingChildWindows(WindowHandle parent) override;
    std::optional<ChildWindowsReading> TakeChildWindows(ReadingId reading) override;
    void DropReading(ReadingId reading) override { readings_.erase(reading); }
    std::string WindowContentsProblem() override { return contentsProblem_; }
    WindowHandle ForegroundWindow() override { return foreground_; }
    bool Activate(WindowHandle window) override;
    bool IsActive(WindowHandle window) override;
    bool PressKey(uint8_t virtualKey) override;
    bool ReleaseKey(uint8_t virtualKey) override;
    TypedText TypeText(std::string_view utf8) override;
    bool PrepareText(std::string_view utf8) override;
    bool CanTypeExactly(std::string_view utf8, WindowHandle window) override;
    bool KeysRead() override;
    void RestoreKeyboardMap() override { log_.push_back("restore-keymap"); }
    void ReleaseKeys() override {}  // binds no key codes
    bool CapsLockOn() override { return capsLock_; }
    void SetCapsLock(bool on) override;
    ScreenPoint MousePosition() override { return mouse_; }
    void MoveMouse(ScreenPoint to) override;
    void PressButton(MouseButton button) override;
    void ReleaseButton(MouseButton button) override;
    std::optional<ScreenRect> ClientArea(WindowHandle window) override;

  private:
    struct Window {
        WindowInfo info;
        WindowHandle parent = 0;
        ScreenRect client;
    };
    void Raise(WindowHandle window);
    void CollectChildren(WindowHandle parent, std::vector<WindowInfo>& out) const;

    std::map<WindowHandle, Window> windows_;
    std::vector<WindowHandle> stacking_;  // top-level windows, top-most first
    std::vector<WindowHandle> order_;     // every window in creation order
    WindowHandle nextHandle_ = 0x400001;
    WindowHandle foreground_ = 0;
    WindowHandle pending_ = 0;
    WindowHandle refused_ = 0;
    int activationDelay_ = 0;
    int pollsLeft_ = 0;
    bool capsLock_ = false;
    ScreenPoint mouse_;
    std::string contentsProblem_;
    WindowHandle unanswering_ = 0;
    size_t keyCodes_ = static_cast<size_t>(-1);
    bool windowsTell_ = true;
    int readDelay_ = 0;
    int readsLeft_ = 0;
    std::set<char32_t> unread_;
    int readingDelay_ = 0;
    struct Reading {
        WindowHandle parent = 0;
        int takesLeft = 0;
    };
    std::map<ReadingId, Reading> readings_;
    ReadingId nextReading_ = 1;
    std::vector<std::string> log_;
};

}  // namespace ql
