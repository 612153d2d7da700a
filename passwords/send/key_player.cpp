#include "passwords/send/key_player.h"

#include <algorithm>

#include "passwords/send/key_names.h"
#include "passwords/send/secret_string.h"
#include "platform/desktop/window_search.h"

namespace ql {
namespace {

constexpr struct {
    int32_t bit;
    uint8_t virtualKey;
} kModifiers[] = {{kShiftBit, 16}, {kCtrlBit, 17}, {kAltBit, 18}, {kWinBit, 91}};

}  // namespace

void KeyPlayer::SendKeyCode(int32_t code) {
    const int32_t key = code & 0xFF;
    if (key == 0) {
        return;
    }
    for (const auto& m : kModifiers) {
        if (code & m.bit) {
            desktop_.PressKey(m.virtualKey);
        }
    }
    if (IsMouseCode(key)) {
        ClickMouseButton(key);
    } else {
        desktop_.PressKey(static_cast<uint8_t>(key));
        desktop_.ReleaseKey(static_cast<uint8_t>(key));
    }
    for (const auto& m : kModifiers) {
        if (code & m.bit) {
            desktop_.ReleaseKey(m.virtualKey);
        }
    }
}

void KeyPlayer::ClickMouseButton(int32_t code) {
    const int clicks = code >= 5 && code <= 7 ? 2 : 1;
    const int button = code >= 5 ? code - 4 : code;
    if (button < 1 || button > 3) {
        return;
    }
    for (int i = 0; i < clicks; ++i) {
        desktop_.PressButton(static_cast<MouseButton>(button));
        desktop_.ReleaseButton(static_cast<MouseButton>(button));
    }
}

bool KeyPlayer::TypeOn() {
    const bool caps = desktop_.CapsLockOn();
    if (caps) {
        desktop_.SetCapsLock(false);
    }
    bool waiting = false;
    while (typed_ < typing_.size() && !waiting) {
        std::u32string_view rest = typing_.substr(typed_);
        if (oneByOne_) {
            rest = rest.substr(0, 1);
        }
        std::string utf8 = EncodeUtf8(rest);
        const TypedText result = desktop_.TypeText(utf8);
        WipeText(utf8);
        typed_ += result.characters;
        if (result.stop == TypedText::Stop::Wait) {
            waiting = true;
        } else if (result.stop == TypedText::Stop::Untypeable) {
            // Some character cannot be typed at all (a control character in a note): the others
            // still go, one by one, rather than none of them.
            typed_ += oneByOne_ ? 1 : 0;
            oneByOne_ = true;
        }
    }
    if (caps) {
        desktop_.SetCapsLock(true);
    }
    if (waiting) {
        return false;
    }
    typing_ = {};
    typed_ = 0;
    oneByOne_ = false;
    return true;
}

std::optional<ClockInstant> KeyPlayer::AwaitRead() {
    if (!readUntil_) {
        return std::nullopt;
    }
    const ClockInstant now = Now(clock_);
    readUntil_ = std::min(*readUntil_, now + kReadLimit);  // the clock may be set back
    if (!desktop_.KeysRead()) {
        if (now < *readUntil_) {
            return now + kActivationPoll;
        }
        keysUnread_ = true;
        return std::nullopt;
    }
    readUntil_.reset();
    const size_t before = typed_;
    if (!TypeOn()) {
        if (typed_ == before) {
            // Every window that can tell has read its keys, and still no key code is free: the
            // codes are held by windows that cannot tell, and waiting longer would not help.
            keysUnread_ = true;
            return std::nullopt;
        }
        readUntil_ = now + kReadLimit;
        return now + kActivationPoll;
    }
    return std::nullopt;
}

bool KeyPlayer::Start(const SendText& text, SendPlan plan, WindowHandle reader) {
    // First, so that the keys the run going gives up are not the new text's.
    Abort();
    // Every character the send may type is bound up front, so no keyboard map changes while
    // the target reads the keys. Characters that stand for no key to bind are left out.
    size_t length = text.size();
    for (const SendAction& a : plan) {
        length += a.command.size();
    }
    std::u32string typed;
    typed.reserve(length);  // no reallocation leaves a copy of the text behind
    const auto take = [&typed](std::u32string_view chars) {
        for (char32_t c : chars) {
            if (c >= 0x20 && !(c >= 0x7F && c < 0xA0)) {
                typed.push_back(c);
            }
        }
    };
    take(text.chars());
    for (const SendAction& a : plan) {
        take(a.command);
    }
    std::string utf8 = EncodeUtf8(typed);
    const bool exact = desktop_.CanTypeExactly(utf8, reader);
    if (exact) {
        desktop_.PrepareText(utf8);
    }
    WipeText(utf8);
    WipeText(typed);
    if (!exact) {
        desktop_.ReleaseKeys();
        return false;
    }
    text_ = &text;
    plan_ = std::move(plan);
    next_ = 0;
    settled_ = false;
    awaited_ = 0;
    previousFocus_ = 0;
    target_ = 0;
    missingWindow_.clear();
    keysUnread_ = false;
    return true;
}

void KeyPlayer::Abort() {
    if (text_ != nullptr) {
        Finish();
    }
    awaited_ = 0;
}

std::optional<ClockInstant> KeyPlayer::AwaitFocus() {
    if (awaited_ == 0) {
        return std::nullopt;
    }
    const ClockInstant now = Now(clock_);
    awaitUntil_ = std::min(awaitUntil_, now + kActivationLimit);  // the clock may be set back
    if (!desktop_.IsActive(awaited_) && now < awaitUntil_) {
        return now + kActivationPoll;
    }
    // Focused, or given up on: the script goes on either way, as the window was its author's
    // choice.
    if (cursorToWindow_) {
        if (const auto area = desktop_.ClientArea(awaited_)) {
            desktop_.MoveMouse({area->left + area->width / 2, area->top + area->height / 2});
        }
    }
    awaited_ = 0;
    return std::nullopt;
}

bool KeyPlayer::RunFocusTitle(const SendAction& action, std::optional<ClockInstant>& wait) {
    const WindowHandle window = FindWindowByTitle(desktop_, action.title);
    if (window != 0 && desktop_.Activate(window)) {
        awaited_ = window;
        awaitUntil_ = Now(clock_) + kActivationLimit;
        cursorToWindow_ = true;
        wait = AwaitFocus();
        return true;
    }
    if (window == 0) {
        if (action.code == 0) {
            missingWindow_ = action.title;
            return false;
        }
        SendKeyCode(action.code);
    }
    // A window that would not come forward is treated as one slow to take the focus: the
    // script goes on, as the window was its author's choice.
    wait = Now(clock_) + kCommandPause;
    return true;
}

std::optional<ClockInstant> KeyPlayer::Step() {
    if (text_ == nullptr) {
        return std::nullopt;
    }
    if (auto wait = AwaitFocus()) {
        return wait;
    }
    if (auto wait = AwaitRead()) {
        return wait;
    }
    if (keysUnread_) {
        Finish();
        return std::nullopt;
    }
    while (next_ < plan_.size()) {
        const SendAction& a = plan_[next_++];
        std::optional<ClockInstant> wait;
        switch (a.kind) {
            case SendAction::Kind::Type:
            case SendAction::Kind::TypeCommand:
                typing_ = a.kind == SendAction::Kind::Type ? text_->chars().substr(a.begin, a.count)
                                                           : std::u32string_view(a.command);
                if (!TypeOn()) {
                    readUntil_ = Now(clock_) + kReadLimit;
                    wait = AwaitRead();
                    if (keysUnread_) {
                        Finish();
                        return std::nullopt;
                    }
                }
                break;
            case SendAction::Kind::Press:
                for (int32_t i = 0; i < a.repeat; ++i) {
                    SendKeyCode(a.code);
                }
                break;
            case SendAction::Kind::MoveTo:
                desktop_.MoveMouse(a.point);
                break;
            case SendAction::Kind::MoveBy: {
                const ScreenPoint at = desktop_.MousePosition();
                desktop_.MoveMouse({at.x + a.point.x, at.y + a.point.y});
                break;
            }
            case SendAction::Kind::FocusTitle:
                if (!RunFocusTitle(a, wait)) {
                    Finish();
                    return std::nullopt;
                }
                break;
            case SendAction::Kind::Wait:
                wait = Now(clock_) + a.hundredths;
                break;
            case SendAction::Kind::FocusTarget:
                target_ = a.window;
                previousFocus_ = desktop_.ForegroundWindow();
                if (a.window != 0 && !desktop_.IsActive(a.window) && desktop_.Activate(a.window)) {
                    awaited_ = a.window;
                    awaitUntil_ = Now(clock_) + kActivationLimit;
                    cursorToWindow_ = false;
                    wait = AwaitFocus();
                }
                break;
            case SendAction::Kind::RestoreFocus:
                if (previousFocus_ != 0 && previousFocus_ != target_) {
                    desktop_.Activate(previousFocus_);
                }
                break;
        }
        if (wait) {
            return wait;
        }
    }
    if (!settled_) {
        settled_ = true;
        return Now(clock_) + kKeyboardSettle;
    }
    Finish();
    return std::nullopt;
}

// The keys bound for characters the layout lacks stay bound after the send (the desktop puts
// the map back when the program ends): a target that lags reads the map only when it gets to
// the keys, and would read them under a map already put back.
void KeyPlayer::Finish() {
    desktop_.ReleaseKeys();
    text_ = nullptr;
    plan_.clear();
    typing_ = {};
    typed_ = 0;
    oneByOne_ = false;
    readUntil_.reset();
}

}  // namespace ql
