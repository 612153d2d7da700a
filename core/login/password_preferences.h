#pragma once

#include <array>
#include <string>
#include <string_view>

namespace ql {

// The kinds of password the generator makes and how the two words of "Concatenated Words" are
// joined, as a user's preferences (U_:PasswordType, U_:ConcatenationType) and the program-wide
// settings "SaveType" and "SaveConc" remember them. User Setup offers these values and the
// generator checks the button of the value it reads, so both write and read the same texts.
inline constexpr const char* kTypeWord = "Word";
inline constexpr const char* kTypeConcatenatedWords = "Concatenated Words";
inline constexpr const char* kTypeAlphabetOnly = "Alphabet Only";
inline constexpr const char* kTypeAlphanumeric = "Alphanumeric";
inline constexpr const char* kTypeAllCharacters = "All Characters";
inline constexpr std::array<const char*, 5> kPasswordTypes = {
    kTypeWord, kTypeConcatenatedWords, kTypeAlphabetOnly, kTypeAlphanumeric, kTypeAllCharacters};

inline constexpr const char* kSeparatorPlusSign = "Plus Sign";
inline constexpr const char* kSeparatorHyphen = "Hyphen";
inline constexpr const char* kSeparatorNumber = "Number";
inline constexpr std::array<const char*, 3> kConcatenationTypes = {
    kSeparatorPlusSign, kSeparatorHyphen, kSeparatorNumber};

// A remembered password type as both windows read it, without its trailing blanks. User Setup
// once stored "Concatenated Word" for "Concatenated Words"; such records read as the
// generator's value.
std::string RememberedPasswordType(std::string_view stored);

}  // namespace ql
