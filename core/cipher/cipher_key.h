#pragma once

#include <string>
#include <string_view>

namespace ql {

// Length of the CipherKey: the owner password of the data files and the key of every
// CipherManager.
inline constexpr std::size_t kCipherKeyLength = 64;

// Environment setting that replaces the built-in seed.
inline constexpr const char* kCipherSeedSetting = "QUILLOCK_SEED";

// The seed the CipherKey is built from: QUILLOCK_SEED when it is set and not empty, else the
// built-in seed. Data files written under one seed open only under the same seed.
std::string CipherSeed();

// Whether a seed gives a key of full strength: only digits count (anything else becomes the
// same key digit), and only the first 64 characters, so a seed must be exactly 64 digits.
bool IsFullStrengthSeed(std::string_view seed);
// The message that refuses a QUILLOCK_SEED setting which is not of full strength.
std::string WeakSeedMessage();

// Builds the 64-digit CipherKey from a seed. The seed is taken as a 64-character field (cut
// or padded with spaces); each character then becomes the first digit of (its value + 3),
// where a digit counts as its value and anything else as 0: 0..6 give "3".."9", 7..9 give
// "1" and every other character gives "3".
std::string PrepareCipherKey(std::string_view seed);

// The CipherKey of this run, built from CipherSeed().
std::string PrepareCipherKey();

}  // namespace ql
