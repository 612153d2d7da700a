#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "passwords/send/send_text.h"
#include "platform/desktop/desktop.h"

namespace ql {

// One step of a send, played by KeyPlayer. Text to type is referred to by its place in the
// send text, so the secret characters exist only there.
struct SendAction {
    enum class Kind {
        Type,          // SendTextKeys of the characters [begin, begin + count) of the send text
        TypeCommand,   // SendTextKeys of `command`: a command that names no key
        Press,         // SendKeyCode(code), `repeat` times
        MoveTo,        // the mouse cursor to `point`
        MoveBy,        // the mouse cursor by `point` from where it is
        FocusTitle,    // "MOUSE title": focus the window whose title matches `title`; without
                       // one, press `code` and wait 10 hundredths, or with no code stop
        Wait,          // `hundredths`
        FocusTarget,   // direct send: give `window` the focus, remembering the previous one
        RestoreFocus,  // direct send: give the focus back to the window remembered
    };
    Kind kind = Kind::Wait;
    size_t begin = 0;
    size_t count = 0;
    std::u32string command;
    std::string title;
    int32_t code = 0;
    int32_t repeat = 1;
    ScreenPoint point;
    int32_t hundredths = 0;
    WindowHandle window = 0;
    friend bool operator==(const SendAction&, const SendAction&) = default;
};

using SendPlan = std::vector<SendAction>;

// The wait that ends every command of a script, and the one after each control key of the
// direct send, in hundredths.
inline constexpr int32_t kCommandPause = 10;
inline constexpr int32_t kDirectKeyPause = 5;

// The script interpreter: types the text into whatever window has the focus. Text before a
// command goes in groups of at most `groupSize` characters, each followed by a wait of
// `groupPause`; each bracketed command runs (SendCommand) and is followed by the same wait;
// the text after the last command is typed in one go. Literal characters never open or close
// a command: a command is the run of script characters, and of the values standing as its
// argument, from a '[' to the next script ']'; a '[' whose command meets a field value or the
// end of the text is unclosed (the run up to there is the command).
SendPlan SendScript(const SendText& text, int32_t groupSize, int32_t groupPause);

// One bracketed command: MOUSE X=x Y=y, MOUSE X+=dx Y+=dy, MOUSE title, PAUSE, WAIT[=n], a key
// token, or anything else typed as text. All but a MOUSE command end with a wait of
// kCommandPause.
SendPlan SendCommand(std::u32string_view command);

// The direct send: plays the whole text, a bracketed key token (with an optional repeat count
// after a blank: "[TAB 3]") pressing its key, every other character typed as it stands.
// focusMode 1 gives `window` the focus first, 2 also gives the previous window its focus back
// at the end, 0 leaves the focus alone.
SendPlan SendKeysToWindow(WindowHandle window, const SendText& text, int focusMode);

}  // namespace ql
