#include "passwords/send/key_names.h"

#include <algorithm>
#include <vector>

namespace ql {
namespace {

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::vector<KeyName> BuildTable() {
    std::vector<KeyName> table;
    for (char c = 'A'; c <= 'Z'; ++c) {
        table.push_back({std::string(1, c), c});
    }
    for (char c = '0'; c <= '9'; ++c) {
        table.push_back({std::string(1, c), c});
    }
    for (int i = 0; i <= 9; ++i) {
        table.push_back({"PAD" + std::to_string(i), 96 + i});
    }
    for (int i = 1; i <= 12; ++i) {
        table.push_back({"F" + std::to_string(i), 111 + i});
    }
    const KeyName named[] = {
        {"AST", 106},      {"BS", 8},          {"CAPSLOCK", 20},    {"CAPS", 20},
        {"DECIMAL", 110},  {"DELETE", 46},     {"DOWN", 40},        {"END", 35},
        {"ENTER", 13},     {"ESC", 27},        {"HOME", 36},        {"INSERT", 45},
        {"LEFT", 37},      {"MINUS", 109},     {"PAUSE", 19},       {"PGDN", 34},
        {"PGUP", 33},      {"PLUS", 107},      {"PRINT", 44},       {"RIGHT", 39},
        {"SLASH", 111},    {"SPACE", 32},      {"TAB", 9},          {"UP", 38},
        {"MOUSE", 1},      {"MOUSELEFT", 1},   {"MOUSERIGHT", 2},   {"MOUSECENTER", 3},
        {"MOUSELEFT2", 5}, {"MOUSERIGHT2", 6}, {"MOUSECENTER2", 7},
    };
    table.insert(table.end(), std::begin(named), std::end(named));
    return table;
}

std::string_view Rest(std::string_view token, size_t from) {
    return from < token.size() ? token.substr(from) : std::string_view{};
}

KeyToken WithModifier(KeyToken key, int32_t bit) {
    // A modifier alone would press Shift, Ctrl or Alt around nothing; such a token is no key.
    if (key.code != 0) {
        key.code |= bit;
    }
    return key;
}

}  // namespace

std::span<const KeyName> KeyNames() {
    static const std::vector<KeyName> table = BuildTable();
    return table;
}

std::string KeyCodesText() {
    // Short lines: the key list shows them whole even at its smallest.
    std::string text =
        "Keys in send scripts are written in square\n"
        "brackets: [TAB], [ENTER], [F5].\n"
        "Put + (Shift), ^ (Ctrl) or % (Alt) before a name\n"
        "to hold that key down: [^C], [%F4].\n"
        "[WAIT=n] waits n hundredths of a second;\n"
        "[WAIT] waits half a second.\n"
        "\n"
        "Name            Key code\n";
    for (const KeyName& key : KeyNames()) {
        std::string line = key.name;
        line.resize(std::max<size_t>(line.size() + 1, 16), ' ');
        text += line + std::to_string(key.code) + "\n";
    }
    return text;
}

int32_t LeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
        ++i;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

bool IsMouseCode(int32_t code) {
    const int32_t low = code & 0xFF;
    return (low >= 1 && low <= 3) || (low >= 5 && low <= 7);
}

KeyToken LookupKeyName(std::string_view name) {
    while (!name.empty() && name.back() == ' ') {
        name.remove_suffix(1);
    }
    const std::string upper = Upper(name);
    if (upper.starts_with("WAIT")) {
        const size_t equals = upper.find('=');
        const int32_t wait =
            equals == std::string::npos ? kDefaultWait : LeadingNumber(upper.substr(equals + 1));
        return {0, std::max(wait, 0)};
    }
    for (const KeyName& key : KeyNames()) {
        if (key.name == upper) {
            return {key.code, std::nullopt};
        }
    }
    return {};
}

KeyToken ParseKeyToken(std::string_view token) {
    if (!token.empty()) {
        switch (token.front()) {
            case '+':
                return WithModifier(ParseKeyToken(Rest(token, 1)), kShiftBit);
            case '^':
                return WithModifier(ParseKeyToken(Rest(token, 1)), kCtrlBit);
            case '%':
                return WithModifier(ParseKeyToken(Rest(token, 1)), kAltBit);
            case '-':
                return ParseKeyToken(Rest(token, 1));
            default:
                break;
        }
    }
    // The words take their own length and one separator; a '-' separator is then dropped by
    // the prefix rule above and a '+' adds Shift.
    const std::string word = Upper(token.substr(0, std::min<size_t>(3, token.size())));
    if (word == "CTR") {
        return WithModifier(ParseKeyToken(Rest(token, 4)), kCtrlBit);
    }
    if (word == "ALT") {
        return WithModifier(ParseKeyToken(Rest(token, 3)), kAltBit);
    }
    if (word == "SHI") {
        return WithModifier(ParseKeyToken(Rest(token, 5)), kShiftBit);
    }
    std::string name(token);
    if (const size_t key = name.find("KEY"); key != std::string::npos) {
        name.erase(key, 3);
    }
    return LookupKeyName(name);
}

}  // namespace ql
