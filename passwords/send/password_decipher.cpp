/*
 * Deciphers stored password fields with one cipher whose fields are bound to a private work copy.
 * Each Decipher copies the stored fields into that copy, sets the algorithm, decrypts, keeps the
 * password without trailing padding, and wipes the copy.
 */
#include "passwords/send/password_decipher.h"

#include "platform/cipherlib/cipher_lib.h"

namespace ql {
namespace {

// The last failing step, with trailing spaces dropped, and its error number: "Decrypt  " with -2
// gives "Decrypt -2".
std::string Failure(const CipherManager& cipher) {
    std::string event = cipher.LastErrorEvent();
    while (!event.empty() && event.back() == ' ') {
        event.pop_back();
    }
    return event + " " + std::to_string(cipher.LastError());
}

}  // namespace

CipherPasswordDecipher::CipherPasswordDecipher(std::string_view cipherKey,
                                               std::function<int32_t()> encType,
                                               CipherLibrary& library)
    : cipher_(library), encType_(std::move(encType)) {
    // When Init fails, every Decipher returns this failure text without decrypting.
    started_ = cipher_.Init(cipherKey, encType_(), kCipherDefaultMode) == 0;
    cipher_.AddField(work_.password, true);
    cipher_.AddField(work_.confirmPassword, true);
}

CipherPasswordDecipher::~CipherPasswordDecipher() {
    cph::SecureWipe(&work_, sizeof work_);
}

DecipheredPassword CipherPasswordDecipher::Decipher(const PasswordFields& stored) {
    DecipheredPassword result;
    if (!started_) {
        result.failure = Failure(cipher_);
        return result;
    }
    work_ = stored;
    // Read on every call, so a changed EncType applies to the next decipher.
    cipher_.SetMethod(encType_());
    if (cipher_.Decrypt(true) != 0) {
        result.failure = Failure(cipher_);
    } else {
        size_t length = work_.password.size();
        // Trailing blanks and NULs are trimmed: "abc  \0" keeps length 3.
        while (length > 0 &&
               (work_.password[length - 1] == ' ' || work_.password[length - 1] == 0)) {
            --length;
        }
        result.ok = true;
        result.password = SecretString(
            std::string_view(reinterpret_cast<const char*>(work_.password.data()), length));
    }
    // Wiped on both paths, so no plaintext stays in the work fields.
    cph::SecureWipe(&work_, sizeof work_);
    return result;
}

}  // namespace ql
