#pragma once

#include "platform/cipherlib/cipher_lib.h"

namespace ql {

// The field-cipher library as an object, so that a caller can be handed another one (tests
// put a failing step in place of a real one). Each member forwards to the same-named
// operation of cipher_lib.h.
class CipherLibrary {
  public:
    virtual ~CipherLibrary() = default;

    virtual int32_t InitLib() { return cph::InitLib(); }
    virtual int32_t KillLib() { return cph::KillLib(); }
    virtual int32_t GetAlgo(int32_t algorithm) { return cph::GetAlgo(algorithm); }
    virtual int32_t GetMode(int32_t algorithm, int32_t mode) {
        return cph::GetMode(algorithm, mode);
    }
    virtual int32_t GetAlgoModeInfo(int32_t algorithm, int32_t mode, cph::AlgoModeInfo& info) {
        return cph::GetAlgoModeInfo(algorithm, mode, info);
    }
    virtual int32_t InitEC(cph::Context& context, int32_t algorithm, int32_t mode) {
        return cph::InitEC(context, algorithm, mode);
    }
    virtual int32_t InitECEx(cph::Context& context, int32_t algorithm, int32_t mode,
                             const cph::BlowfishExtension& extension) {
        return cph::InitECEx(context, algorithm, mode, extension);
    }
    virtual int32_t GetCC(cph::Context& context, const void* key, std::size_t length) {
        return cph::GetCC(context, key, length);
    }
    virtual int32_t SetIV(cph::Context& context, const void* iv, std::size_t length) {
        return cph::SetIV(context, iv, length);
    }
    virtual int32_t EncryptBuf(cph::Context& context, void* buffer, std::size_t length) {
        return cph::EncryptBuf(context, buffer, length);
    }
    virtual int32_t DecryptBuf(cph::Context& context, void* buffer, std::size_t length) {
        return cph::DecryptBuf(context, buffer, length);
    }
    virtual int32_t ReleaseEC(cph::Context& context) { return cph::ReleaseEC(context); }
};

// The library every window uses.
CipherLibrary& SystemCipherLibrary();

}  // namespace ql
