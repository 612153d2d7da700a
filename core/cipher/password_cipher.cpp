/*
 * Enciphers or deciphers a Passwords record's two fields, tests whether a stored field deciphers
 * to text, and re-enciphers whole record sets from one algorithm to another. Each procedure builds
 * a CipherManager over the given library, Inits it with the key and algorithm, registers the
 * buffers it works on with AddField, then runs it. Failures return level 3 with the manager's
 * FailureMessage. Buffers at risk are restored from a copy on failure. Every local copy of
 * plaintext or ciphertext is wiped with SecureWipe before return.
 */
#include "core/cipher/password_cipher.h"

#include <algorithm>

namespace ql {

namespace {

// Shared body of EncryptPassword and DecryptPassword; direction true enciphers, false deciphers,
// both fields in place through the manager's registration.
CipherOutcome CryptPassword(bool direction, std::string_view cipherKey, int32_t encType,
                            CipherField password, CipherField confirmPassword,
                            CipherLibrary& library) {
    CipherManager cipher(library);
    // A failed Init returns before any field is copied or touched, so the caller's buffers stay as
    // given.
    if (cipher.Init(cipherKey, encType, kCipherDefaultMode) != 0) {
        return {3, cipher.FailureMessage()};
    }
    // Kept so that a half-done record can be put back: a caller must never see one field
    // changed and the other not.
    PasswordFields original;
    std::copy(password.begin(), password.end(), original.password.begin());
    std::copy(confirmPassword.begin(), confirmPassword.end(), original.confirmPassword.begin());
    cipher.AddField(password, true);
    cipher.AddField(confirmPassword, true);
    // Default-constructed, so level 0 with an empty message unless Crypt fails below.
    CipherOutcome outcome;
    if (cipher.Crypt(direction, true) != 0) {
        std::copy(original.password.begin(), original.password.end(), password.begin());
        std::copy(original.confirmPassword.begin(), original.confirmPassword.end(),
                  confirmPassword.begin());
        outcome = {3, cipher.FailureMessage()};
    }
    cph::SecureWipe(&original, sizeof original);
    return outcome;
}

}  // namespace

CipherOutcome EncryptPassword(std::string_view cipherKey, int32_t encType, CipherField password,
                              CipherField confirmPassword, CipherLibrary& library) {
    return CryptPassword(true, cipherKey, encType, password, confirmPassword, library);
}

CipherOutcome DecryptPassword(std::string_view cipherKey, int32_t encType, CipherField password,
                              CipherField confirmPassword, CipherLibrary& library) {
    return CryptPassword(false, cipherKey, encType, password, confirmPassword, library);
}

// Copies the field into both slots so the manager deciphers the same bytes twice, and the caller's
// string is never changed.
bool DeciphersToText(std::string_view cipherKey, int32_t encType, std::string_view field,
                     CipherLibrary& library) {
    // A field of any other length cannot be a stored field, so it counts as not text without
    // deciphering.
    if (field.size() != kCipherFieldSize) {
        return false;
    }
    PasswordFields work;
    std::copy(field.begin(), field.end(), work.password.begin());
    work.confirmPassword = work.password;
    bool text = DecryptPassword(cipherKey, encType, work.password, work.confirmPassword, library)
                    .Succeeded();
    // text stays true only if deciphering succeeded and every byte is printable or a tab; e.g. a
    // byte 0x0A or 0x7F makes it false.
    for (const uint8_t byte : work.password) {
        text = text && (byte >= 0x20 || byte == '\t') && byte != 0x7f;
    }
    cph::SecureWipe(&work, sizeof work);
    return text;
}

// Indexes the name table by method number; e.g. 1 gives "Blowfish", while -1 or 7 gives an empty
// view.
std::string_view CipherMethodName(int32_t method) {
    static constexpr std::string_view kNames[] = {"Normal",  "Blowfish", "Triple DES", "DES",
                                                  "MDH/SHS", "RC4",      "Safer"};
    if (method < 0 || method >= static_cast<int32_t>(std::size(kNames))) {
        return {};
    }
    return kNames[method];
}

FieldConversion ConvertPasswordFields(std::string_view cipherKey, int32_t oldMethod,
                                      int32_t newMethod, std::span<const PasswordFields> records,
                                      CipherLibrary& library) {
    FieldConversion conversion;
    CipherManager cipher(library);
    if (cipher.Init(cipherKey, oldMethod, kCipherDefaultMode) != 0) {
        conversion.level = 3;
        conversion.message = cipher.FailureMessage();
        return conversion;
    }
    // Reserved up front since a successful run pushes exactly one record per input.
    conversion.records.reserve(records.size());
    PasswordFields work;
    // The manager is bound to work's two arrays once; each loop pass copies a record into work, so
    // the same registration processes every record.
    cipher.AddField(work.password, true);
    cipher.AddField(work.confirmPassword, true);
    for (std::size_t index = 0; index < records.size(); ++index) {
        work = records[index];
        // Set on every pass because the previous record left the manager on newMethod.
        cipher.SetMethod(oldMethod);
        bool converted = cipher.Decrypt(true) == 0;
        if (converted) {
            cipher.SetMethod(newMethod);
            converted = cipher.Encrypt(true) == 0;
        }
        if (!converted) {
            cph::SecureWipe(&work, sizeof work);
            conversion.level = 3;
            conversion.failedRecord = index;
            conversion.message = cipher.FailureMessage();
            // Cleared so a failure hands back no half-converted set, whatever index it stopped at.
            conversion.records.clear();
            return conversion;
        }
        conversion.records.push_back(work);
    }
    cph::SecureWipe(&work, sizeof work);
    return conversion;
}

std::string ConversionCompleteMessage(std::size_t count, int32_t oldMethod, int32_t newMethod) {
    // E.g. count 3, old 1, new 5 gives "3 records converted from the old encryption type
    // (Blowfish) to the new encryption type (RC4)."; an unknown method number leaves its
    // parentheses empty.
    return std::to_string(count) + " records converted" + " from the old encryption type (" +
           std::string(CipherMethodName(oldMethod)) + ")" + " to the new encryption type (" +
           std::string(CipherMethodName(newMethod)) + ")" + ".";
}

}  // namespace ql
