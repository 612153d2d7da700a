#include "core/login/user_password.h"

#include <sodium.h>

#include <array>

namespace ql {
namespace {

constexpr std::string_view kPasswordField = "U_:Password";
constexpr std::string_view kUpperHashField = "U_:ConfirmPassword";
constexpr size_t kPasswordFieldWidth = 128;

// The hash string, NUL excluded, must fit the password field as it is.
static_assert(crypto_pwhash_STRBYTES - 1 <= kPasswordFieldWidth);

void EnsureSodium() {
    static const bool ready = sodium_init() >= 0;
    (void)ready;
}

std::string_view ClipRightView(std::string_view text) {
    const size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string UpperCase(std::string_view text) {
    QString wide = QString::fromUtf8(text.data(), qsizetype(text.size()));
    QString upperWide = wide.toUpper();
    QByteArray bytes = upperWide.toUtf8();
    std::string upper(bytes.constData(), size_t(bytes.size()));
    WipeText(wide);
    WipeText(upperWide);
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    return upper;
}

constexpr unsigned long long kHashOperations = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kHashMemory = crypto_pwhash_MEMLIMIT_INTERACTIVE;

// An empty view may carry no pointer at all; libsodium wants one either way.
const char* Bytes(std::string_view text) {
    return text.empty() ? "" : text.data();
}

bool Hash(std::string_view password, std::array<char, crypto_pwhash_STRBYTES>& out) {
    return crypto_pwhash_str(out.data(), Bytes(password), password.size(), kHashOperations,
                             kHashMemory) == 0;
}

bool Verify(const Record& user, std::string_view field, std::string_view password) {
    const std::string stored = user.Clipped(field);
    return crypto_pwhash_str_verify(stored.c_str(), Bytes(password), password.size()) == 0;
}

}  // namespace

bool PasswordNotRequired(const Record& user) {
    return user.Clipped(kPasswordField) == kNoPasswordMarker;
}

PasswordCheck CheckUserPassword(const Record& user, std::string_view typed) {
    if (PasswordNotRequired(user)) {
        return PasswordCheck::Match;
    }
    EnsureSodium();
    const std::string_view password = ClipRightView(typed);
    if (Verify(user, kPasswordField, password)) {
        return PasswordCheck::Match;
    }
    std::string upper = UpperCase(password);
    const bool caseDiffers = Verify(user, kUpperHashField, upper);
    WipeText(upper);
    return caseDiffers ? PasswordCheck::CaseDiffers : PasswordCheck::Wrong;
}

bool SetUserPassword(Record& user, std::string_view password) {
    const std::string_view clipped = ClipRightView(password);
    if (clipped == kNoPasswordMarker) {
        SetNoPassword(user);
        return true;
    }
    EnsureSodium();
    std::array<char, crypto_pwhash_STRBYTES> hash{};
    std::array<char, crypto_pwhash_STRBYTES> upperHash{};
    std::string upper = UpperCase(clipped);
    const bool hashed = Hash(clipped, hash) && Hash(upper, upperHash);
    WipeText(upper);
    if (!hashed) {
        return false;
    }
    user.SetText(kPasswordField, hash.data());
    user.SetText(kUpperHashField, upperHash.data());
    return true;
}

bool IsOwnPasswordHash(std::string_view hash) {
    EnsureSodium();
    const std::string stored(hash);
    return stored.size() < crypto_pwhash_STRBYTES &&
           crypto_pwhash_str_needs_rehash(stored.c_str(), kHashOperations, kHashMemory) == 0;
}

void SetNoPassword(Record& user) {
    user.SetText(kPasswordField, kNoPasswordMarker);
    user.SetText(kUpperHashField, kNoPasswordMarker);
}

}  // namespace ql
