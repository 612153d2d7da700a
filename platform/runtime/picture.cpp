/*
 * Turns numbers and text into the fixed layouts described by picture strings, and reads displayed
 * text back into plain numeric text. Parse drops trailing blanks and an optional "@", picks the
 * kind from the first letter (s text, n number, d date, t time, p pattern) and fills a Picture;
 * Format and Deformat parse the picture again on every call and then dispatch on its kind. Dates
 * are day numbers from clock.h, and times are hundredths of a second since midnight plus one, so a
 * value of 0 displays as an empty text and a blank text reads back as 0. Deformat gives nothing
 * when the text does not fit the picture.
 */
#include "platform/runtime/picture.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform/runtime/clock.h"

namespace ql {
namespace {

// Sizes beyond these are typing slips, not layouts; refusing them keeps a stray
// "@s99999999999" from asking for gigabytes.
constexpr int kMaxTextWidth = 65535;
// Upper bounds for ReadNumber: a width of 256 or 31 places makes the picture invalid. Together
// with the 1e256 cut in FormatNumber, they keep the printed digits (at most 256, a point and 30
// places) inside its 512-byte buffer.
constexpr int kMaxNumberWidth = 255;
constexpr int kMaxPlaces = 30;

enum class Kind { Text, Number, Date, Time, Pattern };

// The parts of a number picture, filled by ParseNumber in the order they appear; a zero char means
// that part is absent.
struct NumberLayout {
    std::string leadCurrency;
    std::string trailCurrency;
    char leadSign = 0;   // '-' or '('
    char trailSign = 0;  // '-' or ')'
    char fill = 0;       // '0', '_', '*' or none
    char group = 0;      // ',', '.', ' ' or none
    char decimal = '.';
    int places = 0;
};

// The parsed picture. Only the fields of its kind are read: width for text and numbers, shape and
// separator for dates and times, and body for patterns.
struct Picture {
    Kind kind = Kind::Text;
    int width = 0;  // text and number pictures
    int shape = 0;  // date and time pictures: the number after the letter
    char separator = 0;
    bool blankWhenZero = false;
    NumberLayout number;
    std::string body;  // pattern pictures
};

// Date shapes 1..16 and time shapes 1..6. M month, D day, d day without padding, Y two-digit
// year, C four-digit year, A month abbreviation, F month name; H hour, h hour of twelve, N
// minutes, S seconds, X AM/PM. "/" and ":" are the separators a picture may replace.
constexpr std::array<std::string_view, 16> kDateShapes = {
    "M/D/Y", "M/D/C", "A d,C", "F d, C", "D/M/Y", "D/M/C", "D A Y", "D A C",
    "Y/M/D", "C/M/D", "YMD",   "CMD",    "M/Y",   "M/C",   "Y/M",   "C/M"};
// Shape numbers index these tables from 1; the numbers above them, up to the locale constants
// below, use the system locale's short or long format instead.
constexpr std::array<std::string_view, 6> kTimeShapes = {"H:N",   "HN",  "h:NX",
                                                         "H:N:S", "HNS", "h:N:SX"};
// ParseDateOrTime takes the long constant as the largest shape, so dates accept 1 to 18 and times
// 1 to 8.
constexpr int kLocaleShortDate = 17;
constexpr int kLocaleLongDate = 18;
constexpr int kLocaleShortTime = 7;
constexpr int kLocaleLongTime = 8;

// English names whatever the locale, used both to write A and F and to read them back.
constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Plain ASCII tests that do not depend on the C locale, so bytes of UTF-8 sequences are never
// digits or letters.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only the space character counts as blank; tabs are kept.
std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}
std::string_view Trim(std::string_view s) {
    s = TrimRight(s);
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return s;
}

// Widths count characters, not bytes, so a cut never splits a UTF-8 sequence.
int CharCount(std::string_view s) {
    // A byte whose top two bits are 10 continues a character and every other byte starts one, so
    // the two-byte UTF-8 "é" counts once.
    int n = 0;
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// n counts the bytes that start a character, and the loop stops at the start of character width +
// 1, so the continuation bytes of the last kept character are still copied. "abcd" at width 2
// gives "ab"; "a" at width 3 gives "a  ".
std::string CutAndPad(std::string_view s, int width) {
    std::string out;
    int n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const bool lead = (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
        if (lead && n++ == width)
            break;
        out += s[i];
    }
    if (n < width)
        out.append(static_cast<size_t>(width - n), ' ');
    return out;
}

// Reads an unsigned decimal number of at most `max`; false without a digit or when too big.
bool ReadNumber(std::string_view& s, int max, int& out) {
    // Leading zeros are accepted: "030" reads as 30.
    if (s.empty() || !IsDigit(s.front()))
        return false;
    int64_t v = 0;
    while (!s.empty() && IsDigit(s.front())) {
        v = v * 10 + (s.front() - '0');
        // Checking after each digit keeps v at most max * 10 + 9, so it cannot overflow. On
        // failure s is left partly consumed, and every caller then rejects the whole picture.
        if (v > max)
            return false;
        s.remove_prefix(1);
    }
    out = static_cast<int>(v);
    return true;
}

// A currency is "$" or any text between two tildes; "~~" and an unclosed "~" fail. Any other
// character stays in place and counts as no currency.
bool ReadCurrency(std::string_view& s, std::string& out) {
    if (s.empty())
        return true;
    if (s.front() == '$') {
        out = "$";
        s.remove_prefix(1);
    } else if (s.front() == '~') {
        const size_t close = s.find('~', 1);
        if (close == std::string_view::npos || close == 1)
            return false;
        out = std::string(s.substr(1, close - 1));
        s.remove_prefix(close + 1);
    }
    return true;
}

// The optional b must end the picture; anything left after it makes this return false.
bool ReadBlankFlag(std::string_view& s, bool& blank) {
    if (!s.empty() && Lower(s.front()) == 'b') {
        blank = true;
        s.remove_prefix(1);
    }
    return s.empty();
}

// Reads the parts in a fixed order: lead currency, sign, fill, width, group, decimal with places,
// trailing sign, trailing currency and b. "$-10.2" gives a leading "$" and "-", width 10 and two
// places after a point.
std::optional<Picture> ParseNumber(std::string_view s) {
    Picture p;
    p.kind = Kind::Number;
    NumberLayout& n = p.number;
    if (!ReadCurrency(s, n.leadCurrency))
        return std::nullopt;
    if (!s.empty() && (s.front() == '-' || s.front() == '(')) {
        n.leadSign = s.front();
        s.remove_prefix(1);
    }
    if (!s.empty() && (s.front() == '0' || s.front() == '_' || s.front() == '*')) {
        n.fill = s.front();
        s.remove_prefix(1);
    }
    // The width is required and must be at least 1.
    if (!ReadNumber(s, kMaxNumberWidth, p.width) || p.width == 0)
        return std::nullopt;
    // After the width, "_" asks for blank grouping. A "." not followed by a digit asks for dot
    // grouping and switches the decimal mark to a comma, so "@n12." writes 1.234 and "@n12.`2"
    // writes 1.234,56.
    if (!s.empty() && s.front() == '_') {
        n.group = ' ';
        s.remove_prefix(1);
    } else if (s.size() >= 1 && s.front() == '.' && (s.size() == 1 || !IsDigit(s[1]))) {
        n.group = '.';
        n.decimal = ',';
        s.remove_prefix(1);
    }
    if (!s.empty() && (s.front() == '.' || s.front() == '`')) {
        // The backquote stands for a comma decimal mark. The places after the mark are required,
        // though 0 is allowed, as in "@n5`0".
        n.decimal = s.front() == '.' ? '.' : ',';
        s.remove_prefix(1);
        if (!ReadNumber(s, kMaxPlaces, n.places))
            return std::nullopt;
    }
    if (!s.empty() && (s.front() == '-' || s.front() == ')')) {
        n.trailSign = s.front();
        s.remove_prefix(1);
    }
    if (!ReadCurrency(s, n.trailCurrency) || !ReadBlankFlag(s, p.blankWhenZero))
        return std::nullopt;
    // Parentheses must come as a pair, and a minus may stand on one side only: "(10)" is accepted,
    // while "(10-" and "-10-" are refused.
    if ((n.leadSign == '(') != (n.trailSign == ')') || (n.leadSign == '-' && n.trailSign == '-'))
        return std::nullopt;
    // Without an explicit group, digits are grouped in threes with whichever of comma and point is
    // not the decimal mark. A "0" or "_" fill stays ungrouped: "@n10.2" writes 1,234.50, and
    // "@n_10.2" writes 1234.50.
    if (n.group == 0 && n.fill != '0' && n.fill != '_')
        n.group = n.decimal == ',' ? '.' : ',';
    // A group mark equal to the decimal mark could not be read back, so "@n10..2" (dot grouping,
    // then a point decimal) is refused.
    if (n.group == n.decimal)
        return std::nullopt;
    return p;
}

// The shape number comes first, from 1 to the largest the kind allows. An optional separator then
// replaces "/" or ":": ".", "-", "_" for a blank, or a backquote for a comma, so "@d6." writes
// day, month and four-digit year with points.
std::optional<Picture> ParseDateOrTime(Kind kind, std::string_view s, int shapes) {
    Picture p;
    p.kind = kind;
    if (!ReadNumber(s, shapes, p.shape) || p.shape == 0)
        return std::nullopt;
    if (!s.empty()) {
        switch (s.front()) {
            case '.':
            case '-':
                p.separator = s.front();
                break;
            case '_':
                p.separator = ' ';
                break;
            case '`':
                p.separator = ',';
                break;
        }
        if (p.separator != 0)
            s.remove_prefix(1);
    }
    if (!ReadBlankFlag(s, p.blankWhenZero))
        return std::nullopt;
    return p;
}

std::optional<Picture> ParsePattern(std::string_view s) {
    Picture p;
    p.kind = Kind::Pattern;
    // The pattern must end in "p", or in "pb" for a blank zero, matched without regard to case.
    // The body left between it and the kind letter needs at least one digit position, "<" or "#",
    // so "@p###-####p" keeps "###-####".
    if (s.size() >= 2 && Lower(s.back()) == 'b' && Lower(s[s.size() - 2]) == 'p') {
        p.blankWhenZero = true;
        s.remove_suffix(2);
    } else if (!s.empty() && Lower(s.back()) == 'p') {
        s.remove_suffix(1);
    } else {
        return std::nullopt;
    }
    if (s.find_first_of("<#") == std::string_view::npos)
        return std::nullopt;
    p.body = std::string(s);
    return p;
}

std::optional<Picture> Parse(std::string_view picture) {
    // Trailing blanks are ignored but leading ones are not, so " @n5" is invalid.
    picture = TrimRight(picture);
    if (!picture.empty() && picture.front() == '@')
        picture.remove_prefix(1);
    if (picture.empty())
        return std::nullopt;
    const std::string_view rest = picture.substr(1);
    switch (Lower(picture.front())) {
        case 's': {
            Picture p;
            std::string_view s = rest;
            // A text picture is a width from 1 to 65535 and nothing else; "@s10b" is invalid.
            if (!ReadNumber(s, kMaxTextWidth, p.width) || p.width == 0 || !s.empty())
                return std::nullopt;
            return p;
        }
        case 'n':
            return ParseNumber(rest);
        case 'd':
            return ParseDateOrTime(Kind::Date, rest, kLocaleLongDate);
        case 't':
            return ParseDateOrTime(Kind::Time, rest, kLocaleLongTime);
        case 'p':
            return ParsePattern(rest);
    }
    return std::nullopt;
}

// ---- numbers as plain text ----

// The plain text of a number: "12", "-0.5"; never "-0".
std::string PlainNumber(double v) {
    // -0.0 compares equal to 0 and so prints as "0". Whole values under 1e15 go through int64 to
    // give "12" rather than "12.0"; anything else takes the shortest round-trip form from
    // to_chars, such as "0.5".
    if (v == 0)
        return "0";
    if (std::trunc(v) == v && std::fabs(v) < 1e15)
        return std::to_string(static_cast<int64_t>(v));
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Builds the plain text from separated digits, dropping leading and trailing zeros.
std::string PlainNumber(bool negative, std::string_view whole, std::string_view fraction) {
    // Works on the digit strings DeformatNumber collected: negative with "007" and "500" gives
    // "-7.5", while a negative of only zeros gives "0".
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);
    if (whole.empty())
        whole = "0";
    std::string out;
    if (negative && !(whole == "0" && fraction.empty()))
        out = "-";
    out += whole;
    if (!fraction.empty()) {
        out += '.';
        out += fraction;
    }
    return out;
}

std::optional<double> ReadValue(std::string_view text) {
    text = Trim(text);
    if (text.empty())
        return 0.0;
    // The leading "+" is dropped because from_chars does not accept one. Blank text is 0, and
    // anything after the number, as in "12abc", fails.
    if (text.front() == '+')
        text.remove_prefix(1);
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return std::nullopt;
    return v;
}

// ---- number pictures ----

std::string Overflow(int width) {
    return std::string(static_cast<size_t>(width), '#');
}

std::string FormatNumber(double v, const Picture& p) {
    const NumberLayout& n = p.number;
    // Anything this large has more digits than the widest picture.
    if (!std::isfinite(v) || std::fabs(v) >= 1e256)
        return Overflow(p.width);
    char buf[512];
    // printf rounds the magnitude to the picture's places; the sign is handled separately below.
    std::snprintf(buf, sizeof buf, "%.*f", n.places, std::fabs(v));
    const std::string_view digits(buf);
    const size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    // Zero is judged after rounding: -0.004 with two places prints "0.00", so it is not negative,
    // and it is blank when b is set.
    const bool zero = digits.find_first_of("123456789") == std::string_view::npos;
    if (zero && p.blankWhenZero)
        return "";
    const bool negative = v < 0 && !zero;

    std::string body;
    for (size_t i = 0; i < whole.size(); ++i) {
        // A group mark goes before each digit that has a multiple of three digits after it:
        // "1234567" becomes "1,234,567".
        if (i > 0 && n.group != 0 && (whole.size() - i) % 3 == 0)
            body += n.group;
        body += whole[i];
    }
    if (n.places > 0) {
        body += n.decimal;
        body += fraction;
    }

    std::string prefix;
    std::string suffix = n.trailCurrency;
    // The prefix is the sign then the lead currency; the suffix is the trailing currency then the
    // sign. With parentheses a positive value gets blanks in their place, and with a trailing
    // minus it gets a blank, so both signs line up; otherwise only a negative value gets a leading
    // "-".
    if (n.leadSign == '(') {
        prefix = negative ? "(" : " ";
        suffix += negative ? ")" : " ";
    } else if (n.trailSign == '-') {
        suffix += negative ? "-" : " ";
    } else if (negative) {
        prefix = "-";
    }
    prefix += n.leadCurrency;

    // Counting characters lets a multi-byte currency take one column. When the result does not fit
    // the width, the whole field becomes "#".
    const int used = CharCount(prefix) + CharCount(body) + CharCount(suffix);
    if (used > p.width)
        return Overflow(p.width);
    const auto pad = static_cast<size_t>(p.width - used);
    // A "0" or "*" fill goes between the sign and currency and the digits, so "@n$*8.2" writes 5
    // as "$***5.00"; every other layout is right-aligned with blanks on the left.
    if (n.fill == '0' || n.fill == '*')
        return prefix + std::string(pad, n.fill) + body + suffix;
    return std::string(pad, ' ') + prefix + body + suffix;
}

std::optional<std::string> DeformatNumber(std::string_view text, const Picture& p) {
    const NumberLayout& n = p.number;
    std::string s(Trim(text));
    if (s.empty())
        return "0";
    // Only the first occurrence of each currency is removed, wherever it stands.
    for (const std::string* currency : {&n.leadCurrency, &n.trailCurrency}) {
        if (!currency->empty()) {
            const size_t at = s.find(*currency);
            if (at != std::string::npos)
                s.erase(at, currency->size());
        }
    }
    std::string_view t = Trim(s);
    bool negative = false;
    // Any of the three sign forms is accepted, whatever sign the picture writes: "(5)", "-5" and
    // "5-" all read as -5.
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
        negative = true;
        t = Trim(t.substr(1, t.size() - 2));
    } else if (!t.empty() && t.front() == '-') {
        negative = true;
        t = Trim(t.substr(1));
    } else if (!t.empty() && t.back() == '-') {
        negative = true;
        t = Trim(t.substr(0, t.size() - 1));
    }
    // A "*" fill is stripped only for pictures that write one. A "0" fill needs nothing here,
    // because PlainNumber drops leading zeros.
    if (n.fill == '*') {
        while (!t.empty() && t.front() == '*')
            t.remove_prefix(1);
    }
    std::string whole;
    std::string fraction;
    bool inFraction = false;
    // Group marks are allowed anywhere in the whole part and their spacing is not checked, so
    // "1,2,3" reads as 123. Any other character, a second decimal mark or a group mark after the
    // decimal mark fails.
    for (const char c : t) {
        if (IsDigit(c)) {
            (inFraction ? fraction : whole) += c;
        } else if (c == n.decimal && !inFraction) {
            inFraction = true;
        } else if (c != n.group || inFraction) {
            return std::nullopt;
        }
    }
    // At least one digit must remain: "$" alone or "-" alone fails.
    if (whole.empty() && fraction.empty())
        return std::nullopt;
    return PlainNumber(negative, whole, fraction);
}

// ---- dates and times ----

int CurrentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is the POSIX call that fills the local broken-down time.
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// A two-digit year is read into the hundred years from 80 years back to 19 ahead.
int ExpandYear(int twoDigits) {
    // With low at 1945, 44 gives 1944, which is below low and so becomes 2044, while 45 gives
    // 1945: every two-digit year lands in low to low + 99.
    const int low = CurrentYear() - 80;
    const int year = low - low % 100 + twoDigits;
    return year < low ? year + 100 : year;
}

// The day number of the last date FormatDate writes; larger values give an empty text.
const int32_t kLastDay = DayNumberFromDate({9999, 12, 31});

bool IsNumericToken(char c) {
    return std::string_view("MDdYCHhNS").find(c) != std::string_view::npos;
}

std::string TwoDigits(int v) {
    char buf[8];
    // Only the last two digits are kept, as the two-digit year needs: 1999 gives "99".
    std::snprintf(buf, sizeof buf, "%02d", v % 100);
    return buf;
}

struct Moment {
    CivilDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Walks the shape letter by letter. "/" and ":" become the picture's separator when it has one,
// and any other character outside the legend, such as the blank and the comma in "A d,C", is
// copied.
std::string FormatShape(std::string_view shape, const Moment& m, char separator) {
    std::string out;
    for (const char k : shape) {
        switch (k) {
            case 'M':
                out += TwoDigits(m.date.month);
                break;
            case 'D':
                out += TwoDigits(m.date.day);
                break;
            case 'd':
                out += std::to_string(m.date.day);
                break;
            case 'Y':
                out += TwoDigits(m.date.year);
                break;
            case 'C': {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%04d", m.date.year);
                out += buf;
                break;
            }
            case 'A':
                // The first three letters in capitals: month 1 writes "JAN".
                for (const char c : kMonthNames[static_cast<size_t>(m.date.month - 1)].substr(0, 3))
                    out += Upper(c);
                break;
            case 'F':
                out += kMonthNames[static_cast<size_t>(m.date.month - 1)];
                break;
            case 'H':
                out += TwoDigits(m.hour);
                break;
            case 'h':
                // Hour 0 writes 12 and hour 13 writes 1, with X supplying AM or PM.
                out += std::to_string(m.hour % 12 == 0 ? 12 : m.hour % 12);
                break;
            case 'N':
                out += TwoDigits(m.minute);
                break;
            case 'S':
                out += TwoDigits(m.second);
                break;
            case 'X':
                out += m.hour < 12 ? "AM" : "PM";
                break;
            case '/':
            case ':':
                out += separator != 0 ? separator : k;
                break;
            default:
                out += k;
        }
    }
    return out;
}

// Fields read from a text by a shape; -1 where the shape has none.
struct ReadFields {
    int year = -1;
    int month = -1;
    int day = -1;
    int hour = -1;
    int minute = -1;
    int second = -1;
    int half = -1;  // 0 AM, 1 PM
};

// A word matches when it is the full name or its first three letters, without regard to case:
// "sep" gives 9, and "Sept" gives -1. Found months are 1 to 12.
int MonthFromName(std::string_view word) {
    for (size_t i = 0; i < kMonthNames.size(); ++i) {
        const std::string_view name = kMonthNames[i];
        if (word.size() != name.size() && word.size() != 3)
            continue;
        bool same = word.size() <= name.size();
        for (size_t j = 0; same && j < word.size(); ++j)
            same = Lower(word[j]) == Lower(name[j]);
        if (same)
            return static_cast<int>(i) + 1;
    }
    return -1;
}

// Reads a text shown through a shape. Blanks between parts are not counted, and numbers may
// come without their leading zeros where a separator follows them.
std::optional<ReadFields> ReadShape(std::string_view shape, std::string_view text, char separator) {
    ReadFields f;
    size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && text[i] == ' ')
            ++i;
    };
    for (size_t j = 0; j < shape.size(); ++j) {
        const char k = shape[j];
        skipBlanks();
        if (IsNumericToken(k)) {
            // A number beside another number in the shape, as in "YMD" or "HNS", has no separator
            // to end it, so it must have exactly two digits (four for C): "123045" under HNS reads
            // as 12, 30, 45, and "1230" fails. A lone number takes up to 9 digits, which still
            // fits an int.
            const bool packed = (j + 1 < shape.size() && IsNumericToken(shape[j + 1])) ||
                                (j > 0 && IsNumericToken(shape[j - 1]));
            const size_t most = packed ? (k == 'C' ? 4 : 2) : 9;
            const size_t start = i;
            int v = 0;
            while (i < text.size() && i - start < most && IsDigit(text[i]))
                v = v * 10 + (text[i++] - '0');
            const size_t count = i - start;
            if (count == 0 || (packed && count != most))
                return std::nullopt;
            switch (k) {
                case 'M':
                    f.month = v;
                    break;
                case 'D':
                case 'd':
                    f.day = v;
                    break;
                case 'Y':
                case 'C':
                    // Up to two digits are windowed by ExpandYear whichever letter asked, so "24"
                    // under C is windowed too; more digits are taken as written.
                    f.year = count <= 2 ? ExpandYear(v) : v;
                    break;
                case 'H':
                case 'h':
                    f.hour = v;
                    break;
                case 'N':
                    f.minute = v;
                    break;
                case 'S':
                    f.second = v;
                    break;
            }
        } else if (k == 'A' || k == 'F' || k == 'X') {
            const size_t start = i;
            while (i < text.size() && IsLetter(text[i]))
                ++i;
            const std::string_view word = text.substr(start, i - start);
            if (k == 'X') {
                // Accepts "a", "p", "am" or "pm" in any case.
                const char c = word.empty() ? 0 : Lower(word[0]);
                if ((c != 'a' && c != 'p') || word.size() > 2 ||
                    (word.size() == 2 && Lower(word[1]) != 'm'))
                    return std::nullopt;
                f.half = c == 'p';
            } else if ((f.month = MonthFromName(word)) < 0) {
                return std::nullopt;
            }
        } else {
            // Any other shape character must appear as it is. A blank in the shape, or a blank
            // separator, needs nothing, because blanks in the text were already skipped.
            const char want = (k == '/' || k == ':') && separator != 0 ? separator : k;
            if (want == ' ')
                continue;
            if (i >= text.size() || text[i] != want)
                return std::nullopt;
            ++i;
        }
    }
    // After the last part only blanks may remain.
    skipBlanks();
    if (i != text.size())
        return std::nullopt;
    return f;
}

std::optional<int32_t> DayNumberOf(const CivilDate& date) {
    // Accepts valid calendar dates from year 1800 to 9999 only, and only those whose day number is
    // at least 1.
    if (!IsValidDate(date) || date.year > 9999 || date.year < 1800)
        return std::nullopt;
    const int32_t day = DayNumberFromDate(date);
    if (day < 1)
        return std::nullopt;
    return day;
}

// A locale format that writes the year in two digits.
bool HasShortYear(const QString& format) {
    return format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
}

// The shape of a numeric locale date format ("M/d/yy", "dd.MM.yyyy"); nullopt when it has
// names, quotes or other letters.
std::optional<std::string> ShapeOfLocaleFormat(const QString& format) {
    // Maps a locale format to shape letters: "dd.MM.yyyy" gives "D.M.C" and "M/d/yy" gives
    // "M/d/Y". M and MM both give M, since reading allows a missing leading zero; MMM or any other
    // letter run gives nothing.
    std::string shape;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c.unicode() >= 128 || c == QLatin1Char('\''))
            return std::nullopt;
        if (!c.isLetter()) {
            shape += static_cast<char>(c.unicode());
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        i += run;
        if (c == QLatin1Char('d') && run <= 2)
            shape += run == 1 ? 'd' : 'D';
        else if (c == QLatin1Char('M') && run <= 2)
            shape += 'M';
        else if (c == QLatin1Char('y') && (run == 2 || run == 4))
            shape += run == 2 ? 'Y' : 'C';
        else
            return std::nullopt;
    }
    return shape;
}

// Qt reads a two-digit year as 19yy, which would lose every date after the window and 29
// February 2000 outright, so numeric formats go through our own reader, which windows the
// year; formats with names are left to the locale.
std::optional<CivilDate> ReadLocaleDate(std::string_view text, const QString& format) {
    if (const auto shape = ShapeOfLocaleFormat(format)) {
        // With separator 0, every non-letter in the shape must appear literally; field ranges are
        // checked later by DayNumberOf.
        const auto f = ReadShape(*shape, text, 0);
        if (!f)
            return std::nullopt;
        return CivilDate{f->year, f->month, f->day};
    }
    const QDate read =
        QLocale().toDate(QString::fromUtf8(text.data(), qsizetype(text.size())), format);
    if (!read.isValid())
        return std::nullopt;
    CivilDate date{read.year(), read.month(), read.day()};
    // Qt's reading of "yy" is replaced by the same window the shape reader uses.
    if (HasShortYear(format))
        date.year = ExpandYear(date.year % 100);
    return date;
}

// The locale's long time without its time zone: the zone is not part of a clock value, and
// reading it back is not reliable.
QString LongTimeFormat() {
    const QString format = QLocale().timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    // Unquoted "t" letters are dropped while quoted text and the quote marks stay. The trim
    // removes the blank that stood before the zone, so "h:mm:ss t" becomes "h:mm:ss".
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            out += c;
    }
    return out.trimmed();
}

QString TimeFormatOf(int shape) {
    // Shape 7 uses the short format; shape 8, the only other value that reaches here, uses the
    // long one.
    return shape == kLocaleShortTime ? QLocale().timeFormat(QLocale::ShortFormat)
                                     : LongTimeFormat();
}

std::string FormatDate(double v, const Picture& p) {
    if (!std::isfinite(v))
        return "";
    // The value is rounded to a whole day; outside 1 to kLastDay the field is empty rather than
    // overflowed.
    const double day = std::round(v);
    if (day < 1 || day > kLastDay)
        return "";
    const CivilDate date = DateFromDayNumber(static_cast<int32_t>(day));
    if (p.shape >= kLocaleShortDate) {
        const auto format =
            p.shape == kLocaleShortDate ? QLocale::ShortFormat : QLocale::LongFormat;
        return QLocale().toString(QDate(date.year, date.month, date.day), format).toStdString();
    }
    return FormatShape(kDateShapes[static_cast<size_t>(p.shape - 1)], {date}, p.separator);
}

std::optional<std::string> DeformatDate(std::string_view text, const Picture& p) {
    text = Trim(text);
    if (text.empty())
        return "0";
    CivilDate date;
    if (p.shape >= kLocaleShortDate) {
        const auto read = ReadLocaleDate(
            text, QLocale().dateFormat(p.shape == kLocaleShortDate ? QLocale::ShortFormat
                                                                   : QLocale::LongFormat));
        if (!read)
            return std::nullopt;
        date = *read;
    } else {
        const auto f = ReadShape(kDateShapes[static_cast<size_t>(p.shape - 1)], text, p.separator);
        if (!f)
            return std::nullopt;
        // Shapes without a day, such as "M/Y", read as the first of the month.
        date = {f->year, f->month, f->day < 0 ? 1 : f->day};
    }
    const auto day = DayNumberOf(date);
    if (!day)
        return std::nullopt;
    return std::to_string(*day);
}

std::string FormatTime(double v, const Picture& p) {
    if (!std::isfinite(v))
        return "";
    const double clock = std::round(v);
    if (clock < 1 || clock > kHundredthsPerDay)
        return "";
    // Value 1 is midnight: 4500001 gives 45000 seconds, which is 12:30:00. Hundredths are dropped,
    // not rounded.
    const int seconds = (static_cast<int>(clock) - 1) / 100;
    const Moment m{{}, seconds / 3600, seconds / 60 % 60, seconds % 60};
    if (p.shape >= kLocaleShortTime)
        return QLocale()
            .toString(QTime(m.hour, m.minute, m.second), TimeFormatOf(p.shape))
            .toStdString();
    return FormatShape(kTimeShapes[static_cast<size_t>(p.shape - 1)], m, p.separator);
}

std::optional<std::string> DeformatTime(std::string_view text, const Picture& p) {
    text = Trim(text);
    if (text.empty())
        return "0";
    int hour = 0;
    int minute = 0;
    int second = 0;
    // Shapes 7 and 8 are read by the locale; the numbered shapes are read by ReadShape, where a
    // missing seconds field counts as 0.
    if (p.shape >= kLocaleShortTime) {
        const QTime read = QLocale().toTime(QString::fromUtf8(text.data(), qsizetype(text.size())),
                                            TimeFormatOf(p.shape));
        if (!read.isValid())
            return std::nullopt;
        hour = read.hour();
        minute = read.minute();
        second = read.second();
    } else {
        const auto f = ReadShape(kTimeShapes[static_cast<size_t>(p.shape - 1)], text, p.separator);
        if (!f)
            return std::nullopt;
        hour = f->hour;
        minute = f->minute;
        second = f->second < 0 ? 0 : f->second;
        if (f->half >= 0) {
            if (hour < 1 || hour > 12)
                return std::nullopt;
            // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13. With AM or PM, an hour outside
            // 1 to 12 fails.
            hour = hour % 12 + 12 * f->half;
        }
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
    }
    // Adds 1 so midnight reads back as 1, leaving 0 for a blank time.
    return std::to_string((hour * 3600 + minute * 60 + second) * 100 + 1);
}

// ---- patterns ----

std::string FormatPattern(double v, const Picture& p) {
    const std::string& body = p.body;
    // The count of digit positions bounds the value: with three positions, anything that rounds to
    // 1000 or more, and any negative value, overflows.
    const size_t positions = static_cast<size_t>(
        std::count_if(body.begin(), body.end(), [](char c) { return c == '<' || c == '#'; }));
    // Beyond 1e18 the value would not fit the integer the digits are taken from.
    if (!std::isfinite(v) || v < 0 || std::round(v) >= std::pow(10.0, double(positions)) ||
        v >= 1e18)
        return Overflow(CharCount(body));
    const int64_t value = static_cast<int64_t>(std::round(v));
    if (value == 0 && p.blankWhenZero)
        return "";
    const std::string digits = std::to_string(value);
    std::string out = body;
    size_t k = 0;  // digit positions seen from the right
    // Fills positions from the right with the value's digits; once they run out, "<" becomes a
    // blank and "#" a zero. "<<#" with 7 gives "  7", and "###-####" with 1234567 gives
    // "123-4567".
    for (size_t i = out.size(); i-- > 0;) {
        if (out[i] != '<' && out[i] != '#')
            continue;
        if (k < digits.size())
            out[i] = digits[digits.size() - 1 - k];
        else
            out[i] = out[i] == '<' ? ' ' : '0';
        ++k;
    }
    return out;
}

std::optional<std::string> DeformatPattern(std::string_view text, const Picture& p) {
    if (Trim(text).empty())
        return "0";
    // Trailing blanks of both are ignored, and a shorter text is padded on the left before the
    // comparison position by position.
    const std::string_view body = TrimRight(p.body);
    std::string_view t = TrimRight(text);
    if (t.size() > body.size())
        return std::nullopt;
    // Clipping may have taken the blanks of suppressed leading digits.
    const std::string padded = std::string(body.size() - t.size(), ' ') + std::string(t);
    std::string digits;
    for (size_t i = 0; i < body.size(); ++i) {
        const char b = body[i];
        const char c = padded[i];
        // A "<" may be blank only before the first digit and a "#" must hold a digit; every other
        // character must match the body exactly.
        if (b == '<' || b == '#') {
            if (IsDigit(c))
                digits += c;
            else if (!(b == '<' && c == ' ' && digits.empty()))
                return std::nullopt;
        } else if (c != b) {
            return std::nullopt;
        }
    }
    // Leading zeros are dropped: "007" reads as "7".
    return PlainNumber(false, digits, {});
}

}  // namespace

// Uses the same prefix handling as Parse but does not check the rest; gives '\0' for an empty
// picture.
char PictureKindLetter(std::string_view picture) {
    picture = TrimRight(picture);
    if (!picture.empty() && picture.front() == '@')
        picture.remove_prefix(1);
    return picture.empty() ? '\0' : Lower(picture.front());
}

bool IsValidPicture(std::string_view picture) {
    return Parse(picture).has_value();
}

std::optional<std::string> Format(double value, std::string_view picture) {
    // Each call parses the picture again; an invalid picture gives nothing.
    const auto p = Parse(picture);
    if (!p)
        return std::nullopt;
    switch (p->kind) {
        case Kind::Text:
            // A text picture shows the number's plain text, cut or padded to the width.
            return CutAndPad(PlainNumber(value), p->width);
        case Kind::Number:
            return FormatNumber(value, *p);
        case Kind::Date:
            return FormatDate(value, *p);
        case Kind::Time:
            return FormatTime(value, *p);
        case Kind::Pattern:
            return FormatPattern(value, *p);
    }
    return std::nullopt;
}

std::optional<std::string> Format(std::string_view value, std::string_view picture) {
    const auto p = Parse(picture);
    if (!p)
        return std::nullopt;
    if (p->kind == Kind::Text)
        return CutAndPad(value, p->width);
    // For the other kinds the text is read as a number first; blank text counts as 0, and anything
    // that is not a number gives nothing.
    const auto number = ReadValue(value);
    if (!number)
        return std::nullopt;
    return Format(*number, picture);
}

std::optional<std::string> Deformat(std::string_view text, std::string_view picture) {
    const auto p = Parse(picture);
    if (!p)
        return std::nullopt;
    switch (p->kind) {
        case Kind::Text:
            // Text pictures give the text back untouched, blanks included.
            return std::string(text);
        case Kind::Number:
            return DeformatNumber(text, *p);
        case Kind::Date:
            return DeformatDate(text, *p);
        case Kind::Time:
            return DeformatTime(text, *p);
        case Kind::Pattern:
            return DeformatPattern(text, *p);
    }
    return std::nullopt;
}

}  // namespace ql
