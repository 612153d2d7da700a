#pragma once

#include <cstdint>

#include "core/cipher/cipher_manager.h"
#include "core/cipher/password_cipher.h"
#include "core/dictionary/file_manager.h"

namespace ql {

// What "Validate database" came to.
struct ValidationResult {
    int64_t removed = 0;
    // False when a read or a delete failed (reported by the file manager) and the walk stopped.
    bool complete = true;
};

// Removes the empty password records of every user, walking Passwords from the last record
// to the first: a record whose P_:ID is 0, or whose service, URL, name and deciphered password
// are all blank. `cipher` deciphers the two fields of `work` (registered with it, under the
// stored EncType). A record whose password cannot be deciphered is kept: what cannot be read
// is never taken for empty. `work` is wiped afterwards.
ValidationResult RemoveEmptyPasswords(FileManager& passwords, CipherManager& cipher,
                                      PasswordFields& work);

}  // namespace ql
