#include "passwords/send/secret_string.h"

namespace ql {

// Moves copy and then wipe the source: a moved short string would leave its characters behind
// in the source's inline buffer.
SecretString::SecretString(SecretString&& other) noexcept : text_(other.text_) {
    other.Wipe();
}

SecretString& SecretString::operator=(const SecretString& other) {
    if (this != &other) {
        WipeText(text_);
        text_ = other.text_;
    }
    return *this;
}

SecretString& SecretString::operator=(SecretString&& other) noexcept {
    if (this != &other) {
        WipeText(text_);
        text_ = other.text_;
        other.Wipe();
    }
    return *this;
}

}  // namespace ql
