/*
 * Tests a cipher library with numbered status codes and a count of starts kept by InitLib and
 * KillLib. Each context goes through InitEC or InitECEx, then GetCC for the key, SetIV, EncryptBuf
 * or DecryptBuf, and finally ReleaseEC. Output is compared byte for byte with Crypto++ used
 * directly: CFB for the block ciphers, RC4 as a stream, and Blowfish under a key strengthened by
 * enciphering it under itself. The tests also cover checks on algorithms, modes, sizes, call order
 * and strengthening parameters, strengthened schedules reused across contexts, and each buffer
 * starting afresh from key and vector.
 */
#include "platform/cipherlib/cipher_lib.h"

#include <gtest/gtest.h>

// Crypto++ offers ARC4 only in its Weak namespace, which this macro opens; the RC4 comparison
// below needs it.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/arc4.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/des.h>
#include <cryptopp/mdc.h>
#include <cryptopp/modes.h>
#include <cryptopp/safer.h>
#include <cryptopp/sha.h>

#include <array>
#include <string>
#include <vector>

namespace ql::cph {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Sample(std::size_t length) {
    Bytes data(length);
    for (std::size_t i = 0; i < length; ++i) {
        // Byte i is (i * 37 + 11) mod 256, so it runs 11, 48, 85, ... and for i = 7 the value 270
        // wraps to 14.
        data[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    return data;
}

// Every test starts the library once and stops it again, so the count is back where it was.
class CipherLibTest : public ::testing::Test {
  protected:
    // A failed start ends the test before its body runs.
    void SetUp() override { ASSERT_EQ(InitLib(), kOk); }
    void TearDown() override { EXPECT_EQ(KillLib(), kOk); }

    // Runs the whole protocol on one buffer; returns the last status that was not kOk.
    int32_t Run(int32_t algorithm, int32_t mode, const std::string& key, const std::string& iv,
                Bytes& buffer, bool encipher, const BlowfishExtension& extension = {}) {
        Context context;
        // The default extension is accepted for every algorithm, since Run with it succeeds for
        // all six in the comparison test.
        int32_t status = InitECEx(context, algorithm, mode, extension);
        // Each step runs only if every step before it succeeded.
        if (status == kOk) {
            status = GetCC(context, key.data(), key.size());
        }
        if (status == kOk) {
            status = SetIV(context, iv.data(), iv.size());
        }
        if (status == kOk) {
            status = encipher ? EncryptBuf(context, buffer.data(), buffer.size())
                              : DecryptBuf(context, buffer.data(), buffer.size());
        }
        // Release runs even after a failure. Its status is taken only when everything before it
        // succeeded, so the earliest failure is what Run returns.
        if (int32_t released = ReleaseEC(context); status == kOk) {
            status = released;
        }
        return status;
    }
};

struct InfoCase {
    int32_t algorithm;
    int32_t mode;
    const char* name;
    // These are sizes in bytes; iv is expected alike as the minimum, default and maximum vector
    // size.
    int32_t block, minKey, key, maxKey, iv;
};

TEST_F(CipherLibTest, AlgoModeInfoGivesEachAlgorithmsLimits) {
    // RC4 works on single bytes and takes no vector. The MDC/SHA block of 20 bytes is the size of
    // a SHA-1 digest.
    const InfoCase cases[] = {
        {kBlowfish, kModeCfb, "Blowfish", 8, 4, 16, 56, 8},
        {kTripleDes, kModeCfb, "Triple DES", 8, 24, 24, 24, 8},
        {kDes, kModeCfb, "DES", 8, 8, 8, 8, 8},
        {kMdcSha, kModeCfb, "MDH/SHS", 20, 64, 64, 64, 20},
        {kRc4, kModeStream, "RC4", 1, 1, 16, 256, 0},
        {kSafer, kModeCfb, "Safer", 8, 8, 16, 16, 8},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        AlgoModeInfo info;
        // An ASSERT inside the loop ends the whole test at the first case that fails.
        ASSERT_EQ(GetAlgoModeInfo(c.algorithm, c.mode, info), kOk);
        EXPECT_EQ(info.algorithm, c.algorithm);
        EXPECT_EQ(info.mode, c.mode);
        EXPECT_EQ(info.algoName, c.name);
        EXPECT_EQ(info.blockSize, c.block);
        EXPECT_EQ(info.minKeySize, c.minKey);
        EXPECT_EQ(info.keySize, c.key);
        EXPECT_EQ(info.maxKeySize, c.maxKey);
        EXPECT_EQ(info.minIvSize, c.iv);
        EXPECT_EQ(info.ivSize, c.iv);
        EXPECT_EQ(info.maxIvSize, c.iv);
    }
}

TEST_F(CipherLibTest, AlgorithmsAndModesAreChecked) {
    for (int32_t algorithm : {0, 7, -1}) {
        // The algorithm is checked before the mode: even with CFB, an unknown algorithm gives
        // kBadAlgorithm.
        EXPECT_EQ(GetAlgo(algorithm), kBadAlgorithm);
        EXPECT_EQ(GetMode(algorithm, kModeCfb), kBadAlgorithm);
    }
    // This loop relies on the algorithm ids running contiguously from kBlowfish to kSafer. The
    // block ciphers take only CFB, RC4 takes only stream mode, and mode 2 is refused for all of
    // them.
    for (int32_t algorithm = kBlowfish; algorithm <= kSafer; ++algorithm) {
        EXPECT_EQ(GetAlgo(algorithm), kOk);
        const bool stream = algorithm == kRc4;
        EXPECT_EQ(GetMode(algorithm, kModeCfb), stream ? kBadMode : kOk) << algorithm;
        EXPECT_EQ(GetMode(algorithm, kModeStream), stream ? kOk : kBadMode) << algorithm;
        EXPECT_EQ(GetMode(algorithm, 2), kBadMode) << algorithm;
    }
    AlgoModeInfo info;
    // GetAlgoModeInfo refuses the same pairings as GetMode.
    EXPECT_EQ(GetAlgoModeInfo(kRc4, kModeCfb, info), kBadMode);
}

TEST(CipherLibStarts, StartsAreCountedSoOneStopLeavesTheOthersRunning) {
    // The count is read first, so the test holds whatever other tests have left running.
    const int32_t before = ActiveStarts();
    ASSERT_EQ(InitLib(), kOk);
    ASSERT_EQ(InitLib(), kOk);
    EXPECT_EQ(KillLib(), kOk);
    // After one of two stops the count is still above zero, so calls go on working.
    EXPECT_EQ(GetAlgo(kDes), kOk);  // the second start still holds it
    EXPECT_EQ(KillLib(), kOk);
    EXPECT_EQ(ActiveStarts(), before);
}

TEST(CipherLibStarts, NothingRunsWithoutAStart) {
    // This holds because the fixture pairs every start with a stop and the test above restores the
    // count.
    ASSERT_EQ(ActiveStarts(), 0);
    EXPECT_EQ(KillLib(), kNotStarted);
    EXPECT_EQ(GetAlgo(kDes), kNotStarted);
    EXPECT_EQ(GetMode(kDes, kModeCfb), kNotStarted);
    Context context;
    EXPECT_EQ(InitEC(context, kDes, kModeCfb), kNotStarted);
}

TEST_F(CipherLibTest, StepsOutOfOrderOrWithBadSizesFail) {
    const std::string iv = "12345678";
    Bytes buffer = Sample(16);
    {
        Context context;
        // A context that InitEC never set up refuses every step, even its release.
        EXPECT_EQ(GetCC(context, "12345678", 8), kBadState);
        EXPECT_EQ(SetIV(context, iv.data(), 8), kBadState);
        EXPECT_EQ(ReleaseEC(context), kBadState);
    }
    {
        Context context;
        ASSERT_EQ(InitEC(context, kDes, kModeCfb), kOk);
        // Enciphering needs a key and a vector first.
        EXPECT_EQ(EncryptBuf(context, buffer.data(), buffer.size()), kBadState);
        // A refused key leaves the context waiting for a key, so the next call with 8 bytes
        // succeeds.
        EXPECT_EQ(GetCC(context, "1234567", 7), kBadKeySize);
        ASSERT_EQ(GetCC(context, "12345678", 8), kOk);
        EXPECT_EQ(DecryptBuf(context, buffer.data(), buffer.size()), kBadState);
        EXPECT_EQ(SetIV(context, iv.data(), 7), kBadIvSize);
        ASSERT_EQ(SetIV(context, iv.data(), 8), kOk);
        EXPECT_EQ(EncryptBuf(context, nullptr, 16), kBadBuffer);
        EXPECT_EQ(ReleaseEC(context), kOk);
        // Once released, the context is back to its unset state: a second release and further
        // enciphering both give kBadState.
        EXPECT_EQ(ReleaseEC(context), kBadState);
        EXPECT_EQ(EncryptBuf(context, buffer.data(), buffer.size()), kBadState);
    }
    // SAFER-SK takes 8 or 16 bytes and nothing between.
    EXPECT_EQ(Run(kSafer, kModeCfb, "123456789012", iv, buffer, true), kBadKeySize);
    // 57 bytes is one more than Blowfish's maximum of 56.
    EXPECT_EQ(Run(kBlowfish, kModeCfb, std::string(57, '1'), iv, buffer, true), kBadKeySize);
}

TEST_F(CipherLibTest, BlowfishExtensionIsChecked) {
    Context context;
    EXPECT_EQ(InitECEx(context, kBlowfish, kModeCfb, {1, 0}), kBadParameter);
    EXPECT_EQ(InitECEx(context, kBlowfish, kModeCfb, {1, 1001}), kBadParameter);
    EXPECT_EQ(InitECEx(context, kBlowfish, kModeCfb, {2, 10}), kBadParameter);
    EXPECT_EQ(InitECEx(context, kDes, kModeCfb, {1, 10}), kBadParameter);
    EXPECT_EQ(InitECEx(context, kBlowfish, kModeCfb, {1, 10}), kOk);
    EXPECT_EQ(ReleaseEC(context), kOk);
}

// Crypto++ directly, for comparison.
template <class Cipher>
Bytes CfbEncipher(const std::string& key, const std::string& iv, Bytes data) {
    typename CryptoPP::CFB_Mode<Cipher>::Encryption cipher(
        reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size(),
        reinterpret_cast<const CryptoPP::byte*>(iv.data()));
    // Crypto++ enciphers in place, and the output is as long as the input.
    cipher.ProcessData(data.data(), data.data(), data.size());
    return data;
}

// The documented strengthening: n times, key := key enciphered under itself (feedback mode,
// zero vector).
std::string StrengthenedBlowfishKey(std::string key, int iterations) {
    const std::string zero(8, '\0');
    for (int i = 0; i < iterations; ++i) {
        // Each round enciphers the current key under itself with an 8-byte zero vector, so the key
        // keeps its length. With 0 rounds the key comes back unchanged, which the plain cases
        // below rely on.
        Bytes bytes(key.begin(), key.end());
        bytes = CfbEncipher<CryptoPP::Blowfish>(key, zero, bytes);
        key.assign(bytes.begin(), bytes.end());
    }
    return key;
}

TEST_F(CipherLibTest, EachAlgorithmMatchesItsCryptoppPrimitive) {
    // The 64 characters fit MDC/SHA's fixed key. The other ciphers take prefixes matching their
    // default sizes in the info table (56, 24, 8 and 16) with an 8-byte vector, and RC4 takes all
    // 64 bytes and no vector.
    const std::string key64 = "1374393583116334817351393613714835131369743815133716394853163731";
    const std::string iv = "73051948627305194862";
    const Bytes plain = Sample(128);
    struct Case {
        int32_t algorithm;
        int32_t mode;
        std::string key;
        std::string iv;
        Bytes expected;
    };
    Bytes rc4 = plain;
    // The RC4 expectation is worked out once, by running the key stream over a copy of the
    // plaintext.
    CryptoPP::Weak::ARC4(reinterpret_cast<const CryptoPP::byte*>(key64.data()), key64.size())
        .ProcessData(rc4.data(), rc4.data(), rc4.size());
    const Case cases[] = {
        {kBlowfish, kModeCfb, key64.substr(0, 56), iv.substr(0, 8),
         CfbEncipher<CryptoPP::Blowfish>(key64.substr(0, 56), iv.substr(0, 8), plain)},
        {kTripleDes, kModeCfb, key64.substr(0, 24), iv.substr(0, 8),
         CfbEncipher<CryptoPP::DES_EDE3>(key64.substr(0, 24), iv.substr(0, 8), plain)},
        {kDes, kModeCfb, key64.substr(0, 8), iv.substr(0, 8),
         CfbEncipher<CryptoPP::DES>(key64.substr(0, 8), iv.substr(0, 8), plain)},
        {kMdcSha, kModeCfb, key64, iv,
         CfbEncipher<CryptoPP::MDC<CryptoPP::SHA1>>(key64, iv, plain)},
        {kRc4, kModeStream, key64, "", rc4},
        {kSafer, kModeCfb, key64.substr(0, 16), iv.substr(0, 8),
         CfbEncipher<CryptoPP::SAFER_SK>(key64.substr(0, 16), iv.substr(0, 8), plain)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.algorithm);
        Bytes buffer = plain;
        ASSERT_EQ(Run(c.algorithm, c.mode, c.key, c.iv, buffer, true), kOk);
        EXPECT_EQ(buffer, c.expected);
        // Deciphering the enciphered buffer must give the plaintext back.
        ASSERT_EQ(Run(c.algorithm, c.mode, c.key, c.iv, buffer, false), kOk);
        EXPECT_EQ(buffer, plain);
    }
}

TEST_F(CipherLibTest, StrengthenedBlowfishKeyIsTheKeyRunThroughTheCipher) {
    const std::string key = "5820397146039581";
    const std::string iv = "73051948";
    const Bytes plain = Sample(128);
    Bytes strengthened = plain;
    // Strengthening is on with 10 rounds. The result must equal plain Blowfish under the key after
    // 10 self-encipherments, and must differ from Blowfish under the raw key.
    ASSERT_EQ(Run(kBlowfish, kModeCfb, key, iv, strengthened, true, {1, 10}), kOk);
    EXPECT_EQ(strengthened,
              CfbEncipher<CryptoPP::Blowfish>(StrengthenedBlowfishKey(key, 10), iv, plain));
    EXPECT_NE(strengthened, CfbEncipher<CryptoPP::Blowfish>(key, iv, plain));
}

// The strengthened schedule is worked out once per key, and every context keyed after that
// enciphers to the very bytes a fresh schedule gives: the same key again, another key, another
// count, a key that differs in its last byte only, a plain key in between, a restarted library.
TEST_F(CipherLibTest, RepeatedStrengthenedKeysGiveTheBytesOfAFreshSchedule) {
    const std::string iv = "73051948";
    const Bytes plain = Sample(128);
    const std::string first = "5820397146039581";
    const std::string second = "5820397146039582";
    const std::string longKey(56, 'k');
    struct Case {
        std::string key;
        int32_t iterations;  // 0: plain Blowfish
        bool restart;
    };
    // The order matters: a repeat, a key differing only in its last digit, a return to the first
    // key, other counts, a plain key in between, a 56-byte key before and after a restart, and the
    // largest count of 1000.
    const Case cases[] = {{first, 10, false},    {first, 10, false},   {second, 10, false},
                          {first, 10, false},    {first, 3, false},    {first, 0, false},
                          {first, 10, false},    {longKey, 10, false}, {longKey, 10, true},
                          {longKey, 1000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " x" + std::to_string(c.iterations));
        if (c.restart) {
            // Stop and start come as a pair, so the fixture's count stays balanced.
            ASSERT_EQ(KillLib(), kOk);
            ASSERT_EQ(InitLib(), kOk);
        }
        // {0, 0} turns strengthening off for the plain case.
        const BlowfishExtension extension{c.iterations > 0 ? 1 : 0, c.iterations};
        Bytes buffer = plain;
        ASSERT_EQ(Run(kBlowfish, kModeCfb, c.key, iv, buffer, true, extension), kOk);
        EXPECT_EQ(buffer, CfbEncipher<CryptoPP::Blowfish>(
                              StrengthenedBlowfishKey(c.key, c.iterations), iv, plain));
        ASSERT_EQ(Run(kBlowfish, kModeCfb, c.key, iv, buffer, false, extension), kOk);
        EXPECT_EQ(buffer, plain);
    }
}

TEST_F(CipherLibTest, EveryBufferStartsAfreshFromKeyAndVector) {
    // Fields of one record are deciphered one by one as their flags ask, so the second buffer
    // of a context must not depend on the first.
    for (int32_t algorithm : {kBlowfish, kRc4}) {
        const int32_t mode = algorithm == kRc4 ? kModeStream : kModeCfb;
        const std::string iv = algorithm == kRc4 ? "" : "73051948";
        Context context;
        ASSERT_EQ(InitEC(context, algorithm, mode), kOk);
        // 8 bytes is within both Blowfish's range (4 to 56) and RC4's (1 to 256).
        ASSERT_EQ(GetCC(context, "58203971", 8), kOk);
        ASSERT_EQ(SetIV(context, iv.data(), iv.size()), kOk);
        Bytes first = Sample(128);
        Bytes second = Sample(128);
        ASSERT_EQ(EncryptBuf(context, first.data(), first.size()), kOk);
        ASSERT_EQ(EncryptBuf(context, second.data(), second.size()), kOk);
        // Had the second call carried on from the first's feedback or key stream, equal plaintexts
        // would encipher differently.
        EXPECT_EQ(first, second);
        ASSERT_EQ(DecryptBuf(context, second.data(), second.size()), kOk);
        // Deciphering after two encipherings still restarts from key and vector, so it gives the
        // plaintext back.
        EXPECT_EQ(second, Sample(128));
        EXPECT_EQ(ReleaseEC(context), kOk);
    }
}

}  // namespace
}  // namespace ql::cph
