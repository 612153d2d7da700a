#include "platform/cipherlib/cipher_lib.h"

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/arc4.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/des.h>
#include <cryptopp/mdc.h>
#include <cryptopp/misc.h>
#include <cryptopp/modes.h>
#include <cryptopp/safer.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

#include <sodium.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <new>
#include <optional>

namespace ql::cph {

namespace {

using CryptoPP::byte;

std::mutex gStartMutex;
int32_t gStarts = 0;

bool Started() {
    std::lock_guard lock(gStartMutex);
    return gStarts > 0;
}

// Limits of each algorithm. Key limits are Crypto++'s own for the cipher; the vector is one
// block for the feedback mode and absent for RC4.
struct AlgorithmTraits {
    const char* name;
    int32_t blockSize;
    int32_t minKey;
    int32_t defaultKey;
    int32_t maxKey;
    int32_t mode;
};

const AlgorithmTraits* TraitsOf(int32_t algorithm) {
    static const AlgorithmTraits kTraits[] = {
        {"Blowfish", CryptoPP::Blowfish::BLOCKSIZE, CryptoPP::Blowfish::MIN_KEYLENGTH,
         CryptoPP::Blowfish::DEFAULT_KEYLENGTH, CryptoPP::Blowfish::MAX_KEYLENGTH, kModeCfb},
        {"Triple DES", CryptoPP::DES_EDE3::BLOCKSIZE, CryptoPP::DES_EDE3::MIN_KEYLENGTH,
         CryptoPP::DES_EDE3::DEFAULT_KEYLENGTH, CryptoPP::DES_EDE3::MAX_KEYLENGTH, kModeCfb},
        {"DES", CryptoPP::DES::BLOCKSIZE, CryptoPP::DES::MIN_KEYLENGTH,
         CryptoPP::DES::DEFAULT_KEYLENGTH, CryptoPP::DES::MAX_KEYLENGTH, kModeCfb},
        {"MDH/SHS", CryptoPP::MDC<CryptoPP::SHA1>::BLOCKSIZE,
         CryptoPP::MDC<CryptoPP::SHA1>::MIN_KEYLENGTH,
         CryptoPP::MDC<CryptoPP::SHA1>::DEFAULT_KEYLENGTH,
         CryptoPP::MDC<CryptoPP::SHA1>::MAX_KEYLENGTH, kModeCfb},
        {"RC4", 1, CryptoPP::Weak::ARC4::MIN_KEYLENGTH, CryptoPP::Weak::ARC4::DEFAULT_KEYLENGTH,
         CryptoPP::Weak::ARC4::MAX_KEYLENGTH, kModeStream},
        {"Safer", CryptoPP::SAFER_SK::BLOCKSIZE, CryptoPP::SAFER_SK::MIN_KEYLENGTH,
         CryptoPP::SAFER_SK::DEFAULT_KEYLENGTH, CryptoPP::SAFER_SK::MAX_KEYLENGTH, kModeCfb},
    };
    if (algorithm < kBlowfish || algorithm > kSafer) {
        return nullptr;
    }
    return &kTraits[algorithm - kBlowfish];
}

int32_t IvSizeOf(const AlgorithmTraits& traits) {
    return traits.mode == kModeCfb ? traits.blockSize : 0;
}

int32_t CheckAlgoMode(int32_t algorithm, int32_t mode) {
    const AlgorithmTraits* traits = TraitsOf(algorithm);
    if (traits == nullptr) {
        return kBadAlgorithm;
    }
    return traits->mode == mode ? kOk : kBadMode;
}

// The forward direction of the block cipher, keyed. Feedback mode needs no other.
std::unique_ptr<CryptoPP::BlockCipher> KeyedBlockCipher(int32_t algorithm, const byte* key,
                                                        std::size_t length) {
    switch (algorithm) {
        case kBlowfish:
            return std::make_unique<CryptoPP::Blowfish::Encryption>(key, length);
        case kTripleDes:
            return std::make_unique<CryptoPP::DES_EDE3::Encryption>(key, length);
        case kDes:
            return std::make_unique<CryptoPP::DES::Encryption>(key, length);
        case kMdcSha:
            return std::make_unique<CryptoPP::MDC<CryptoPP::SHA1>::Encryption>(key, length);
        case kSafer:
            return std::make_unique<CryptoPP::SAFER_SK::Encryption>(key, length);
        default:
            return nullptr;
    }
}

bool ValidKeyLength(int32_t algorithm, std::size_t length) {
    switch (algorithm) {
        case kBlowfish:
            return CryptoPP::Blowfish::Encryption().IsValidKeyLength(length);
        case kTripleDes:
            return CryptoPP::DES_EDE3::Encryption().IsValidKeyLength(length);
        case kDes:
            return CryptoPP::DES::Encryption().IsValidKeyLength(length);
        case kMdcSha:
            return CryptoPP::MDC<CryptoPP::SHA1>::Encryption().IsValidKeyLength(length);
        case kRc4:
            return CryptoPP::Weak::ARC4().IsValidKeyLength(length);
        case kSafer:
            return CryptoPP::SAFER_SK::Encryption().IsValidKeyLength(length);
        default:
            return false;
    }
}

// The strengthened Blowfish key schedule. Starting from the given key, each iteration keys
// Blowfish with the current key and enciphers that key with itself in feedback mode from an
// all-zero vector; the result is the next key (same length). After the last iteration the
// result keys the context. Every iteration costs a full Blowfish key set-up, which is the
// point: each guess at the key costs an attacker as much.
CryptoPP::SecByteBlock StrengthenBlowfishKey(const byte* key, std::size_t length,
                                             int32_t iterations) {
    CryptoPP::SecByteBlock current(key, length);
    const byte zeroIv[CryptoPP::Blowfish::BLOCKSIZE] = {};
    for (int32_t i = 0; i < iterations; ++i) {
        CryptoPP::Blowfish::Encryption cipher(current, current.size());
        CryptoPP::CFB_Mode_ExternalCipher::Encryption feedback(cipher, zeroIv);
        feedback.ProcessData(current, current, current.size());
    }
    return current;
}

// The strengthened schedule costs a dozen Blowfish key set-ups, and the field cipher keys a
// fresh context for every record it reads or writes, nearly always with the one program key.
// The last strengthened and keyed cipher is therefore kept, and each context keyed with the
// same key and iterations gets a copy of it. It is kept for the life of the process, not of
// the library's starts: a process that starts and stops the library around every password
// (nothing else holding a start) would otherwise pay the whole schedule for each one. The
// cache lives in memory kept out of swap and wiped when the process ends.
constexpr std::size_t kMaxBlowfishKey = 56;

struct StrengthenedCache {
    std::mutex mutex;
    byte key[kMaxBlowfishKey] = {};
    std::size_t keyLength = 0;
    int32_t iterations = 0;
    std::optional<CryptoPP::Blowfish::Encryption> cipher;
    int64_t worked = 0;  // schedules worked out so far
};

// Placed in libsodium's guarded, locked allocation (its pages never swapped, wiped when freed);
// ordinary memory, wiped by the destructor, where that cannot be had.
class LockedCache {
  public:
    LockedCache() {
        constexpr std::size_t kAlign = alignof(std::max_align_t);
        constexpr std::size_t kSize = (sizeof(StrengthenedCache) + kAlign - 1) / kAlign * kAlign;
        void* memory = sodium_init() >= 0 ? sodium_malloc(kSize) : nullptr;
        locked_ = memory != nullptr;
        cache_ = locked_ ? new (memory) StrengthenedCache : new StrengthenedCache;
    }
    ~LockedCache() {
        cache_->cipher.reset();
        CryptoPP::SecureWipeArray(cache_->key, kMaxBlowfishKey);
        if (locked_) {
            cache_->~StrengthenedCache();
            sodium_free(cache_);
        } else {
            delete cache_;
        }
    }
    LockedCache(const LockedCache&) = delete;
    LockedCache& operator=(const LockedCache&) = delete;

    StrengthenedCache& cache() { return *cache_; }

  private:
    StrengthenedCache* cache_ = nullptr;
    bool locked_ = false;
};

StrengthenedCache& Strengthened() {
    static LockedCache cache;
    return cache.cache();
}

std::unique_ptr<CryptoPP::BlockCipher> StrengthenedBlowfish(const byte* key, std::size_t length,
                                                            int32_t iterations) {
    if (length > kMaxBlowfishKey) {
        CryptoPP::SecByteBlock strong = StrengthenBlowfishKey(key, length, iterations);
        return std::make_unique<CryptoPP::Blowfish::Encryption>(strong, strong.size());
    }
    StrengthenedCache& cache = Strengthened();
    std::lock_guard lock(cache.mutex);
    const bool known = cache.cipher.has_value() && cache.iterations == iterations &&
                       cache.keyLength == length &&
                       CryptoPP::VerifyBufsEqual(cache.key, key, length);
    if (!known) {
        CryptoPP::SecByteBlock strong = StrengthenBlowfishKey(key, length, iterations);
        cache.cipher.emplace(strong, strong.size());
        std::copy(key, key + length, cache.key);
        cache.keyLength = length;
        cache.iterations = iterations;
        ++cache.worked;
    }
    return std::make_unique<CryptoPP::Blowfish::Encryption>(*cache.cipher);
}

}  // namespace

struct Context::State {
    enum class Stage { kCleared, kInitialised, kKeyed, kReady };
    Stage stage = Stage::kCleared;
    int32_t algorithm = 0;
    int32_t mode = 0;
    BlowfishExtension extension;
    std::unique_ptr<CryptoPP::BlockCipher> block;  // block algorithms
    CryptoPP::SecByteBlock streamKey;              // RC4, keyed afresh for every buffer
    CryptoPP::SecByteBlock iv;

    void Clear() {
        stage = Stage::kCleared;
        algorithm = 0;
        mode = 0;
        extension = {};
        block.reset();
        streamKey.CleanNew(0);
        iv.CleanNew(0);
    }
};

Context::Context() : state_(std::make_unique<State>()) {}
Context::~Context() = default;

Context::State& StateOf(Context& context) {
    return *context.state_;
}

int32_t InitLib() {
    std::lock_guard lock(gStartMutex);
    ++gStarts;
    return kOk;
}

int32_t KillLib() {
    std::lock_guard lock(gStartMutex);
    if (gStarts == 0) {
        return kNotStarted;
    }
    --gStarts;
    return kOk;
}

int32_t ActiveStarts() {
    std::lock_guard lock(gStartMutex);
    return gStarts;
}

int64_t StrengthenedSchedulesWorkedOut() {
    StrengthenedCache& cache = Strengthened();
    std::lock_guard lock(cache.mutex);
    return cache.worked;
}

int32_t GetAlgo(int32_t algorithm) {
    if (!Started()) {
        return kNotStarted;
    }
    return TraitsOf(algorithm) != nullptr ? kOk : kBadAlgorithm;
}

int32_t GetMode(int32_t algorithm, int32_t mode) {
    if (!Started()) {
        return kNotStarted;
    }
    return CheckAlgoMode(algorithm, mode);
}

int32_t GetAlgoModeInfo(int32_t algorithm, int32_t mode, AlgoModeInfo& info) {
    if (!Started()) {
        return kNotStarted;
    }
    if (int32_t status = CheckAlgoMode(algorithm, mode); status != kOk) {
        return status;
    }
    const AlgorithmTraits& traits = *TraitsOf(algorithm);
    const int32_t ivSize = IvSizeOf(traits);
    info =
        AlgoModeInfo{algorithm,         mode,          traits.name, traits.blockSize, traits.minKey,
                     traits.defaultKey, traits.maxKey, ivSize,      ivSize,           ivSize};
    return kOk;
}

int32_t InitEC(Context& context, int32_t algorithm, int32_t mode) {
    return InitECEx(context, algorithm, mode, BlowfishExtension{});
}

int32_t InitECEx(Context& context, int32_t algorithm, int32_t mode,
                 const BlowfishExtension& extension) {
    Context::State& state = StateOf(context);
    state.Clear();
    if (!Started()) {
        return kNotStarted;
    }
    if (int32_t status = CheckAlgoMode(algorithm, mode); status != kOk) {
        return status;
    }
    if (extension.useBlowfishSk != 0) {
        if (extension.useBlowfishSk != 1 || algorithm != kBlowfish ||
            extension.keySetupIterations < 1 || extension.keySetupIterations > 1000) {
            return kBadParameter;
        }
    }
    state.algorithm = algorithm;
    state.mode = mode;
    state.extension = extension;
    state.stage = Context::State::Stage::kInitialised;
    return kOk;
}

int32_t GetCC(Context& context, const void* key, std::size_t length) {
    Context::State& state = StateOf(context);
    if (state.stage == Context::State::Stage::kCleared) {
        return kBadState;
    }
    if (key == nullptr || !ValidKeyLength(state.algorithm, length)) {
        return kBadKeySize;
    }
    const auto* bytes = static_cast<const byte*>(key);
    try {
        if (state.algorithm == kRc4) {
            state.streamKey.Assign(bytes, length);
        } else if (state.algorithm == kBlowfish && state.extension.useBlowfishSk == 1) {
            state.block = StrengthenedBlowfish(bytes, length, state.extension.keySetupIterations);
        } else {
            state.block = KeyedBlockCipher(state.algorithm, bytes, length);
        }
    } catch (const CryptoPP::Exception&) {
        return kCipherFault;
    }
    state.iv.CleanNew(0);
    state.stage = Context::State::Stage::kKeyed;
    return kOk;
}

int32_t SetIV(Context& context, const void* iv, std::size_t length) {
    Context::State& state = StateOf(context);
    if (state.stage != Context::State::Stage::kKeyed &&
        state.stage != Context::State::Stage::kReady) {
        return kBadState;
    }
    const std::size_t wanted = static_cast<std::size_t>(IvSizeOf(*TraitsOf(state.algorithm)));
    if (length != wanted || (length > 0 && iv == nullptr)) {
        return kBadIvSize;
    }
    if (length == 0) {
        state.iv.CleanNew(0);
    } else {
        state.iv.Assign(static_cast<const byte*>(iv), length);
    }
    state.stage = Context::State::Stage::kReady;
    return kOk;
}

namespace {

int32_t Process(Context& context, void* buffer, std::size_t length, bool encipher) {
    Context::State& state = StateOf(context);
    if (state.stage != Context::State::Stage::kReady) {
        return kBadState;
    }
    if (buffer == nullptr) {
        return kBadBuffer;
    }
    auto* bytes = static_cast<byte*>(buffer);
    try {
        if (state.algorithm == kRc4) {
            CryptoPP::Weak::ARC4 stream(state.streamKey, state.streamKey.size());
            stream.ProcessData(bytes, bytes, length);
        } else if (encipher) {
            CryptoPP::CFB_Mode_ExternalCipher::Encryption feedback(*state.block, state.iv);
            feedback.ProcessData(bytes, bytes, length);
        } else {
            CryptoPP::CFB_Mode_ExternalCipher::Decryption feedback(*state.block, state.iv);
            feedback.ProcessData(bytes, bytes, length);
        }
    } catch (const CryptoPP::Exception&) {
        return kCipherFault;
    }
    return kOk;
}

}  // namespace

int32_t EncryptBuf(Context& context, void* buffer, std::size_t length) {
    return Process(context, buffer, length, true);
}

int32_t DecryptBuf(Context& context, void* buffer, std::size_t length) {
    return Process(context, buffer, length, false);
}

int32_t ReleaseEC(Context& context) {
    Context::State& state = StateOf(context);
    if (state.stage == Context::State::Stage::kCleared) {
        return kBadState;
    }
    state.Clear();
    return kOk;
}

void SecureWipe(void* data, std::size_t length) {
    CryptoPP::SecureWipeBuffer(static_cast<byte*>(data), length);
}

}  // namespace ql::cph
