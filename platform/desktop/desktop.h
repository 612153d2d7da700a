#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

// A window of another application. X window ids fit in 32 bits; 0 means "no window".
using WindowHandle = uint32_t;

struct WindowInfo {
    WindowHandle handle = 0;
    std::string text;        // title (top-level) or name (child), UTF-8
    std::string className;   // the class part of WM_CLASS
    uint32_t processId = 0;  // the process a top-level window names as its own; 0 unknown
    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// A window's client area in screen coordinates.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

enum class MouseButton { Left = 1, Right = 2, Middle = 3 };

// What a window was found to hold (Desktop::StartReadingChildWindows).
struct ChildWindowsReading {
    enum class Outcome {
        Read,        // every window and control there is
        NoAnswer,    // the application did not answer: its controls are missing
        Unreadable,  // no controls can be read on this desktop (WindowContentsProblem says why)
    };
    Outcome outcome = Outcome::Read;
    std::vector<WindowInfo> windows;
};
using ReadingId = uint64_t;

// How far Desktop::TypeText got.
struct TypedText {
    enum class Stop {
        Done,        // every character was typed
        Wait,        // the rest waits until the keys typed so far have been read
        Untypeable,  // nothing was typed: the text holds what cannot be typed
    };
    size_t characters = 0;  // the characters typed, from the first on
    Stop stop = Stop::Done;
};

// Everything the send engine, the player and the window finders need from the desktop:
// other applications' windows, the focus, and synthetic keyboard and mouse input.
//
// Keys are named by Windows virtual-key codes (8 BackSpace, 13 Enter, 16 Shift, 65 'A', 112 F1,
// ...) because the send scripts are written in them. None of the input calls wait for the
// target to react: they queue the events and return, so the caller paces a send with its own
// timer.
class Desktop {
  public:
    virtual ~Desktop() = default;

    // Top-level windows, top-most first, untitled ones included.
    virtual std::vector<WindowInfo> TopLevelWindows() = 0;
    // What TopLevelWindows says of one window (its handle 0 when there is no such window).
    virtual WindowInfo DescribeWindow(WindowHandle window) = 0;
    // Reads all windows inside `parent` (children before their own children, untitled
    // included); backends that read the controls a toolkit draws itself list those too, with
    // handle 0. Asking another application for its controls takes a few tenths of a second, and
    // the time-outs when it does not answer, so a reading is started here and taken once done:
    // the caller's thread never waits on another application.
    virtual ReadingId StartReadingChildWindows(WindowHandle parent) = 0;
    // The reading once it is done (it is then forgotten); nullopt while it is not.
    virtual std::optional<ChildWindowsReading> TakeChildWindows(ReadingId reading) = 0;
    // Forgets a reading whose answer is no longer wanted.
    virtual void DropReading(ReadingId reading) = 0;
    // Why the controls of other applications' windows cannot be read (so that a send that
    // looks for a window's contents cannot find it), or "" when they can or it is not yet known.
    virtual std::string WindowContentsProblem() { return {}; }

    // The top-level window that is active, or 0; 0 too when that is none of an application's:
    // the window manager's own, the desktop, a dock or a panel.
    virtual WindowHandle ForegroundWindow() = 0;

    // Asks for `window` to be brought to the front and given the focus; returns false when the
    // request could not be made (no such window). The switch may take a moment: poll
    // IsActive(), or call ActivateAndWait().
    virtual bool Activate(WindowHandle window) = 0;
    // True when the focus lies in `window` or one of its children.
    virtual bool IsActive(WindowHandle window) = 0;

    // Virtual-key presses. Unknown codes are refused (false) and nothing is sent.
    virtual bool PressKey(uint8_t virtualKey) = 0;
    virtual bool ReleaseKey(uint8_t virtualKey) = 0;

    // Types UTF-8 text exactly as written, whatever the Caps Lock state (left as it was) and
    // whether or not the keyboard layout has the characters. Tab, newline and carriage return
    // press Tab and Enter. Types nothing (Untypeable) for invalid UTF-8 or other control
    // characters.
    //
    // Characters the layout lacks are typed through spare key codes bound to them. A window
    // looks each key up in the keyboard map of the moment it gets round to it, which for a
    // window that lags may be long after the key was sent: so a code is bound anew only once
    // every window that got keys through it has read them (KeysRead). When the next character
    // needs a code that is not free yet, typing stops before it (Wait): the caller waits until
    // KeysRead() and types the rest.
    virtual TypedText TypeText(std::string_view utf8) = 0;

    // Binds keys at once for the characters of `utf8` the keyboard layout lacks, as far as free
    // key codes go, so that typing them later changes no keyboard map while the target is
    // reading its keys. A send calls it with its whole text before typing the first group: some
    // clients lose a map change that reaches them while they are still fetching the previous
    // one. False for text TypeText would not type.
    virtual bool PrepareText(std::string_view utf8) = 0;

    // Whether `utf8` can be typed exactly into `window`: the layout has its characters, or the
    // key codes that can be bound for those it lacks are enough, or the window tells when it
    // has read its keys (so that codes can be bound anew meanwhile). A send that cannot be is
    // refused before anything is typed.
    virtual bool CanTypeExactly(std::string_view utf8, WindowHandle window) = 0;

    // True once every window that got keys through bound key codes, and can tell, has told
    // that it has read them; asks them meanwhile. Call it again a moment later while false.
    virtual bool KeysRead() = 0;

    // Puts the key codes bound for missing characters back to having no symbols. They stay
    // bound until this call (or the end of the desktop object), not just to the end of a send,
    // and it first waits a few seconds at most for the windows that got keys through them to
    // tell that they have read them; the codes of a window that cannot tell, or does not in
    // time, are left bound, so that it still reads its keys right. The program calls it when it
    // ends.
    virtual void RestoreKeyboardMap() = 0;
    // The text typed is done with (a send has ended): each key code bound for it goes back as
    // soon as the windows that got keys through it have told that they read them, or after the
    // few seconds RestoreKeyboardMap waits when they cannot tell, so that other programs have
    // the spare codes too. Typing again keeps the codes for the new text.
    virtual void ReleaseKeys() = 0;

    virtual bool CapsLockOn() = 0;
    virtual void SetCapsLock(bool on) = 0;

    virtual ScreenPoint MousePosition() = 0;
    virtual void MoveMouse(ScreenPoint to) = 0;
    virtual void PressButton(MouseButton button) = 0;
    virtual void ReleaseButton(MouseButton button) = 0;

    // The window's client area on the screen; nullopt for a window that does not exist.
    virtual std::optional<ScreenRect> ClientArea(WindowHandle window) = 0;

    // Activate() and then poll IsActive() every few milliseconds for at most `timeoutMs`.
    bool ActivateAndWait(WindowHandle window, int timeoutMs);

    // The windows of this process, and those whose class is one of `classes` (the programs that
    // work beside this one), are the program's own: the window lists and searches leave them
    // out, and a send never types into them, as the user is in them to ask for the send.
    void SetProgramClasses(std::vector<std::string> classes) {
        programClasses_ = std::move(classes);
    }
    bool IsProgramWindow(const WindowInfo& window) const;

  private:
    std::vector<std::string> programClasses_;
};

}  // namespace ql
