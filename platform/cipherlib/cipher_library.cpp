#include "platform/cipherlib/cipher_library.h"

namespace ql {

CipherLibrary& SystemCipherLibrary() {
    static CipherLibrary library;
    return library;
}

}  // namespace ql
