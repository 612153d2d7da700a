#include "core/cipher/cipher_manager.h"

#include <algorithm>

namespace ql {

namespace {

// The initialisation vector of every field cipher; each algorithm takes as many leading
// characters as its vector is long. Fixed, because stored fields must decipher again.
constexpr std::string_view kInitialisationVector =
    "7305194862730519486273051948627305194862730519486273051948627305";

// Appended to a key shorter than the algorithm's smallest key before it is cut to that size.
constexpr std::string_view kKeyPad = "58203971460395817246083957142607938152409";
static_assert(kKeyPad.size() == 41);

constexpr std::size_t kMaxKeyLength = 255;
constexpr std::size_t kErrorEventLength = 40;

constexpr int32_t kBlowfishKeySetupIterations = 10;

void WipeString(std::string& text) {
    cph::SecureWipe(text.data(), text.size());
    text.clear();
}

}  // namespace

CipherManager::CipherManager(CipherLibrary& library) : library_(library) {}

CipherManager::~CipherManager() {
    Kill();
    WipeString(encryptionKey_);
}

int CipherManager::Init(std::string_view key, int32_t method, int32_t mode) {
    if (initialized_) {
        Kill();
    }
    if (int32_t status = library_.InitLib(); status != cph::kOk) {
        return Fail("_CPH_InitLib()", status);
    }
    fields_.clear();
    SetKey(key);
    method_ = method;
    mode_ = mode;
    forceValidKeySize_ = true;
    initialized_ = true;
    return 0;
}

void CipherManager::AddField(CipherField field, bool encrypted) {
    fields_.push_back(Entry{field, encrypted});
}

void CipherManager::AddField(std::span<char, kCipherFieldSize> field, bool encrypted) {
    AddField(CipherField(reinterpret_cast<uint8_t*>(field.data()), kCipherFieldSize), encrypted);
}

void CipherManager::SetKey(std::string_view key) {
    WipeString(encryptionKey_);
    encryptionKey_.assign(key.substr(0, kMaxKeyLength));
}

void CipherManager::SetAllFlags(bool encrypted) {
    for (Entry& entry : fields_) {
        entry.encrypted = encrypted;
    }
}

int CipherManager::Fail(std::string_view event, int32_t status) {
    lastErrorEvent_.assign(event.substr(0, kErrorEventLength));
    lastError_ = status;
    return 3;
}

int CipherManager::Crypt(bool direction, bool force) {
    if (method_ == kCipherNone) {
        return 0;
    }
    cph::Context context;
    if (int32_t status = library_.GetAlgo(method_); status != cph::kOk) {
        return Fail("_CPH_GetAlgo", status);
    }
    if (library_.GetMode(method_, mode_) != cph::kOk) {
        // A stream algorithm has no feedback mode and a block algorithm no stream mode.
        mode_ = method_ == cph::kRc4 ? cph::kModeStream : cph::kModeCfb;
        if (int32_t status = library_.GetMode(method_, mode_); status != cph::kOk) {
            return Fail("_CPH_GetMode", status);
        }
    }
    if (method_ == cph::kBlowfish) {
        const cph::BlowfishExtension extension{1, kBlowfishKeySetupIterations};
        if (int32_t status = library_.InitECEx(context, method_, mode_, extension);
            status != cph::kOk) {
            return Fail("_CPH_InitECEx", status);
        }
    } else if (int32_t status = library_.InitEC(context, method_, mode_); status != cph::kOk) {
        return Fail("_CPH_InitEC", status);
    }

    const int result = CryptFields(context, direction, force);
    // The context is released whatever happened once it was initialised; a release failure
    // only counts when nothing failed before it.
    const int32_t released = library_.ReleaseEC(context);
    if (result != 0) {
        return result;
    }
    if (released != cph::kOk) {
        return Fail("_CPH_ReleaseEC", released);
    }
    return 0;
}

int CipherManager::CryptFields(cph::Context& context, bool direction, bool force) {
    cph::AlgoModeInfo info;
    if (int32_t status = library_.GetAlgoModeInfo(method_, mode_, info); status != cph::kOk) {
        return Fail("_CPH_GetAlgoModeInfo", status);
    }
    std::string key;
    if (!FitKey(info, key)) {
        return 3;
    }
    const int32_t keyed = library_.GetCC(context, key.data(), key.size());
    WipeString(key);
    if (keyed != cph::kOk) {
        return Fail("_CPH_GetCC", keyed);
    }
    const std::size_t ivLength =
        std::min<std::size_t>(std::max(info.maxIvSize, 0), kInitialisationVector.size());
    if (int32_t status = library_.SetIV(context, kInitialisationVector.data(), ivLength);
        status != cph::kOk) {
        return Fail("_CPH_SetIV", status);
    }

    // A field that fails keeps its flag and its contents; the others are still processed,
    // but the call reports the first failure instead of success.
    bool failed = false;
    for (auto entry = fields_.rbegin(); entry != fields_.rend(); ++entry) {
        if (entry->encrypted == direction && !force) {
            continue;
        }
        const int32_t status =
            direction ? library_.EncryptBuf(context, entry->field.data(), kCipherFieldSize)
                      : library_.DecryptBuf(context, entry->field.data(), kCipherFieldSize);
        if (status != cph::kOk) {
            if (!failed) {
                Fail(direction ? "_CPH_EncryptBuf" : "_CPH_DecryptBuf", status);
            }
            failed = true;
            continue;
        }
        entry->encrypted = direction;
        if (!failed) {
            lastErrorEvent_.clear();
            lastError_ = 0;
        }
    }
    return failed ? 3 : 0;
}

bool CipherManager::FitKey(const cph::AlgoModeInfo& info, std::string& key) {
    const std::size_t end = encryptionKey_.find_last_not_of(' ');
    const std::size_t length = end == std::string::npos ? 0 : end + 1;
    const auto minimum = static_cast<std::size_t>(std::max(info.minKeySize, 0));
    const auto maximum = static_cast<std::size_t>(std::max(info.maxKeySize, 0));
    if ((length > maximum || length < minimum) && !forceValidKeySize_) {
        Fail("Key size " + std::to_string(length) + " not in range " + std::to_string(minimum) +
                 "-" + std::to_string(maximum),
             kKeySizeOutOfRange);
        return false;
    }
    // Room for the pad up front, so that no copy of the key is left behind by a reallocation.
    key.reserve(std::max(length, minimum) + kKeyPad.size());
    key.assign(encryptionKey_, 0, std::min(length, maximum));
    if (key.size() < minimum) {
        key.append(kKeyPad);
        key.resize(std::min(key.size(), minimum));
    }
    return true;
}

void CipherManager::Kill() {
    if (!initialized_) {
        return;
    }
    fields_.clear();
    lastError_ = library_.KillLib();
    lastErrorEvent_ = "_CPH_KillLib()";
    initialized_ = false;
}

std::string CipherManager::FailureDetails() const {
    std::string event = lastErrorEvent_;
    event.resize(kErrorEventLength, ' ');
    return event + " (" + std::to_string(lastError_) + ").";
}

std::string CipherManager::FailureMessage() const {
    return "Encryption failed: " + FailureDetails();
}

}  // namespace ql
