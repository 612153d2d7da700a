/*
 * Reads a stored password type without trailing blanks, reading the older "Concatenated Word" as
 * kTypeConcatenatedWords.
 */
#include "core/login/password_preferences.h"

#include "platform/storage/schema.h"

namespace ql {

std::string RememberedPasswordType(std::string_view stored) {
    std::string type = ClipRight(stored);
    if (type == "Concatenated Word") {
        type = kTypeConcatenatedWords;
    }
    return type;
}

}  // namespace ql
