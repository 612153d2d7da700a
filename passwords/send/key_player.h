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
    // Types a text as written: Caps Lock, when on, is switched off around it and on again.
    void SendTextKeys(std::u32string_view text);
    // 1..3 clicks the left, right, middle button where the cursor is; 5..7 double-click.
    void ClickMouseButton(int32_t code);

    // Starts a plan over `text` (which must outlive the run). A run already going is dropped.
    void Start(const SendText& text, SendPlan plan);
    // Plays on up to the next wait. Returns the moment to call again, or nullopt when the plan
    // has ended.
    std::optional<ClockInstant> Step();
    // Ends the run where it stands.
    void Abort();
    bool Running() const { return text_ != nullptr; }

    // The title of the "MOUSE title" command whose window did not exist, when the run stopped
    // there; empty otherwise.
    const std::string& MissingWindow() const { return missingWindow_; }

  private:
    // Returns the moment to look again while `window` has not yet got the focus.
    std::optional<ClockInstant> AwaitFocus();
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
};

}  // namespace ql
