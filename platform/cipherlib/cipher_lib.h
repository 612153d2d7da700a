#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The field-cipher library. A caller starts the library, opens a context per call, keys it,
// sets its initialisation vector, enciphers or deciphers buffers in place and releases the
// context. Every operation returns a status: 0 on success, one of the codes below otherwise.
//
// Every buffer is processed from the context's key and initialisation vector afresh, so each
// field of a record can be deciphered on its own, in any order, whatever was done before with
// the same context. All modes preserve the length of the buffer.
namespace ql::cph {

enum Status : int32_t {
    kOk = 0,
    kNotStarted = 1,    // InitLib has not been called (or every start was stopped again)
    kBadAlgorithm = 2,  // algorithm number unknown
    kBadMode = 3,       // mode not available for the algorithm
    kBadParameter = 4,  // extension values out of range
    kBadState = 5,      // context not initialised, not keyed or without its vector
    kBadKeySize = 6,    // key length not allowed by the algorithm
    kBadIvSize = 7,     // vector length not the algorithm's
    kBadBuffer = 8,     // no buffer given
    kCipherFault = 9,   // the algorithm itself refused
};

enum Algorithm : int32_t {
    kBlowfish = 1,
    kTripleDes = 2,  // DES-EDE3
    kDes = 3,
    kMdcSha = 4,  // SHA-1 turned into a block cipher by the MDC construction
    kRc4 = 5,
    kSafer = 6,  // SAFER-SK
};

enum Mode : int32_t {
    kModeStream = 1,  // a stream cipher's own keystream; only RC4
    kModeCfb = 4,     // cipher feedback over the block cipher; every block algorithm
};

// What an algorithm needs in a mode. Sizes are in bytes; the vector sizes are 0 for RC4.
struct AlgoModeInfo {
    int32_t algorithm = 0;
    int32_t mode = 0;
    std::string algoName;
    int32_t blockSize = 0;
    int32_t minKeySize = 0;
    int32_t keySize = 0;  // the algorithm's default key length
    int32_t maxKeySize = 0;
    int32_t minIvSize = 0;
    int32_t ivSize = 0;
    int32_t maxIvSize = 0;
};

// Blowfish's strengthened key schedule. With useBlowfishSk 1 the key is run through the
// cipher keySetupIterations times (1..1000) before it keys the context; see GetCC.
struct BlowfishExtension {
    int32_t useBlowfishSk = 0;
    int32_t keySetupIterations = 0;
};

// An encryption context. The caller owns it; InitEC/InitECEx clear it before use and
// ReleaseEC wipes the key material. One context is used on one thread at a time.
class Context {
  public:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    struct State;

  private:
    friend State& StateOf(Context& context);
    std::unique_ptr<State> state_;
};

// Starts and stops the library. Starts are counted: the library runs until every start has
// been matched by a stop, so one user's stop never pulls it from under another.
int32_t InitLib();
int32_t KillLib();
// Number of starts not yet stopped.
int32_t ActiveStarts();
// How many strengthened Blowfish schedules this process has worked out, each at the cost of
// its iterations' key set-ups: contexts keyed again with the last key take a copy instead.
int64_t StrengthenedSchedulesWorkedOut();

int32_t GetAlgo(int32_t algorithm);
int32_t GetMode(int32_t algorithm, int32_t mode);
int32_t GetAlgoModeInfo(int32_t algorithm, int32_t mode, AlgoModeInfo& info);

int32_t InitEC(Context& context, int32_t algorithm, int32_t mode);
int32_t InitECEx(Context& context, int32_t algorithm, int32_t mode,
                 const BlowfishExtension& extension);
// Keys the context ("create the crypt context"); the key length must lie within the
// algorithm's limits.
int32_t GetCC(Context& context, const void* key, std::size_t length);
int32_t SetIV(Context& context, const void* iv, std::size_t length);
int32_t EncryptBuf(Context& context, void* buffer, std::size_t length);
int32_t DecryptBuf(Context& context, void* buffer, std::size_t length);
int32_t ReleaseEC(Context& context);

// Overwrites secret bytes so that the compiler cannot drop the writes.
void SecureWipe(void* data, std::size_t length);

}  // namespace ql::cph
