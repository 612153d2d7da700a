/*
 * Checks the picture formatter. PictureKindLetter and IsValidPicture classify a picture string.
 * Format turns a number, some text, or a stored day or clock value into display text. Deformat
 * reads display text back into stored form as a decimal string. Most table cases format a value
 * and then deformat the shown text, so one row checks both the display and the round trip. Dates
 * are day numbers built through DayNumberFromDate, times are hundredths of a second plus one, and
 * zero stands for no value.
 */
#include "platform/runtime/picture.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QTime>

#include <optional>
#include <string>

#include "platform/runtime/clock.h"

namespace ql {
namespace {

using Stored = std::optional<std::string>;

// Lets cases name a calendar date instead of a raw day number; every date table and the locale
// test build their days here.
int32_t Day(int year, int month, int day) {
    return DayNumberFromDate({year, month, day});
}

// Gives the stored clock: hundredths since midnight plus one. ClockAt(17, 30, 5) is (61200 + 1800
// + 5) * 100 + 1 = 6300501. Midnight is 1, and 0 formats as empty text, as the Times cases show.
int32_t ClockAt(int hour, int minute, int second = 0) {
    return (hour * 3600 + minute * 60 + second) * 100 + 1;
}

// Locale-following pictures are checked under a fixed locale so the expected texts hold on
// any desktop.
class PictureTest : public ::testing::Test {
  protected:
    // Pinning en_US fixes the texts of @d17, @d18, @t7 and @t8. TearDown brings back the system
    // locale, which also undoes the per-locale switching inside
    // LocaleDatesAndTimesFollowTheLocale.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(PictureTest, KindLetterAndValidity) {
    struct Case {
        const char* picture;
        char letter;
        bool valid;
    };
    // The kind letter comes from the first letter after an optional @, folded to lower case. It is
    // reported even for an invalid picture or an unknown kind such as x. Out-of-range sizes are
    // refused: s0, an eleven-digit width, d0, d19 and t9. So are junk after the size, and a
    // pattern with no closing p or no digit places.
    const Case cases[] = {
        {"@s255", 's', true},
        {"@S1000   ", 's', true},
        {"@N30.9", 'n', true},
        {"@n_3b", 'n', true},
        {"n06", 'n', true},
        {"@d17", 'd', true},
        {"D4", 'd', true},
        {"@T3", 't', true},
        {"@p<<<# secondspb", 'p', true},
        {"@pPage <<<#p", 'p', true},
        {"", '\0', false},
        {"@", '\0', false},
        {"@s", 's', false},
        {"@s0", 's', false},
        {"@s12x", 's', false},
        {"@s99999999999", 's', false},
        {"@n", 'n', false},
        {"@n-", 'n', false},
        {"@n(8.2", 'n', false},
        {"@n-8-", 'n', false},
        {"@n5.x", 'n', false},
        {"@n5~EUR", 'n', false},
        {"@d0", 'd', false},
        {"@d19", 'd', false},
        {"@d4x", 'd', false},
        {"@t9", 't', false},
        {"@p<<<#", 'p', false},
        {"@pnone at allp", 'p', false},
        {"@x5", 'x', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(PictureKindLetter(c.picture), c.letter);
        EXPECT_EQ(IsValidPicture(c.picture), c.valid);
        // Every invalid picture must make all three calls return nullopt, for number and text
        // input alike, rather than guess at some text.
        if (!c.valid) {
            EXPECT_EQ(Format(1.0, c.picture), std::nullopt);
            EXPECT_EQ(Format("1", c.picture), std::nullopt);
            EXPECT_EQ(Deformat("1", c.picture), std::nullopt);
        }
    }
}

TEST_F(PictureTest, Text) {
    struct Case {
        const char* value;
        const char* picture;
        const char* shown;
    };
    // @s pads or cuts to the width. The UTF-8 row holds three two-byte letters, and width 2 keeps
    // the first two whole letters, which is four bytes. So the width counts characters, not bytes.
    const Case cases[] = {
        {"abc", "@s5", "abc  "},
        {"abcdef", "@S3", "abc"},
        {"", "@s2", "  "},
        {"\xC3\xA4\xC3\xB6\xC3\xBC", "@s2", "\xC3\xA4\xC3\xB6"},  // never half a character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(Format(c.value, c.picture), c.shown);
    }
    // A number under a text picture is shown in its short form 12.5 and then padded to six.
    // Deformat of a text picture hands the text back unchanged, blanks and excess length included.
    EXPECT_EQ(Format(12.5, "@s6"), "12.5  ");
    EXPECT_EQ(Deformat(" as typed ", "@s3"), " as typed ");
}

TEST_F(PictureTest, Numbers) {
    struct Case {
        double value;
        const char* picture;
        const char* shown;
        Stored stored;  // Deformat of the shown text
    };
    // The width covers the whole shown text: sign, currency mark, grouping and parentheses. A
    // trailing b blanks a zero, and a leading 0 pads with zeros. Separator letters pick the group
    // and decimal marks, as with @n9. and @n10_`2, and a ~ pair adds a suffix. A value that does
    // not fit fills the width with # marks, which do not read back; -50 needs three places, so @n2
    // gives ##.
    const Case cases[] = {
        {5, "@n3", "  5", "5"},
        {1, "@N4", "   1", "1"},
        {1234, "@n-14", "         1,234", "1234"},
        {-1234, "@n-14", "        -1,234", "-1234"},
        {-5, "@n3", " -5", "-5"},  // no sign in the picture still shows the sign
        {0, "@n6b", "", "0"},
        {7, "@n6b", "     7", "7"},
        {0, "@n_3b", "", "0"},
        {1234, "@n_6", "  1234", "1234"},
        {0, "@n3", "  0", "0"},
        {42, "n06", "000042", "42"},
        {42, "@n07", "0000042", "42"},
        {1234.5, "@N30.9", "               1,234.500000000", "1234.5"},
        {1234.5, "@n$10.2", " $1,234.50", "1234.5"},
        {-12.5, "@n(8.2)", " (12.50)", "-12.5"},
        {12.5, "@n(8.2)", "  12.50 ", "12.5"},
        {-12.5, "@n8.2-", "  12.50-", "-12.5"},
        {0.5, "@n5.2", " 0.50", "0.5"},
        {12, "@n*6", "****12", "12"},
        {1234567, "@n9.", "1.234.567", "1234567"},
        {1234.5, "@n10_`2", "  1 234,50", "1234.5"},
        {12, "@n8~ kr~", "   12 kr", "12"},
        {1234, "@n3", "###", std::nullopt},
        {-50, "@n2", "##", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + std::to_string(c.value));
        EXPECT_EQ(Format(c.value, c.picture), c.shown);
        // Stored text is the shortest decimal form, so 1,234.500000000 comes back as 1234.5.
        EXPECT_EQ(Deformat(c.shown, c.picture), c.stored);
    }
}

TEST_F(PictureTest, NumberTextsReadBack) {
    struct Case {
        const char* text;
        const char* picture;
        Stored stored;
    };
    // Typed text is read more loosely than shown text. Grouping may be left out, blanks and
    // leading zeros are dropped, decimals survive a picture without them, and -0 becomes 0. Stray
    // letters, a second point, a doubled sign, a currency mark the picture lacks, or a bare sign
    // are refused.
    const Case cases[] = {
        {"1234", "@n-14", "1234"},  // grouping is optional when typed
        {"  -007 ", "@n5", "-7"},
        {"12.5", "@n4", "12.5"},
        {"-0", "@n3", "0"},
        {"12a", "@n3", std::nullopt},
        {"1.2.3", "@n5.2", std::nullopt},
        {"--5", "@n3", std::nullopt},
        {"$5", "@n3", std::nullopt},
        {"-", "@n3", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Deformat(c.text, c.picture), c.stored);
    }
    // A value held as text is read as a number first.
    EXPECT_EQ(Format(" 42 ", "@n5"), "   42");
    // Empty text counts as zero, shown right-aligned as 0.
    EXPECT_EQ(Format("", "@n3"), "  0");
    // Text that is not a number cannot be formatted under a number picture.
    EXPECT_EQ(Format("forty", "@n3"), std::nullopt);
}

TEST_F(PictureTest, Dates) {
    const int32_t halloween = Day(1959, 10, 31);
    const int32_t october = Day(1959, 10, 1);
    const int32_t winter = Day(2005, 1, 5);
    struct Case {
        int32_t day;
        const char* picture;
        const char* shown;
        int32_t stored;  // the day Deformat gives back
    };
    // Pictures 13 to 16 show no day, so reading their text back gives the first of the month. A
    // trailing ., - or _ replaces the slash, and a b suffix leaves a real date as it is. Day
    // numbers of zero or below show as empty text and read back as 0.
    const Case cases[] = {
        {halloween, "@d1", "10/31/59", halloween},
        {halloween, "@d2", "10/31/1959", halloween},
        {halloween, "@d3", "OCT 31,1959", halloween},
        {halloween, "@d4", "October 31, 1959", halloween},
        {halloween, "D4", "October 31, 1959", halloween},
        {halloween, "@d5", "31/10/59", halloween},
        {halloween, "@d6", "31/10/1959", halloween},
        {halloween, "@d7", "31 OCT 59", halloween},
        {halloween, "@d8", "31 OCT 1959", halloween},
        {halloween, "@d9", "59/10/31", halloween},
        {halloween, "@d10", "1959/10/31", halloween},
        {halloween, "@d11", "591031", halloween},
        {halloween, "@d12", "19591031", halloween},
        {halloween, "@d13", "10/59", october},
        {halloween, "@d14", "10/1959", october},
        {halloween, "@d15", "59/10", october},
        {halloween, "@d16", "1959/10", october},
        {halloween, "@d17", "10/31/59", halloween},
        {halloween, "@d18", "Saturday, October 31, 1959", halloween},
        {halloween, "@d6.", "31.10.1959", halloween},
        {halloween, "@d2-", "10-31-1959", halloween},
        {halloween, "@d10_", "1959 10 31", halloween},
        {winter, "@d1", "01/05/05", winter},
        {winter, "@d3", "JAN 5,2005", winter},
        {winter, "@d4b", "January 5, 2005", winter},
        {Day(1801, 1, 1), "@d12", "18010101", Day(1801, 1, 1)},
        {0, "@d4", "", 0},
        {0, "@d17", "", 0},
        {-3, "@d2", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + c.shown);
        EXPECT_EQ(Format(c.day, c.picture), c.shown);
        // Deformat gives the day number as decimal text, so it is compared through std::to_string.
        EXPECT_EQ(Deformat(c.shown, c.picture), std::to_string(c.stored));
    }
    // A day number held as text is read as that number first.
    EXPECT_EQ(Format(std::to_string(halloween), "@d4"), "October 31, 1959");
}

TEST_F(PictureTest, DateTextsReadBack) {
    struct Case {
        const char* text;
        const char* picture;
        std::optional<int32_t> day;
    };
    // Reading ignores letter case. It accepts a single-digit month or day, a missing blank after
    // the comma, and a four-digit year under a two-digit picture. It refuses impossible dates, day
    // and month swapped against the picture, trailing letters, other separators, short digit runs
    // and a date in 1799.
    const Case cases[] = {
        {"1/5/05", "@d1", Day(2005, 1, 5)},
        {"oct 31, 1959", "@d3", Day(1959, 10, 31)},
        {"OCTOBER 31,1959", "@d4", Day(1959, 10, 31)},
        {"10/31/1959", "@d1", Day(1959, 10, 31)},
        {"2/29/2000", "@d17", Day(2000, 2, 29)},
        {"13/01/59", "@d1", std::nullopt},
        {"02/30/2000", "@d2", std::nullopt},
        {"31/10/1959", "@d2", std::nullopt},
        {"Octember 31, 1959", "@d4", std::nullopt},
        {"10/31/59x", "@d1", std::nullopt},
        {"1959-10-31", "@d10", std::nullopt},
        {"5910", "@d11", std::nullopt},
        {"12/31/1799", "@d2", std::nullopt},
        {"yesterday", "@d17", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + c.text);
        const Stored want = c.day ? Stored(std::to_string(*c.day)) : std::nullopt;
        EXPECT_EQ(Deformat(c.text, c.picture), want);
    }
}

TEST_F(PictureTest, LocaleDatesAndTimesFollowTheLocale) {
    // @d17 and @d18 must match QLocale's short and long date formats in each locale, and their
    // texts must read back to the same day.
    const int32_t days[] = {Day(1959, 10, 31), Day(2005, 1, 5), Day(2030, 2, 28)};
    for (const auto& name : {"en_US", "de_DE", "fr_FR", "ja_JP"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // A default-constructed QLocale takes the default just set, giving the reference texts.
        const QLocale locale;
        for (const int32_t day : days) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(day));
            const CivilDate d = DateFromDayNumber(day);
            const QDate qd(d.year, d.month, d.day);
            EXPECT_EQ(Format(day, "@d17"), locale.toString(qd, QLocale::ShortFormat).toStdString());
            EXPECT_EQ(Format(day, "@d18"), locale.toString(qd, QLocale::LongFormat).toStdString());
            for (const char* picture : {"@d17", "@d18"})
                EXPECT_EQ(Deformat(*Format(day, picture), picture), std::to_string(day));
        }
        const int32_t clock = ClockAt(17, 30, 5);
        EXPECT_EQ(Format(clock, "@t7"),
                  locale.toString(QTime(17, 30, 5), QLocale::ShortFormat).toStdString());
        // @t7 shows no seconds, so reading it back yields 17:30 exactly; @t8 keeps the seconds, so
        // the full clock returns.
        EXPECT_EQ(Deformat(*Format(clock, "@t7"), "@t7"), std::to_string(ClockAt(17, 30)));
        EXPECT_EQ(Deformat(*Format(clock, "@t8"), "@t8"), std::to_string(clock));
    }
}

TEST_F(PictureTest, Times) {
    struct Case {
        int32_t clock;
        const char* picture;
        const char* shown;
        int32_t stored;  // the clock Deformat gives back
    };
    // The extra 42 hundredths must neither show nor survive the read-back.
    const int32_t evening = ClockAt(17, 30, 5) + 42;  // hundredths are not shown
    // Pictures 1, 2, 3 and 7 show only hours and minutes, so seconds are lost on read-back.
    // Pictures 3, 6, 7 and 8 use a 12-hour clock, and 1 shows as 12:00AM. kHundredthsPerDay still
    // shows as 23:59:59, while one above it shows as empty and reads back as 0.
    const Case cases[] = {
        {evening, "@t1", "17:30", ClockAt(17, 30)},
        {evening, "@t2", "1730", ClockAt(17, 30)},
        {evening, "@t3", "5:30PM", ClockAt(17, 30)},
        {evening, "@T3", "5:30PM", ClockAt(17, 30)},
        {evening, "@t4", "17:30:05", ClockAt(17, 30, 5)},
        {evening, "@t5", "173005", ClockAt(17, 30, 5)},
        {evening, "@t6", "5:30:05PM", ClockAt(17, 30, 5)},
        {evening, "@t7", "5:30 PM", ClockAt(17, 30)},
        {evening, "@t8", "5:30:05 PM", ClockAt(17, 30, 5)},
        {evening, "@t4.", "17.30.05", ClockAt(17, 30, 5)},
        {ClockAt(9, 5), "@t1", "09:05", ClockAt(9, 5)},
        {1, "@t3", "12:00AM", 1},
        {ClockAt(12, 0), "@t3b", "12:00PM", ClockAt(12, 0)},
        {kHundredthsPerDay, "@t4", "23:59:59", ClockAt(23, 59, 59)},
        {0, "@t3", "", 0},
        {0, "@t7", "", 0},
        {kHundredthsPerDay + 1, "@t1", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + c.shown);
        EXPECT_EQ(Format(c.clock, c.picture), c.shown);
        EXPECT_EQ(Deformat(c.shown, c.picture), std::to_string(c.stored));
    }
}

TEST_F(PictureTest, TimeTextsReadBack) {
    struct Case {
        const char* text;
        const char* picture;
        std::optional<int32_t> clock;
    };
    // A lone a counts as AM. Refused are hour 24, hour 13 with PM, minute 61, a 24-hour time under
    // the 12-hour @t3, a digit run too short for @t2, and words.
    const Case cases[] = {
        {"5:30 pm", "@t3", ClockAt(17, 30)}, {"9:05", "@t1", ClockAt(9, 5)},
        {"12:15a", "@t3", ClockAt(0, 15)},   {"24:00", "@t1", std::nullopt},
        {"13:00PM", "@t3", std::nullopt},    {"5:61PM", "@t3", std::nullopt},
        {"17:30", "@t3", std::nullopt},      {"173", "@t2", std::nullopt},
        {"teatime", "@t7", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + c.text);
        const Stored want = c.clock ? Stored(std::to_string(*c.clock)) : std::nullopt;
        EXPECT_EQ(Deformat(c.text, c.picture), want);
    }
}

TEST_F(PictureTest, Patterns) {
    struct Case {
        double value;
        const char* picture;
        const char* shown;
        Stored stored;
    };
    // In a pattern, a < place is blanked while it would be a leading zero, a # place always shows
    // a digit, and other letters are copied. A closing pb blanks a zero value, and the closing
    // letter repeats the opening's case. A value too long or negative fills the pattern's length
    // with #: nine for Page <<<#, three for <<#.
    const Case cases[] = {
        {2, "@p<<<# secondspb", "   2 seconds", "2"},
        {0, "@p<<<# secondspb", "", "0"},
        {0, "@p<<<# secondsp", "   0 seconds", "0"},
        {1234, "@pPage <<<#p", "Page 1234", "1234"},
        {7, "@PPage <<<#P", "Page    7", "7"},
        {5, "@p##-##p", "00-05", "5"},
        {12345, "@pPage <<<#p", "#########", std::nullopt},
        {-1, "@p<<#p", "###", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + c.shown);
        EXPECT_EQ(Format(c.value, c.picture), c.shown);
        EXPECT_EQ(Deformat(c.shown, c.picture), c.stored);
    }
    // Clipped texts lose the blanks of suppressed digits; other texts do not fit.
    EXPECT_EQ(Deformat("2 seconds", "@p<<<# secondspb"), "2");
    EXPECT_EQ(Deformat("   2 minutes", "@p<<<# secondspb"), std::nullopt);
    EXPECT_EQ(Deformat("   x seconds", "@p<<<# secondspb"), std::nullopt);
    // Five digits cannot fit the pattern's four places.
    EXPECT_EQ(Deformat("12345 seconds", "@p<<<# secondspb"), std::nullopt);
    // A blank between digits is not a clipped leading blank, so this text does not fit.
    EXPECT_EQ(Deformat("Page 1 2", "@pPage <<<#p"), std::nullopt);
}

}  // namespace
}  // namespace ql
