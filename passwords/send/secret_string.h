#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/wipe_text.h"

namespace ql {

// A text that holds a secret (a deciphered password). Its characters are zeroed when it is
// destroyed, assigned over or moved from, so no copy of the secret outlives its holder.
class SecretString {
  public:
    SecretString() = default;
    explicit SecretString(std::string_view text) : text_(text) {}
    SecretString(const SecretString& other) : text_(other.text_) {}
    SecretString(SecretString&& other) noexcept;
    SecretString& operator=(const SecretString& other);
    SecretString& operator=(SecretString&& other) noexcept;
    ~SecretString() { WipeText(text_); }

    const std::string& str() const { return text_; }
    bool empty() const { return text_.empty(); }
    void Wipe() { WipeText(text_); }

  private:
    std::string text_;
};

}  // namespace ql
