#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/runtime/wipe_text.h"
#include "platform/storage/record.h"

namespace ql {

// A user's log-in password as his Users record keeps it. U_:Password holds an Argon2id
// hash of the password (never the password); U_:ConfirmPassword is blank. (Records of older
// versions held a hash of the upper-cased password there, which halves the work of guessing
// each letter; DropCaseHash removes it.) The text "Not Required" in both fields (in
// U_:Password exactly, case and all) means the user has no password.
inline constexpr std::string_view kNoPasswordMarker = "Not Required";

// True when the user's U_:Password is the "Not Required" marker.
bool PasswordNotRequired(const Record& user);

enum class PasswordCheck {
    Match,        // the typed password is the user's
    CaseDiffers,  // it is the user's password in other letter case
    Wrong
};

// Checks a typed password against the user's stored hash in constant time. Trailing blanks
// do not count, as they never did in the fixed-width field. A user without a password
// matches anything. A wrong password is CaseDiffers when it matches with the case of every
// letter inverted (Caps Lock on) or with its first letter's case inverted.
PasswordCheck CheckUserPassword(const Record& user, std::string_view typed);

// Blanks an older version's hash of the upper-cased password; true when there was one (the
// record then wants writing back).
bool DropCaseHash(Record& user);

// Gives the user a password: its hash is written and U_:ConfirmPassword blanked, or both
// fields become the marker when the text is "Not Required". False (the record unchanged) when
// hashing failed for want of memory.
bool SetUserPassword(Record& user, std::string_view password);
// Whether `hash` is a password hash this program writes: Argon2id with the very costs it
// uses. A hash that arrives from outside (a synchronisation file) is checked with this
// first, so that one asking for a huge cost is refused before any of it is spent.
bool IsOwnPasswordHash(std::string_view hash);

// Both fields become "Not Required".
void SetNoPassword(Record& user);

}  // namespace ql
