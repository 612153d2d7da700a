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

void KeyPlayer::SendTextKeys(std::u32string_view text) {
    if (text.empty()) {
        return;
    }
    const bool caps = desktop_.CapsLockOn();
    if (caps) {
        desktop_.SetCapsLock(false);
    }
    std::string utf8 = EncodeUtf8(text);
    if (!desktop_.TypeText(utf8)) {
        // Some character cannot be typed at all (a control character in a note): the others
        // still go, one by one, rather than none of them.
        for (char32_t c : text) {
            std::string one = EncodeUtf8(std::u32string_view(&c, 1));
            desktop_.TypeText(one);
            WipeText(one);
        }
    }
    WipeText(utf8);
    if (caps) {
        desktop_.SetCapsLock(true);
    }
}

void KeyPlayer::Start(const SendText& text, SendPlan plan) {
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
    desktop_.PrepareText(utf8);
    WipeText(utf8);
    WipeText(typed);
    text_ = &text;
    plan_ = std::move(plan);
    next_ = 0;
    settled_ = false;
    awaited_ = 0;
    previousFocus_ = 0;
    target_ = 0;
    missingWindow_.clear();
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
    while (next_ < plan_.size()) {
        const SendAction& a = plan_[next_++];
        std::optional<ClockInstant> wait;
        switch (a.kind) {
            case SendAction::Kind::Type:
                SendTextKeys(text_->chars().substr(a.begin, a.count));
                break;
            case SendAction::Kind::TypeCommand:
                SendTextKeys(a.command);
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
    text_ = nullptr;
    plan_.clear();
}

}  // namespace ql
