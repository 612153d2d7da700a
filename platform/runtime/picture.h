#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ql {

// Display pictures: the texts that say how a stored value is shown and read back.
// A picture starts with "@" and a kind letter (either case); the "@" may be left out, so a
// stored date token such as "d17" is a picture too. Trailing blanks are ignored.
//
//   @s<width>           text, cut to <width> characters and padded with blanks.
//   @n...               number: @n[currency][sign][fill]<width>[grouping][places][sign]
//                       [currency][b]
//                         currency  "$" or a text between tildes ("~EUR ~"), before or after;
//                         sign      "-" in front, "-" behind, or "(" in front with ")" behind;
//                                   a negative value under a picture without one still shows a
//                                   leading "-" rather than passing for a positive one;
//                         fill      "0" zeros, "_" blanks, "*" asterisks; without one, blanks;
//                         width     the whole result's length, sign and currency included;
//                         grouping  thousands are grouped with "," unless the fill is "0" or
//                                   "_" (codes and counters such as "@n06" stay plain);
//                                   "_" behind the width groups with blanks and "." behind it
//                                   with periods (the decimal mark is then a comma);
//                         places    "." and a count of decimals, or "`" and a count for a
//                                   decimal comma;
//                         b         blank when the value is zero.
//                       A value that does not fit shows as <width> "#" characters.
//   @d<1..18>[sep][b]   date from a day number: 1 mm/dd/yy, 2 mm/dd/yyyy, 3 "OCT 31,1959",
//                       4 "October 31, 1959", 5 dd/mm/yy, 6 dd/mm/yyyy, 7 "31 OCT 59",
//                       8 "31 OCT 1959", 9 yy/mm/dd, 10 yyyy/mm/dd, 11 yymmdd, 12 yyyymmdd,
//                       13 mm/yy, 14 mm/yyyy, 15 yy/mm, 16 yyyy/mm, 17 and 18 the desktop
//                       locale's short and long date. [sep] replaces "/": "." "-" "_" (blank)
//                       or "`" (comma).
//   @t<1..8>[sep][b]    time from a clock value: 1 hh:mm, 2 hhmm, 3 h:mmAM, 4 hh:mm:ss,
//                       5 hhmmss, 6 h:mm:ssAM, 7 and 8 the desktop locale's short and long
//                       time (without a time zone). [sep] replaces ":" as for dates.
//   @p<body>p[b]        pattern: in <body> "<" is a digit shown blank while it would be a
//                       leading zero, "#" is a digit, anything else is shown as written.
//
// Day number 0 and clock value 0 mean "none" and show as an empty text, as does a zero under
// a "b" picture. The desktop locale is QLocale()'s default, the system's unless a program
// sets another.

// The kind letter of a picture in lower case: 's', 'n', 'd', 't', 'p' or whatever follows
// the "@"; '\0' for an empty picture. Callers decide "text", "number" or "formatted value"
// by it without needing the picture to be valid.
char PictureKindLetter(std::string_view picture);

// Whether Format and Deformat understand the picture.
bool IsValidPicture(std::string_view picture);

// FORMAT: the value shown through the picture; nullopt when the picture does not parse.
// Dates take day numbers and times clock values (hundredths since midnight plus one).
std::optional<std::string> Format(double value, std::string_view picture);

// FORMAT of a value held as text: a text picture shows it as it is; the other kinds read it
// as a number first (a blank text is 0) and give nullopt when it is not one.
std::optional<std::string> Format(std::string_view value, std::string_view picture);

// DEFORMAT: the stored value behind a shown text, as text. Dates give the day number, times
// the clock value, numbers and patterns the plain number ("-1234.5"); text pictures give the
// text unchanged. A blank text gives "0" for every kind but text. nullopt when the picture
// does not parse or the text does not fit it.
std::optional<std::string> Deformat(std::string_view text, std::string_view picture);

}  // namespace ql
