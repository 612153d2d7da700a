#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/login/password_preferences.h"

namespace ql {

class DataFile;

// The sizes a password of random characters may have: the password field's width.
inline constexpr int kSmallestPasswordSize = 1;
inline constexpr int kLargestPasswordSize = 128;
// The word lengths "Concatenated Words" joins.
inline constexpr int kShortestJoinedWord = 4;
inline constexpr int kLongestJoinedWord = 7;

// The characters a random password of the type is drawn from: 26 lower-case letters for
// "Alphabet Only", 62 letters and digits for "Alphanumeric", and those and "!@#$%&*(" (70)
// for "All Characters" and any type not named.
std::string_view CharacterSet(std::string_view type);

// A number in low..high, every value equally likely, from the system's cryptographic
// random source.
int RandomBetween(int low, int high);

// The generator's word list, grouped by length so that a word of a given length is drawn
// in one step and every such word is equally likely.
class WordList {
  public:
    WordList() = default;
    // Words with their trailing blanks removed; blank ones are left out.
    explicit WordList(const std::vector<std::string>& words);
    // Every word of the Words file (which must be open), in key order.
    static std::optional<WordList> Read(DataFile& words);

    bool Empty() const { return byLength_.empty(); }
    size_t Size() const;
    // The shortest and longest length the list has (0 for an empty list).
    int ShortestLength() const;
    int LongestLength() const;
    bool HasLength(int length) const { return byLength_.count(length) != 0; }

    // A word of exactly the length, or nothing when the list has none.
    std::optional<std::string> Pick(int length) const;
    // A word of a length in low..high, each such word equally likely; nothing when none.
    std::optional<std::string> PickBetween(int low, int high) const;

  private:
    std::map<int, std::vector<std::string>> byLength_;
};

// A generated password, or why none could be made (the message to show, title "Warning").
// A password made otherwise than asked comes with a warning to show (title "Warning").
struct GeneratedPassword {
    std::string password;
    QString problem;
    QString warning;
    bool Made() const { return problem.isEmpty(); }
};

// The password of the type: a word of `size` letters ("Word"), two words of 4 to 7
// letters joined by the separator ('+' "Plus Sign", '-' "Hyphen", a random digit 1..9
// for "Number" or anything else), or `size` random characters of the type's set
// (size within 1..128). A list without a fitting word makes no password.
GeneratedPassword GeneratePasswordByType(std::string_view type, int size,
                                         std::string_view separator, const WordList& words);

}  // namespace ql
