/*
 * Tests the turning of a send script into a SendText, a run of characters each flagged as literal
 * (it came from a record value) or not (it is script text or a command). Record gives every test
 * the same record, and Marked writes the literal flags as braces so that each expectation shows
 * where values begin and end. The cases cover placeholders matched in any case, values that are
 * never expanded again, and the cut at 255 characters that never splits a command. They also cover
 * counting code points rather than bytes, dropping trailing blanks, zeroing on Wipe, and UTF-8
 * decoding that keeps invalid bytes.
 */
#include "passwords/send/send_text.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

SendRecord Record() {
    SendRecord r;
    // The trailing blanks never appear in any expansion below, as in "{alice}[Tab]", so a value is
    // taken without them.
    r.name = "alice   ";
    r.password = SecretString("s3cret");
    r.url = "https://example.org";
    r.service = "Mail";
    r.notes = "first note";
    r.moreNotes = "second";
    return r;
}

// The text with literal characters written in braces, as "{alice}[Tab]{s3cret}".
std::string Marked(const SendText& text) {
    std::string out;
    bool inValue = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // A brace is written only where the flag changes: "[Name][Tab]" gives '{' before 'a', '}'
        // before '[', and nothing between.
        if (text.literal(i) != inValue) {
            out += inValue ? "}" : "{";
            inValue = text.literal(i);
        }
        out += text.Utf8(i, 1);
    }
    // A text that ends inside a value still gets its closing brace.
    return inValue ? out + "}" : out;
}

TEST(ExpandSendTokens, ReplacesEachPlaceholderInAnyCaseWithItsValue) {
    SendRecord r = Record();
    EXPECT_EQ(Marked(ExpandSendTokens("[Name][Tab][Password][Enter]", r)),
              "{alice}[Tab]{s3cret}[Enter]");
    EXPECT_EQ(Marked(ExpandSendTokens("[url] [SERVICE] [Notes]/[MoreNotes]", r)),
              "{https://example.org} {Mail} {first note}/{second}");
    // Two values side by side show as one pair of braces, because Marked marks only changes of the
    // flag.
    EXPECT_EQ(Marked(ExpandSendTokens("[NAME][NAME]", r)), "{alicealice}");
    // A name that matches no field and a '[' without its ']' both stay as plain text.
    EXPECT_EQ(Marked(ExpandSendTokens("[Nam][Password", r)), "[Nam][Password");
}

TEST(ExpandSendTokens, ValuesAreNeverExpandedAgain) {
    SendRecord r = Record();
    r.password = SecretString("x[NAME]y[Enter]");
    r.name = "[name]";  // equal to its own placeholder: no loop
    // The brackets inside the password come out literal, so they can never be read as commands.
    EXPECT_EQ(Marked(ExpandSendTokens("[Password]|[Name]", r)), "{x[NAME]y[Enter]}|{[name]}");
}

TEST(ExpandSendTokens, CutsAt255CharactersWithoutSplittingACommand) {
    SendRecord r = Record();
    r.password = SecretString(std::string(250, 'p'));
    // The cut lands inside [Enter]: the command goes whole.
    SendText cut = ExpandSendTokens("[Password][Enter]", r);
    // 250 + 7 characters of "[Enter]" make 257. Cutting at 255 would leave "[Ente", so the whole
    // command goes, 250 characters remain, and the last of them is literal.
    EXPECT_EQ(cut.size(), 250u);
    EXPECT_TRUE(cut.literal(249));
    // Plain text past the limit just loses its tail.
    SendText tail = ExpandSendTokens("[Password]abcdefghij", r);
    // 250 + 10 = 260, so the plain text keeps only its first 5 characters, "abcde".
    EXPECT_EQ(tail.size(), 255u);
    EXPECT_EQ(tail.Utf8(250, 5), "abcde");
    // A long value loses its own tail.
    r.password = SecretString(std::string(300, 'q'));
    // The 5 characters of "[Tab]" and the first 250 of the 300 q's reach 255, and "[Enter]" no
    // longer fits.
    EXPECT_EQ(ExpandSendTokens("[Tab][Password][Enter]", r).size(), 255u);
    // An unclosed '[' stays: it was a command that never had its ']'.
    r.password = SecretString(std::string(250, 'p'));
    // 250 + 4 = 254 fits, so "[Ent" stays as plain text. In the marked form, '{' and the 250 p's
    // take 251 characters.
    EXPECT_EQ(Marked(ExpandSendTokens("[Password][Ent", r)).substr(251), "}[Ent");
}

TEST(ExpandSendTokens, CountsCharactersNotBytesAndDropsTrailingBlanks) {
    SendRecord r = Record();
    r.password = SecretString(std::string(200, 'p') + "ÄÖÜ€");
    // The 4 non-ASCII characters take more than one byte each, yet each counts once: 200 + 4 =
    // 204.
    EXPECT_EQ(ExpandSendTokens("[Password]", r).size(), 204u);
    // The leading blanks stay, and the blanks after the value are dropped.
    EXPECT_EQ(Marked(ExpandSendTokens("  [Name]   ", r)), "  {alice}");
}

TEST(SendText, WipeZeroesTheCharacters) {
    SendRecord r = Record();
    SendText text = ExpandSendTokens("[Password]", r);
    const char32_t* chars = text.chars().data();
    const size_t n = text.size();
    text.Wipe();
    EXPECT_TRUE(text.empty());
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(chars[i], U'\0');
    }
}

TEST(Utf8, InvalidBytesStandForThemselves) {
    // The lone 0xE9 byte before 'z' is no valid UTF-8 sequence, so it decodes as the code point of
    // the same value.
    EXPECT_EQ(DecodeUtf8("a\xE9z"), U"a\u00E9z");
    // This round trip covers sequences of two, three and four bytes.
    EXPECT_EQ(EncodeUtf8(DecodeUtf8("ÄÖÜ€𝄞")), "ÄÖÜ€𝄞");
}

}  // namespace
}  // namespace ql
