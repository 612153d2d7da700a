/*
 * Checks that BuildFormat writes a list of ColumnLayout values as one format string and that
 * ParseListFormat reads that string back to the same layouts. The only difference is an empty
 * picture, which comes back as "@S20". A table pairs each layout with its expected text, and every
 * case is checked in both directions. Two further tests show how field numbers are given out when
 * "#n#" is absent, and that malformed strings are refused with an error text.
 */
#include "listext/list_format.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

// A column as the description gives it: offsets 1, resizable with a right border.
ColumnLayout Described(int width, const QString& header, const QString& picture, int qnos) {
    // Only the header, picture, width and field number vary. Justification is left at its default,
    // which the expected texts show as "L".
    ColumnLayout c;
    c.widthDlu = width;
    c.header = header;
    c.picture = picture;
    c.qnos = qnos;
    // A nonzero offset is written in brackets straight after its justification, so both sides of a
    // described column carry "L(1)".
    c.foffset = c.hoffset = 1;
    // In the expected texts these two flags show as "M|", after every other flag and just before
    // the header.
    c.resize = c.border = true;
    return c;
}

TEST(ListFormat, BuildFormatWritesEachColumnGroup) {
    struct Case {
        const char* what;
        std::vector<ColumnLayout> columns;
        QString format;
    };
    // No offsets and no flags, so the text holds only width, justifications, header, picture and
    // field: "40R~ID~R@n-14@#7#".
    ColumnLayout plain;
    plain.widthDlu = 40;
    plain.header = "ID";
    plain.picture = "@n-14";
    plain.qnos = 7;
    plain.fjust = plain.hjust = u'R';
    // Every flag is set, giving "*IF_M|" in that order after "C(1)". With hoffset 0, the header
    // justification "D" is written without brackets.
    ColumnLayout flags = Described(20, "F", "@s5", 2);
    flags.colors = flags.iconx = flags.fixed = flags.uline = true;
    flags.fjust = u'C';
    flags.hjust = u'D';
    flags.hoffset = 0;
    // An empty picture is written as "@S20", which is why the round trip below patches expected
    // pictures.
    ColumnLayout noPicture = plain;
    noPicture.picture.clear();
    ColumnLayout onlyForeground = plain;
    // Only one of the four colours is set, so the other three slots of "E(...)" stay empty:
    // "E(255,,,)".
    onlyForeground.nfg = 255;
    ColumnLayout allColours = plain;
    allColours.nfg = 1;
    allColours.nbg = 2;
    allColours.sfg = 3;
    allColours.sbg = 16777215;
    // Each tilde inside the header is doubled, so "a~b~" is written as "~a~~b~~~" between its own
    // tildes.
    ColumnLayout tilde = Described(30, "a~b~", "@s3", 1);
    const std::vector<Case> cases = {
        {"described column",
         {Described(512, "Service", "@s30", 1)},
         "512L(1)M|~Service~L(1)@s30@#1#"},
        {"two columns back to back",
         {Described(512, "Service", "@s30", 1), Described(40, "Expiry Date", "@d17", 5)},
         "512L(1)M|~Service~L(1)@s30@#1#40L(1)M|~Expiry Date~L(1)@d17@#5#"},
        {"no offsets, no flags", {plain}, "40R~ID~R@n-14@#7#"},
        {"every flag in order", {flags}, "20C(1)*IF_M|~F~D@s5@#2#"},
        {"empty picture", {noPicture}, "40R~ID~R@S20@#7#"},
        {"only the normal foreground", {onlyForeground}, "40R~ID~R@n-14@#7#E(255,,,)"},
        {"four colours", {allColours}, "40R~ID~R@n-14@#7#E(1,2,3,16777215)"},
        {"a tilde in a header is doubled", {tilde}, "30L(1)M|~a~~b~~~L(1)@s3@#1#"},
    };
    // Every case must both build to its text and parse back to its layouts.
    for (const Case& c : cases) {
        EXPECT_EQ(BuildFormat(c.columns), c.format) << c.what;
        const auto parsed = ParseListFormat(c.format);
        ASSERT_TRUE(parsed.has_value()) << c.what;
        // Parsing returns the picture as stored, so any empty picture is expected back as "@S20".
        std::vector<ColumnLayout> expected = c.columns;
        for (ColumnLayout& column : expected) {
            if (column.picture.isEmpty()) {
                column.picture = "@S20";  // as stored
            }
        }
        EXPECT_EQ(*parsed, expected) << c.what;
    }
}

// Here A is field 1 and its colours "*" use the next four fields, so B is 6. C is 7 and its icon
// "I" uses 8, so D is 9.
TEST(ListFormat, ParseReadsFieldNumbersAndSkipsQueueExtras) {
    // Without "#n#" each column takes the next field, after the colour and icon values
    // of the column before.
    const auto parsed = ParseListFormat("20L*~A~@s5@30L~B~@s5@10LI~C~@s5@8L~D~@s5@");
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), 4u);
    EXPECT_EQ((*parsed)[0].qnos, 1);
    EXPECT_EQ((*parsed)[1].qnos, 6);
    EXPECT_EQ((*parsed)[2].qnos, 7);
    EXPECT_EQ((*parsed)[3].qnos, 9);
    // A column with colours keeps its own explicit field number.
    const auto colours = ParseListFormat("20L*~A~@s5@#3#");
    ASSERT_TRUE(colours.has_value());
    EXPECT_EQ((*colours)[0].qnos, 3);
}

// Each damaged string must fail and fill the error text. The strings include an empty string, a
// missing width, an unclosed header, a missing picture end, an unclosed field number, field 0, an
// unclosed offset, a short colour list, trailing characters, a doubled justification and a field
// number beyond int range.
TEST(ListFormat, DamagedFormatsAreRefused) {
    for (const char* damaged :
         {"", "L~A~@s5@#1#", "20L~A@s5@#1#", "20L~A~@s5#1#", "20L~A~@s5@#1", "20L~A~@s5@#0#",
          "20L(1~A~@s5@#1#", "20L~A~@s5@#1#E(1,2)", "20L~A~@s5@#1#Q", "20LL~A~@s5@#1#",
          "20L~A~~B~@s5@#1#x", "20L~A~@s5@#99999999999#"}) {
        QString error;
        EXPECT_FALSE(ParseListFormat(damaged, &error).has_value()) << damaged;
        EXPECT_FALSE(error.isEmpty()) << damaged;
    }
}

}  // namespace
}  // namespace ql
