/*
 * Stores and checks user passwords in the two password fields of a Users record using libsodium's
 * password hashing. Each public function that reaches libsodium first calls EnsureSodium, which
 * initialises the library once per process. A check trims trailing blanks from the typed text and
 * tries it as typed, then with letter case flipped through WithCaseInverted, wiping each temporary
 * copy. Setting a password goes through the same trim, so the text hashed is the text a later
 * check compares.
 */
#include "core/login/user_password.h"

#include <sodium.h>

#include <array>

#include "core/login/password_hash_cost.h"

namespace ql {
namespace {

constexpr std::string_view kPasswordField = "U_:Password";
constexpr std::string_view kCaseHashField = "U_:ConfirmPassword";
// Width of U_:Password in characters; the assertion below keeps a full hash string from ever being
// clipped by it.
constexpr size_t kPasswordFieldWidth = 128;

// The hash string, NUL excluded, must fit the password field as it is.
static_assert(crypto_pwhash_STRBYTES - 1 <= kPasswordFieldWidth);

void EnsureSodium() {
    // A function-local static runs sodium_init only on the first call and is initialised
    // thread-safely; its result is not consulted afterwards.
    static const bool ready = sodium_init() >= 0;
    (void)ready;
}

std::string_view ClipRightView(std::string_view text) {
    // Only trailing spaces go: "abc  " gives "abc"; text that is empty or all spaces gives an
    // empty view with no pointer.
    const size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

QChar InvertedCase(QChar c) {
    // Characters without case, such as digits, come back unchanged, which is how WithCaseInverted
    // sees that nothing changed.
    return c.isUpper() ? c.toLower() : c.isLower() ? c.toUpper() : c;
}

// The text with the case of its letters inverted: every letter's (`all`), or only the
// first letter's. Empty when no letter changed.
std::string WithCaseInverted(std::string_view text, bool all) {
    // Works on UTF-16 characters rather than bytes so letters outside ASCII invert too; with all
    // false "Secret1" gives "secret1", with all true "sECRET1", and "1234" gives an empty result.
    QString wide = QString::fromUtf8(text.data(), qsizetype(text.size()));
    bool changed = false;
    for (QChar& c : wide) {
        const QChar inverted = InvertedCase(c);
        if (inverted != c) {
            c = inverted;
            changed = true;
            if (!all) {
                break;
            }
        }
    }
    QByteArray bytes = wide.toUtf8();
    std::string result = changed ? std::string(bytes.constData(), size_t(bytes.size())) : "";
    // Both the wide and the byte copy held the password text, so both are wiped before returning.
    WipeText(wide);
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    return result;
}

// An empty view may carry no pointer at all; libsodium wants one either way.
const char* Bytes(std::string_view text) {
    return text.empty() ? "" : text.data();
}

bool Hash(std::string_view password, std::array<char, crypto_pwhash_STRBYTES>& out) {
    // Fills out with a NUL-terminated string that carries its own salt and costs; a nonzero
    // return, such as for lack of memory, is passed up as false.
    return crypto_pwhash_str(out.data(), Bytes(password), password.size(), kPasswordHashOperations,
                             kPasswordHashMemory) == 0;
}

bool Verify(const Record& user, std::string_view field, std::string_view password) {
    // The stored string carries its own parameters and salt, so nothing else is needed; a field
    // holding no valid hash string fails the verify.
    const std::string stored = user.Clipped(field);
    return crypto_pwhash_str_verify(stored.c_str(), Bytes(password), password.size()) == 0;
}

}  // namespace

bool PasswordNotRequired(const Record& user) {
    return user.Clipped(kPasswordField) == kNoPasswordMarker;
}

PasswordCheck CheckUserPassword(const Record& user, std::string_view typed) {
    // The marker is checked first, so a user without a password costs no hashing.
    if (PasswordNotRequired(user)) {
        return PasswordCheck::Match;
    }
    EnsureSodium();
    const std::string_view password = ClipRightView(typed);
    if (Verify(user, kPasswordField, password)) {
        return PasswordCheck::Match;
    }
    bool caseDiffers = false;
    // Each candidate costs a full hash; once caseDiffers is true the short-circuit skips further
    // verifies, and an empty candidate (no letter changed) is never tried.
    for (const bool all : {true, false}) {
        std::string inverted = WithCaseInverted(password, all);
        caseDiffers = caseDiffers || (!inverted.empty() && Verify(user, kPasswordField, inverted));
        WipeText(inverted);
    }
    return caseDiffers ? PasswordCheck::CaseDiffers : PasswordCheck::Wrong;
}

bool DropCaseHash(Record& user) {
    const std::string stored = user.Clipped(kCaseHashField);
    // A blank field has nothing to drop, and the marker is kept so a user without a password stays
    // marked in both fields.
    if (stored.empty() || stored == kNoPasswordMarker) {
        return false;
    }
    user.SetText(kCaseHashField, "");
    return true;
}

bool SetUserPassword(Record& user, std::string_view password) {
    // Trimmed as CheckUserPassword trims its input, so "Not Required  " is also taken as the
    // marker.
    const std::string_view clipped = ClipRightView(password);
    if (clipped == kNoPasswordMarker) {
        SetNoPassword(user);
        return true;
    }
    EnsureSodium();
    std::array<char, crypto_pwhash_STRBYTES> hash{};
    // The hash goes to a local buffer first, so a failure writes neither field.
    if (!Hash(clipped, hash)) {
        return false;
    }
    user.SetText(kPasswordField, hash.data());
    user.SetText(kCaseHashField, "");
    return true;
}

bool IsOwnPasswordHash(std::string_view hash) {
    EnsureSodium();
    const std::string stored(hash);
    // The length test rejects an overlong string before libsodium parses it; needs_rehash gives 0
    // only for a valid hash with exactly these costs, so both other costs and unreadable strings
    // give false.
    return stored.size() < crypto_pwhash_STRBYTES &&
           crypto_pwhash_str_needs_rehash(stored.c_str(), kPasswordHashOperations,
                                          kPasswordHashMemory) == 0;
}

void SetNoPassword(Record& user) {
    user.SetText(kPasswordField, kNoPasswordMarker);
    user.SetText(kCaseHashField, kNoPasswordMarker);
}

}  // namespace ql
