#include "core/cipher/cipher_key.h"

#include <cstdlib>

namespace ql {

namespace {

// The default seed. It is a setting (QUILLOCK_SEED) so that an installation can choose its
// own; this value keeps existing data files readable.
constexpr std::string_view kBuiltInSeed =
    "8a41-6025#9730Q1584@27p6039!4815K2709$3641x5928&0473M6152*8304z9";
static_assert(kBuiltInSeed.size() == kCipherKeyLength);

}  // namespace

std::string CipherSeed() {
    const char* value = std::getenv(kCipherSeedSetting);
    if (value != nullptr && *value != '\0') {
        return value;
    }
    return std::string(kBuiltInSeed);
}

bool IsFullStrengthSeed(std::string_view seed) {
    return seed.size() == kCipherKeyLength &&
           seed.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string WeakSeedMessage() {
    return std::string("The setting ") + kCipherSeedSetting +
           " cannot be used: a seed must hold exactly 64 digits (0 to 9) and nothing else. "
           "Data files written under one seed open only under the same seed.";
}

std::string PrepareCipherKey(std::string_view seed) {
    std::string key(kCipherKeyLength, ' ');
    seed.copy(key.data(), kCipherKeyLength);
    for (char& c : key) {
        const int value = (c >= '0' && c <= '9') ? c - '0' : 0;
        c = std::to_string(value + 3).front();
    }
    return key;
}

std::string PrepareCipherKey() {
    return PrepareCipherKey(CipherSeed());
}

}  // namespace ql
