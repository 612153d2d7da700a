/*
 * Checks PrepareCipherKey. Every seed character maps to one digit, the key is always
 * kCipherKeyLength long, seeds are cut at 64 characters, and the default seed is read from the
 * kCipherSeedSetting environment variable.
 */
#include "core/cipher/cipher_key.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ql {
namespace {

TEST(PrepareCipherKey, EachCharacterBecomesTheFirstDigitOfItsValuePlusThree) {
    struct Case {
        std::string seed;
        std::string expectedStart;
    };
    // For '7', 7 + 3 = 10 and its first digit gives '1'. Letters and punctuation count as 0, so
    // they give '3'.
    const Case cases[] = {
        {"0123456789", "3456789111"},
        {"abcXYZ", "333333"},
        {"!#$%&*()-+=?;:~@ .,", "3333333333333333333"},
        {"7a0-9Z6", "1333139"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const std::string key = PrepareCipherKey(c.seed);
        ASSERT_EQ(key.size(), kCipherKeyLength);
        EXPECT_EQ(key.substr(0, c.expectedStart.size()), c.expectedStart);
        // A short seed is padded with spaces, which read as 0.
        EXPECT_EQ(key.substr(c.expectedStart.size()),
                  std::string(kCipherKeyLength - c.expectedStart.size(), '3'));
    }
}

TEST(PrepareCipherKey, UsesTheFirst64CharactersOfALongerSeed) {
    const std::string seed = std::string(64, '6') + "0000";
    // Each '6' gives 6 + 3 = 9. The four zeros past character 64 leave no trace, which also shows
    // the key is 64 long.
    EXPECT_EQ(PrepareCipherKey(seed), std::string(64, '9'));
}

TEST(PrepareCipherKey, SeedComesFromTheSettingWithTheBuiltInValueAsDefault) {
    ::unsetenv(kCipherSeedSetting);
    const std::string builtIn = CipherSeed();
    EXPECT_EQ(builtIn.size(), kCipherKeyLength);
    const std::string key = PrepareCipherKey();
    EXPECT_EQ(key, PrepareCipherKey(builtIn));
    EXPECT_EQ(key.find_first_not_of("0123456789"), std::string::npos);

    ::setenv(kCipherSeedSetting, "0123", 1);
    EXPECT_EQ(CipherSeed(), "0123");
    // "0123" gives "3456", and the first space of padding adds the '3'.
    EXPECT_EQ(PrepareCipherKey().substr(0, 5), "34563");
    ::setenv(kCipherSeedSetting, "", 1);
    // An empty setting counts as unset and falls back to the built-in seed.
    EXPECT_EQ(CipherSeed(), builtIn);
    ::unsetenv(kCipherSeedSetting);
}

}  // namespace
}  // namespace ql
