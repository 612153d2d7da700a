#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ql {

// A key code: the low byte is a Windows virtual-key code, or a mouse-button code (1 to 3 a
// click of the left, right, middle button; 5 to 7 a double click); the bits above stand for
// modifiers held down around the key.
inline constexpr int32_t kShiftBit = 256;
inline constexpr int32_t kCtrlBit = 512;
inline constexpr int32_t kAltBit = 1024;
inline constexpr int32_t kWinBit = 2048;

// The wait of a bare WAIT command, in hundredths of a second.
inline constexpr int32_t kDefaultWait = 50;

// One name of the send-script vocabulary and the key code it stands for.
struct KeyName {
    std::string name;
    int32_t code = 0;
};

// The key-name table in its documented order, ranges ("A".."Z", "F1".."F12", ...) written out
// name by name; what the key list shows and KEYCODES.TXT is written from.
std::span<const KeyName> KeyNames();

// The file name of the key list the password form's "List All Keys" shows.
inline constexpr char kKeyCodesFileName[] = "KEYCODES.TXT";
// The text of that file: how a key is written in a send script, then one line per name of
// KeyNames() with its key code, in the table's order.
std::string KeyCodesText();

// What a key token stands for: a key code (0 = no key), or a wait of some hundredths.
struct KeyToken {
    int32_t code = 0;
    std::optional<int32_t> wait;
    friend bool operator==(const KeyToken&, const KeyToken&) = default;
};

// A name of the table, compared in upper case without trailing blanks and whole. A name that
// begins with WAIT (any case) is a wait of the number after its first '=' (kDefaultWait without
// one). Anything else is no key.
KeyToken LookupKeyName(std::string_view name);

// A key token: modifier prefixes '+' (Shift), '^' (Ctrl), '%' (Alt), '-' (none) and the words
// CTRL, ALT, SHIFT before a name; the upper-case word KEY anywhere in the name is dropped
// ("KEYTAB" is Tab, "KeyTab" is no key). A modifier in front of something that is not a key
// gives no key, so nothing is ever pressed for it.
KeyToken ParseKeyToken(std::string_view token);

// The number at the start of a text (after blanks, with an optional sign), as the send
// commands read their numbers: "100 Y" reads 100; a text without digits reads 0.
int32_t LeadingNumber(std::string_view text);

// Whether the low byte of a code is a mouse button (1..3) or a double click (5..7).
bool IsMouseCode(int32_t code);

}  // namespace ql
