#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cipherlib/cipher_library.h"

namespace ql {

// Every enciphered field is 128 bytes, trailing spaces included.
inline constexpr std::size_t kCipherFieldSize = 128;
using CipherField = std::span<uint8_t, kCipherFieldSize>;

// Field-cipher algorithms as stored in the EncType setting; 0 leaves the fields in clear.
inline constexpr int32_t kCipherNone = 0;
// The mode every caller asks for.
inline constexpr int32_t kCipherDefaultMode = cph::kModeCfb;

// LASTERROR when a key does not fit the algorithm and may not be fitted.
inline constexpr int32_t kKeySizeOutOfRange = -999;

// Enciphers and deciphers the registered fields of a record buffer in place. Each window that
// shows or stores the password fields owns one from opening to closing: Init, AddField for
// P_:PASSWORD then P_:CONFIRMPASSWORD, SetMethod(EncType); Kill (or destruction) at the end.
// Each Encrypt/Decrypt opens, keys and releases its own library context. One thread per
// object.
class CipherManager {
  public:
    explicit CipherManager(CipherLibrary& library = SystemCipherLibrary());
    ~CipherManager();
    CipherManager(const CipherManager&) = delete;
    CipherManager& operator=(const CipherManager&) = delete;

    // Starts the library and takes key, method and mode; FORCEVALIDKEYSIZE becomes 1.
    // Returns 0, or 3 when the library does not start (nothing else is then set).
    int Init(std::string_view key, int32_t method, int32_t mode);
    // Registers a field of the record buffer with its ENCRYPTED flag. The field must stay
    // alive while it is registered (until Kill).
    void AddField(CipherField field, bool encrypted);
    void AddField(std::span<char, kCipherFieldSize> field, bool encrypted);
    void SetMethod(int32_t method) { method_ = method; }
    void SetMode(int32_t mode) { mode_ = mode; }
    // Keeps at most 255 characters of the key.
    void SetKey(std::string_view key);
    void SetForceValidKeySize(bool force) { forceValidKeySize_ = force; }
    void SetAllFlags(bool encrypted);

    // Direction 1 enciphers, 0 deciphers. A field is processed when its flag differs from the
    // direction, or always with force. Returns 0, or 3 when any step or any field failed.
    int Crypt(bool direction, bool force);
    int Encrypt(bool force) { return Crypt(true, force); }
    int Decrypt(bool force) { return Crypt(false, force); }

    // Forgets the fields and stops this object's start of the library.
    void Kill();

    bool Initialized() const { return initialized_; }
    int32_t Method() const { return method_; }
    int32_t Mode() const { return mode_; }
    const std::string& EncryptionKey() const { return encryptionKey_; }
    bool ForceValidKeySize() const { return forceValidKeySize_; }
    std::size_t FieldCount() const { return fields_.size(); }
    bool Encrypted(std::size_t index) const { return fields_.at(index).encrypted; }
    int32_t LastError() const { return lastError_; }
    // The failed step's name (at most 40 characters), blank after a successful field.
    const std::string& LastErrorEvent() const { return lastErrorEvent_; }

    // LASTERROREVENT as stored (40 characters), " (", LASTERROR, ")." for any caller's text.
    std::string FailureDetails() const;
    // "Encryption failed: " followed by the details; the text windows show.
    std::string FailureMessage() const;

  private:
    struct Entry {
        CipherField field;
        bool encrypted;
    };

    int Fail(std::string_view event, int32_t status);
    int CryptFields(cph::Context& context, bool direction, bool force);
    // Fits ENCRYPTIONKEY to the algorithm's limits; false (with the error set) when it
    // does not fit and may not be fitted.
    bool FitKey(const cph::AlgoModeInfo& info, std::string& key);

    CipherLibrary& library_;
    bool initialized_ = false;
    int32_t method_ = kCipherNone;
    int32_t mode_ = kCipherDefaultMode;
    std::string encryptionKey_;
    bool forceValidKeySize_ = false;
    std::vector<Entry> fields_;
    int32_t lastError_ = 0;
    std::string lastErrorEvent_;
};

}  // namespace ql
