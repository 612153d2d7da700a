#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"

typedef struct _XDisplay Display;

namespace ql {

// The desktop of an X server, through Xlib, XTest and XKB. Use it from one thread.
//
// With a window manager that publishes _NET_CLIENT_LIST_STACKING the top-level windows are its
// client windows; without one they are the windows below the root that carry WM_STATE, or are
// mapped and named. Key presses go through XTest with the key codes of the current keyboard
// map; characters the map lacks borrow a key code that has no symbols (KeyCodes), which is bound
// anew only once the windows that got keys through it have told that they read them. Borrowed
// key codes go back once their text is done with and read (ReleaseKeys, on this thread's event
// loop), at RestoreKeyboardMap or the end of this object, and a crash puts them back too; codes
// left bound by programs that have ended are taken back as this object starts and at each send.
class X11Desktop final : public Desktop {
  public:
    // Connects to `displayName` ("" for $DISPLAY). nullptr, with the reason in `error`, when the
    // display cannot be opened or lacks the XTest or XKB extension.
    static std::unique_ptr<X11Desktop> Open(const std::string& displayName, std::string* error);
    ~X11Desktop() override;
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    std::vector<WindowInfo> TopLevelWindows() override;
    WindowInfo DescribeWindow(WindowHandle window) override;
    // The controls the accessibility service publishes for the window (read on a thread of
    // the service's own), then its X child windows, for toolkits that still have them.
    ReadingId StartReadingChildWindows(WindowHandle parent) override;
    std::optional<ChildWindowsReading> TakeChildWindows(ReadingId reading) override;
    void DropReading(ReadingId reading) override;
    std::string WindowContentsProblem() override;
    WindowHandle ForegroundWindow() override;
    bool Activate(WindowHandle window) override;
    bool IsActive(WindowHandle window) override;
    bool PressKey(uint8_t virtualKey) override;
    bool ReleaseKey(uint8_t virtualKey) override;
    TypedText TypeText(std::string_view utf8) override;
    bool PrepareText(std::string_view utf8) override;
    bool CanTypeExactly(std::string_view utf8, WindowHandle window) override;
    bool KeysRead() override;
    void RestoreKeyboardMap() override;
    void ReleaseKeys() override;
    bool CapsLockOn() override;
    void SetCapsLock(bool on) override;
    ScreenPoint MousePosition() override;
    void MoveMouse(ScreenPoint to) override;
    void PressButton(MouseButton button) override;
    void ReleaseButton(MouseButton button) override;
    std::optional<ScreenRect> ClientArea(WindowHandle window) override;

  private:
    explicit X11Desktop(Display* display);
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace ql
