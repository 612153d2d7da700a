/*
 * Tests the key name table and ParseKeyToken, which turns a bracketed token into a key code with
 * modifiers added as bits (Shift 256, Ctrl 512, Alt 1024) or into a wait in hundredths. Prefixes
 * ^, + and % and the words CTRL, SHIFT and ALT add those bits, while an unknown name gives code 0,
 * so nothing is pressed. LeadingNumber reads the repeat counts and wait values from the start of a
 * slice.
 */
#include "passwords/send/key_names.h"

#include <gtest/gtest.h>

#include <optional>

namespace ql {
namespace {

struct TokenCase {
    const char* token;
    int32_t code;
    // Left empty for every token that is not a WAIT.
    std::optional<int32_t> wait;
};

// CTRL+A gives 65 for A, plus 512 for Ctrl, plus 256 for the Shift that '+' adds, which is 833. A
// bare WAIT waits 50, and WAIT=x waits 0.
TEST(ParseKeyToken, TokensGiveTheirCodesModifiersAndWaits) {
    const TokenCase cases[] = {
        {"A", 65, {}},
        {"z", 90, {}},
        {"9", 57, {}},
        {"PAD7", 103, {}},
        {"F1", 112, {}},
        {"f12", 123, {}},
        {"Enter", 13, {}},
        {"TAB  ", 9, {}},  // trailing blanks do not count
        {"CAPS", 20, {}},
        {"MOUSE", 1, {}},
        {"MouseLeft2", 5, {}},
        {"MOUSECENTER2", 7, {}},
        {"CTRL-A", 577, {}},
        {"ALT-F4", 1139, {}},
        {"SHIFT-TAB", 265, {}},
        {"CTRL+A", 833, {}},  // the '+' separator adds Shift
        {"ctrl-a", 577, {}},
        {"+TAB", 265, {}},
        {"^C", 579, {}},
        {"%F4", 1139, {}},
        {"-ENTER", 13, {}},
        {"^+%DELETE", 46 | 256 | 512 | 1024, {}},
        {"^MOUSELEFT", 513, {}},
        {"KEYTAB", 9, {}},
        {"KeyTab", 0, {}},
        {"TABKEY", 9, {}},
        {"TA B", 0, {}},
        {"", 0, {}},
        {"NOSUCHKEY", 0, {}},
        // A modifier on something that is no key gives no key, so nothing is pressed.
        {"+FOO", 0, {}},
        {"CTRL", 0, {}},
        {"^", 0, {}},
        {"SHIFT-", 0, {}},
        {"WAIT", 0, 50},
        {"wait=200", 0, 200},
        {"WAIT=15]", 0, 15},
        {"WAITING", 0, 50},
        {"WAIT=x", 0, 0},
        {"+WAIT=5", 0, 5},
    };
    for (const auto& c : cases) {
        const KeyToken key = ParseKeyToken(c.token);
        EXPECT_EQ(key.code, c.code) << c.token;
        EXPECT_EQ(key.wait, c.wait) << c.token;
    }
}

TEST(KeyNames, TableHoldsEveryNameOnceWithItsDocumentedCode) {
    const auto names = KeyNames();
    // 89 names in all: 26 letters, 10 digits, 10 keypad keys, 12 function keys and 31 others.
    EXPECT_EQ(names.size(), 26u + 10 + 10 + 12 + 31);
    for (const auto& key : names) {
        EXPECT_EQ(LookupKeyName(key.name).code, key.code) << key.name;
    }
    EXPECT_EQ(names.front().name, "A");
    EXPECT_EQ(names.back().name, "MOUSECENTER2");
}

TEST(LeadingNumber, ReadsTheDigitsAtTheStartOfASlice) {
    EXPECT_EQ(LeadingNumber("100 Y"), 100);
    EXPECT_EQ(LeadingNumber(" 3]"), 3);
    EXPECT_EQ(LeadingNumber("-20 Y"), -20);
    EXPECT_EQ(LeadingNumber("abc"), 0);
    EXPECT_EQ(LeadingNumber(""), 0);
    // A number too large for 32 bits is clamped to INT32_MAX rather than wrapping.
    EXPECT_EQ(LeadingNumber("99999999999"), INT32_MAX);
}

}  // namespace
}  // namespace ql
