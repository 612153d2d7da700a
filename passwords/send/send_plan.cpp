#include "passwords/send/send_plan.h"

#include <QString>
#include <algorithm>

#include "passwords/send/key_names.h"

namespace ql {
namespace {

SendAction Wait(int32_t hundredths) {
    SendAction a;
    a.kind = SendAction::Kind::Wait;
    a.hundredths = hundredths;
    return a;
}

void AddWait(SendPlan& plan, int32_t hundredths) {
    if (hundredths > 0) {
        plan.push_back(Wait(hundredths));
    }
}

SendAction Type(size_t begin, size_t count) {
    SendAction a;
    a.kind = SendAction::Kind::Type;
    a.begin = begin;
    a.count = count;
    return a;
}

SendAction Press(int32_t code, int32_t repeat = 1) {
    SendAction a;
    a.kind = SendAction::Kind::Press;
    a.code = code;
    a.repeat = repeat;
    return a;
}

std::u32string Upper(std::u32string_view text) {
    const std::string utf8 = EncodeUtf8(text);
    return DecodeUtf8(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
                          .toUpper()
                          .toStdString());
}

// The number in the five characters after `marker`.
int32_t NumberAfter(const std::string& command, size_t marker, size_t markerLength) {
    return LeadingNumber(std::string_view(command).substr(marker + markerLength, 5));
}

// A command's text for ParseKeyToken: key names are ASCII, so anything else can only make the
// token no key.
std::string TokenText(std::u32string_view command) {
    return EncodeUtf8(command);
}

}  // namespace

SendPlan SendCommand(std::u32string_view command) {
    SendPlan plan;
    if (Upper(command.substr(0, 6)) == U"MOUSE ") {
        const std::u32string upper = Upper(command);
        const std::string ascii = EncodeUtf8(upper);
        const size_t x = ascii.find("X="), y = ascii.find("Y=");
        const size_t dx = ascii.find("X+="), dy = ascii.find("Y+=");
        SendAction a;
        if (x != std::string::npos && y != std::string::npos) {
            a.kind = SendAction::Kind::MoveTo;
            a.point = {NumberAfter(ascii, x, 2), NumberAfter(ascii, y, 2)};
        } else if (dx != std::string::npos && dy != std::string::npos) {
            a.kind = SendAction::Kind::MoveBy;
            a.point = {NumberAfter(ascii, dx, 3), NumberAfter(ascii, dy, 3)};
        } else {
            // Without such a window a command that is also a key name presses that key;
            // anything else stops the send, as its keys would go to whatever has the focus.
            a.kind = SendAction::Kind::FocusTitle;
            a.title = EncodeUtf8(command.substr(6));
            a.code = ParseKeyToken(ascii).code;
        }
        plan.push_back(std::move(a));
        return plan;
    }
    // The key names ignore trailing blanks; so does PAUSE, or "PAUSE " would press the key.
    std::u32string_view bare = command;
    while (!bare.empty() && bare.back() == U' ') {
        bare.remove_suffix(1);
    }
    if (Upper(bare) != U"PAUSE") {
        const KeyToken key = ParseKeyToken(TokenText(command));
        if (key.code != 0) {
            plan.push_back(Press(key.code));
        } else if (key.wait) {
            AddWait(plan, *key.wait);
        } else {
            SendAction a;
            a.kind = SendAction::Kind::TypeCommand;
            a.command = command;
            plan.push_back(std::move(a));
        }
    }
    plan.push_back(Wait(kCommandPause));
    return plan;
}

SendPlan SendScript(const SendText& text, int32_t groupSize, int32_t groupPause) {
    groupSize = std::max(groupSize, 1);
    SendPlan plan;
    const auto isOpen = [&](size_t i) { return !text.literal(i) && text.at(i) == U'['; };
    const auto isClose = [&](size_t i) { return !text.literal(i) && text.at(i) == U']'; };
    size_t pos = 0;
    while (true) {
        size_t end = text.size();
        while (end > pos && text.at(end - 1) == U' ') {
            --end;
        }
        if (end <= pos) {
            break;
        }
        size_t open = pos;
        while (open < text.size() && !isOpen(open)) {
            ++open;
        }
        if (open == text.size()) {
            plan.push_back(Type(pos, end - pos));
            break;
        }
        if (open == pos) {
            size_t close = pos + 1;
            while (close < text.size() && (!text.literal(close) || text.argument(close)) &&
                   !isClose(close)) {
                ++close;
            }
            const std::u32string_view command = text.chars().substr(pos + 1, close - pos - 1);
            SendPlan step = SendCommand(command);
            plan.insert(plan.end(), step.begin(), step.end());
            pos = close < text.size() && isClose(close) ? close + 1 : close;
        } else {
            const size_t count = std::min<size_t>(static_cast<size_t>(groupSize), open - pos);
            plan.push_back(Type(pos, count));
            pos += count;
        }
        AddWait(plan, groupPause);
    }
    return plan;
}

SendPlan SendKeysToWindow(WindowHandle window, const SendText& text, int focusMode) {
    SendPlan plan;
    if (focusMode != 0) {
        SendAction a;
        a.kind = SendAction::Kind::FocusTarget;
        a.window = window;
        plan.push_back(a);
    }
    // Printable characters that follow one another are typed as one text.
    size_t run = 0, runLength = 0;
    const auto flush = [&] {
        if (runLength > 0) {
            plan.push_back(Type(run, runLength));
            runLength = 0;
        }
    };
    for (size_t p = 0; p < text.size(); ++p) {
        if (!text.literal(p) && text.at(p) == U'[') {
            // The token: up to 33 script characters (or a value standing as its argument)
            // after the '['.
            size_t close = p + 1;
            while (close < text.size() && close <= p + 33 &&
                   (!text.literal(close) || text.argument(close)) &&
                   (text.literal(close) || text.at(close) != U']')) {
                ++close;
            }
            if (close < text.size() && close <= p + 33 && !text.literal(close)) {
                std::u32string_view inner = text.chars().substr(p + 1, close - p - 1);
                int32_t repeat = 1;
                if (const size_t blank = inner.find(U' '); blank != std::u32string_view::npos) {
                    repeat = std::max(1, LeadingNumber(EncodeUtf8(inner.substr(blank + 1, 4))));
                    inner = inner.substr(0, blank);
                }
                const KeyToken key = ParseKeyToken(TokenText(inner));
                if (key.code != 0 || key.wait) {
                    flush();
                    if (key.wait) {
                        AddWait(plan, *key.wait);
                    } else {
                        // A key token is a key, whatever its code: [F1] presses F1 rather than
                        // typing the character that shares its number.
                        plan.push_back(Press(key.code, repeat));
                        if (key.code < 32 || key.code >= 256) {
                            plan.push_back(Wait(kDirectKeyPause));
                        }
                    }
                    p = close;
                    continue;
                }
            }
        }
        if (text.at(p) < 32) {
            // Tab, newline and the like stand for their keys and get the key's pause.
            flush();
            plan.push_back(Type(p, 1));
            plan.push_back(Wait(kDirectKeyPause));
            continue;
        }
        if (runLength == 0) {
            run = p;
        }
        ++runLength;
    }
    flush();
    plan.push_back(Wait(kDirectKeyPause));
    if (focusMode == 2) {
        SendAction a;
        a.kind = SendAction::Kind::RestoreFocus;
        plan.push_back(a);
    }
    return plan;
}

}  // namespace ql
