#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "passwords/send/due_time.h"
#include "passwords/send/send_plan.h"
#include "platform/desktop/desktop.h"
#include "platform/runtime/clock.h"

namespace ql {

// How long a window is given to take the focus after it was asked to, and how often it is
// looked at meanwhile, in hundredths.
inline constexpr int32_t kActivationLimit = 200;
inline constexpr int32_t kActivationPoll = 2;
// The wait at the end of every send before the next one may start, so that the target has its
// last keys before another send changes the focus or binds keys anew.
inline constexpr int32_t kKeyboardSettle = 10;
// How long typing waits for a window to tell that it has read the keys typed so far, when a
// key code bound for a missing character is needed anew; a window that does not tell in that
// time is taken to be hung, as window managers take it.
inline constexpr int32_t kReadLimit = 500;

// Plays keys, text and mouse clicks on the desktop, and plays a SendPlan one step at a time:
// Step() does everything up to the next wait and says when to call it again, so the caller's
// timer paces the send and nothing here sleeps.
class KeyPlayer {
  public:
    KeyPlayer(Desktop& desktop, const Clock& clock) : desktop_(desktop), clock_(clock) {}

    // Presses the modifiers of the code (Shift, Ctrl, Alt, Windows, in this order), the key or
    // mouse button of its low byte, and releases the modifiers. A code without a key presses
    // nothing.
    void SendKeyCode(int32_t code);
    // 1..3 clicks the left, right, middle button where the cursor is; 5..7 double-click.
    void ClickMouseButton(int32_t code);

    // Starts a plan over `text` (which must outlive the run), to be read by `reader`, the
    // window that has or will get the focus. A run already going is dropped. False, with
    // nothing typed, when the text cannot be typed exactly into `reader`: it holds more
    // characters the keyboard lacks than key codes can be had for them, and the window does
    // not tell when it has read its keys.
    bool Start(const SendText& text, SendPlan plan, WindowHandle reader);
    // Plays on up to the next wait. Returns the moment to call again, or nullopt when the plan
    // has ended.
    std::optional<ClockInstant> Step();
    // Ends the run where it stands.
    void Abort();
    bool Running() const { return text_ != nullptr; }

    // The title of the "MOUSE title" command whose window did not exist, when the run stopped
    // there; empty otherwise.
    const std::string& MissingWindow() const { return missingWindow_; }
    // The run stopped part-way because the window did not tell in time that it had read the
    // keys typed so far, which a key code needed anew waited for.
    bool KeysUnread() const { return keysUnread_; }

  private:
    // Returns the moment to look again while `window` has not yet got the focus.
    std::optional<ClockInstant> AwaitFocus();
    // Types on the text being typed, Caps Lock off around it; true when it is all typed, false
    // when the rest waits for the keys typed so far to be read.
    bool TypeOn();
    // Returns the moment to look again while typing waits for its keys to be read; nullopt
    // when it may go on (or the run stops, KeysUnread()).
    std::optional<ClockInstant> AwaitRead();
    // False when the run stops here.
    bool RunFocusTitle(const SendAction& action, std::optional<ClockInstant>& wait);
    void Finish();

    Desktop& desktop_;
    const Clock& clock_;
    const SendText* text_ = nullptr;
    SendPlan plan_;
    size_t next_ = 0;
    bool settled_ = false;
    // A focus change in progress: the window, until when it is waited for, and whether the
    // cursor goes to its client area once it has the focus.
    WindowHandle awaited_ = 0;
    ClockInstant awaitUntil_ = 0;
    bool cursorToWindow_ = false;
    WindowHandle previousFocus_ = 0;
    WindowHandle target_ = 0;
    std::string missingWindow_;
    // The text being typed and how much of it is; characters that cannot be typed at all are
    // skipped one by one.
    std::u32string_view typing_;
    size_t typed_ = 0;
    bool oneByOne_ = false;
    std::optional<ClockInstant> readUntil_;  // while typing waits for its keys to be read
    bool keysUnread_ = false;
};

}  // namespace ql
