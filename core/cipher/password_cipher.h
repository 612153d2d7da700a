#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/cipher/cipher_manager.h"

namespace ql {

// Result of a cipher procedure: level 0 on success, 3 on failure with the message to show
// ("Encryption failed: ...").
struct CipherOutcome {
    int level = 0;
    std::string message;
    bool Succeeded() const { return level == 0; }
};

// Enciphers (resp. deciphers) the two password fields of a Passwords record buffer with the
// algorithm encType, for callers that own no CipherManager. On failure both fields are left
// exactly as they were.
CipherOutcome EncryptPassword(std::string_view cipherKey, int32_t encType, CipherField password,
                              CipherField confirmPassword,
                              CipherLibrary& library = SystemCipherLibrary());
CipherOutcome DecryptPassword(std::string_view cipherKey, int32_t encType, CipherField password,
                              CipherField confirmPassword,
                              CipherLibrary& library = SystemCipherLibrary());

// Whether a stored password field (kCipherFieldSize bytes, as an export carries it) was
// enciphered with encType under cipherKey: deciphered, it is text as every entered password
// is, with no control character but a tab. A field enciphered with another algorithm or key
// deciphers to bytes that all but certainly hold some.
bool DeciphersToText(std::string_view cipherKey, int32_t encType, std::string_view field,
                     CipherLibrary& library = SystemCipherLibrary());

// The name of an algorithm for messages: "Normal", "Blowfish", "Triple DES", "DES",
// "MDH/SHS", "RC4", "Safer"; empty for an unknown number.
std::string_view CipherMethodName(int32_t method);

// The two enciphered fields of one Passwords record.
struct PasswordFields {
    std::array<uint8_t, kCipherFieldSize> password{};
    std::array<uint8_t, kCipherFieldSize> confirmPassword{};
    friend bool operator==(const PasswordFields&, const PasswordFields&) = default;
};

// Outcome of re-enciphering a set of records. On success `records` holds every record under
// the new algorithm, in the input's order; on failure it is empty, `failedRecord` is the index
// of the record that could not be converted and `message` says why.
struct FieldConversion {
    int level = 0;
    std::size_t failedRecord = 0;
    std::string message;
    std::vector<PasswordFields> records;
};

// The heart of a change of algorithm: every record is deciphered with oldMethod and
// enciphered with newMethod. All or nothing: the input is never changed, and a failure
// returns no records, so the caller stores either all of them or none.
FieldConversion ConvertPasswordFields(std::string_view cipherKey, int32_t oldMethod,
                                      int32_t newMethod, std::span<const PasswordFields> records,
                                      CipherLibrary& library = SystemCipherLibrary());

// "<count> records converted from the old encryption type (<old>) to the new encryption type
// (<new>)."
std::string ConversionCompleteMessage(std::size_t count, int32_t oldMethod, int32_t newMethod);

}  // namespace ql
