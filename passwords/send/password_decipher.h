#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/cipher/cipher_manager.h"
#include "core/cipher/password_cipher.h"
#include "passwords/send/secret_string.h"

namespace ql {

struct DecipheredPassword {
    bool ok = false;
    SecretString password;  // the password without trailing blanks, when ok
    std::string failure;    // the failing step and its error number, as "Decrypt -2", when not
};

// Turns a record's stored password fields into the password to type.
class PasswordDecipher {
  public:
    virtual ~PasswordDecipher() = default;
    virtual DecipheredPassword Decipher(const PasswordFields& stored) = 0;
};

// Deciphers with a CipherManager of its own, keyed with the cipher key, under whatever
// algorithm `encType` answers at the time (EncType may change while the program runs).
class CipherPasswordDecipher final : public PasswordDecipher {
  public:
    CipherPasswordDecipher(std::string_view cipherKey, std::function<int32_t()> encType,
                           CipherLibrary& library = SystemCipherLibrary());
    ~CipherPasswordDecipher() override;
    DecipheredPassword Decipher(const PasswordFields& stored) override;

    // Whether the cipher started; a decipher without it always fails.
    bool Started() const { return started_; }
    // The cipher of the last Decipher, for a caller's own failure text.
    const CipherManager& Cipher() const { return cipher_; }

  private:
    CipherManager cipher_;
    std::function<int32_t()> encType_;
    bool started_ = false;
    PasswordFields work_;
};

}  // namespace ql
