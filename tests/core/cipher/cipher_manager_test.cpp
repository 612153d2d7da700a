/*
 * Tests CipherManager on a record of two fields. Each field is registered with AddField after Init
 * and is then enciphered or deciphered in place by Encrypt and Decrypt. The expected ciphertext
 * for methods 1 to 6 is computed here with Crypto++ alone, from keys fitted the way Fit does it
 * and from the fixed vector kIv. Further tests cover key-size refusals, per-field flags and
 * forcing, mode fallback, failures at each library step, and the count of library starts across
 * Init, Kill and destruction.
 */
#include "core/cipher/cipher_manager.h"

#include <gtest/gtest.h>

// Must be defined before arc4.h is included, or CryptoPP::Weak::ARC4 used in Expected is not
// declared.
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

#include "core/cipher/failing_cipher_library.h"

namespace ql {
namespace {

using Field = std::array<uint8_t, kCipherFieldSize>;

const std::string kKey = "1374393583116334817351393613714835131369743815133716394853163731";
const std::string kIv = "7305194862730519486273051948627305194862730519486273051948627305";
const std::string kPad = "58203971460395817246083957142607938152409";

// The two password fields of a record; between them every byte value appears once.
struct Record {
    Field password;
    Field confirm;
    Record() {
        for (std::size_t i = 0; i < kCipherFieldSize; ++i) {
            password[i] = static_cast<uint8_t>(i);
            confirm[i] = static_cast<uint8_t>(255 - i);
        }
    }
    bool operator==(const Record&) const = default;
};

// The password becomes field 0 and the confirmation field 1, which are the indexes Encrypted()
// takes. `encrypted` sets each field's starting flag.
void Register(CipherManager& cipher, Record& record, bool encrypted) {
    cipher.AddField(record.password, encrypted);
    cipher.AddField(record.confirm, encrypted);
}

// --- The expected ciphertext, computed from Crypto++ alone ------------------------------

// The vector is as long as the cipher's block: its first 8 or 20 characters.
template <class Cipher>
Field Cfb(const std::string& key, Field data) {
    // Enciphers in place in CFB mode. Crypto++ reads only one block of kIv.
    typename CryptoPP::CFB_Mode<Cipher>::Encryption cipher(
        reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size(),
        reinterpret_cast<const CryptoPP::byte*>(kIv.data()));
    cipher.ProcessData(data.data(), data.data(), data.size());
    return data;
}

// Blowfish keys are first run ten times through Blowfish itself (feedback mode, zero vector).
std::string StrengthenedBlowfishKey(std::string key) {
    // Each round enciphers the key under itself, and CFB keeps the key's length the same.
    for (int i = 0; i < 10; ++i) {
        const std::string zero(8, '\0');
        CryptoPP::CFB_Mode<CryptoPP::Blowfish>::Encryption cipher(
            reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size(),
            reinterpret_cast<const CryptoPP::byte*>(zero.data()));
        std::string next = key;
        cipher.ProcessData(reinterpret_cast<CryptoPP::byte*>(next.data()),
                           reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size());
        key = next;
    }
    return key;
}

// Key fitting: cut to the largest key, or padded and cut to the smallest.
std::string Fit(const std::string& key, std::size_t minimum, std::size_t maximum) {
    // For example, Fit("12", 8, 16) is "12" followed by the first six characters of kPad.
    // Fit(kKey, 8, 8) is the first 8 of kKey's 64 characters.
    std::string fitted = key.substr(0, maximum);
    if (fitted.size() < minimum) {
        fitted = (fitted + kPad).substr(0, minimum);
    }
    return fitted;
}

// Maps each method number to an algorithm and key range: 1 Blowfish (4–56, strengthened), 2
// DES-EDE3 (24), 3 DES (8), 4 MDC over SHA-1 (64), 5 ARC4 (1–256), 6 SAFER-SK (8–16). Method 0 and
// any other number leave the data unchanged.
Field Expected(int32_t method, const std::string& key, const Field& plain) {
    switch (method) {
        case 1:
            return Cfb<CryptoPP::Blowfish>(StrengthenedBlowfishKey(Fit(key, 4, 56)), plain);
        case 2:
            return Cfb<CryptoPP::DES_EDE3>(Fit(key, 24, 24), plain);
        case 3:
            return Cfb<CryptoPP::DES>(Fit(key, 8, 8), plain);
        case 4:
            return Cfb<CryptoPP::MDC<CryptoPP::SHA1>>(Fit(key, 64, 64), plain);
        case 5: {
            // ARC4 is a stream cipher, so it is keyed directly and no vector is used.
            const std::string fitted = Fit(key, 1, 256);
            Field data = plain;
            CryptoPP::Weak::ARC4(reinterpret_cast<const CryptoPP::byte*>(fitted.data()),
                                 fitted.size())
                .ProcessData(data.data(), data.data(), data.size());
            return data;
        }
        case 6:
            return Cfb<CryptoPP::SAFER_SK>(Fit(key, 8, 16), plain);
        default:
            return plain;
    }
}

// --- Round trips and known answers --------------------------------------------------------

TEST(CipherManager, RoundTripsEveryMethodAndChangesTheFieldsExceptForNormal) {
    // A fresh manager for each method keeps flags and fields from carrying over between methods.
    for (int32_t method = 0; method <= 6; ++method) {
        SCOPED_TRACE(method);
        const Record plain;
        Record record;
        CipherManager cipher;
        ASSERT_EQ(cipher.Init(kKey, method, kCipherDefaultMode), 0);
        Register(cipher, record, false);
        ASSERT_EQ(cipher.Encrypt(false), 0);
        if (method == 0) {
            EXPECT_EQ(record, plain);
        } else {
            EXPECT_NE(record.password, plain.password);
            EXPECT_NE(record.confirm, plain.confirm);
            // Encrypt sets both flags, which is what lets the Decrypt(false) below act at all.
            EXPECT_TRUE(cipher.Encrypted(0) && cipher.Encrypted(1));
        }
        ASSERT_EQ(cipher.Decrypt(false), 0);
        EXPECT_EQ(record, plain);
    }
}

TEST(CipherManager, CiphertextMatchesCryptoppWithTheFittedKeyAndFixedVector) {
    // The full CipherKey is cut to each algorithm's largest key; a two-digit key is padded to
    // the smallest.
    for (const std::string& key : {kKey, std::string("12")}) {
        for (int32_t method = 1; method <= 6; ++method) {
            if (method == 4 && key.size() < 64) {
                continue;  // no fitting reaches MDH/SHS's 64 bytes; see the failure test
            }
            SCOPED_TRACE(std::to_string(method) + " key " + key);
            const Record plain;
            Record record;
            CipherManager cipher;
            ASSERT_EQ(cipher.Init(key, method, kCipherDefaultMode), 0);
            Register(cipher, record, false);
            ASSERT_EQ(cipher.Encrypt(false), 0) << cipher.FailureMessage();
            EXPECT_EQ(record.password, Expected(method, key, plain.password));
            EXPECT_EQ(record.confirm, Expected(method, key, plain.confirm));
        }
    }
}

TEST(CipherManager, TrailingSpacesOfTheKeyAreNotPartOfIt) {
    Record spaced;
    Record bare;
    for (auto [key, record] : {std::pair{std::string("12345678   "), &spaced},
                               std::pair{std::string("12345678"), &bare}}) {
        CipherManager cipher;
        ASSERT_EQ(cipher.Init(key, 6, kCipherDefaultMode), 0);
        cipher.SetForceValidKeySize(false);
        Register(cipher, *record, false);
        // Both lengths fall within SAFER-SK's 8–16 range, so a key that kept its spaces would give
        // different ciphertext. Equal records show the spaces were dropped.
        ASSERT_EQ(cipher.Encrypt(false), 0);
    }
    EXPECT_EQ(spaced, bare);
}

TEST(CipherManager, KeyOutOfRangeFailsWithoutForce) {
    struct Case {
        int32_t method;
        std::string key;
        std::string event;
    };
    // kKey's 64 characters are above DES's 8. An empty key is reported as size 0.
    const Case cases[] = {
        {3, kKey, "Key size 64 not in range 8-8"},
        {6, "abc", "Key size 3 not in range 8-16"},
        {1, "", "Key size 0 not in range 4-56"},
    };
    for (const Case& c : cases) {
        Record record;
        const Record before = record;
        CipherManager cipher;
        ASSERT_EQ(cipher.Init(c.key, c.method, kCipherDefaultMode), 0);
        // After Init, forcing is on by default. It is turned off here so out-of-range keys are
        // refused instead of fitted.
        EXPECT_TRUE(cipher.ForceValidKeySize());
        cipher.SetForceValidKeySize(false);
        Register(cipher, record, false);
        EXPECT_EQ(cipher.Encrypt(false), 3);
        EXPECT_EQ(cipher.LastErrorEvent(), c.event);
        EXPECT_EQ(cipher.LastError(), kKeySizeOutOfRange);
        // A refused key leaves both fields exactly as they were.
        EXPECT_EQ(record, before);
    }
}

// Forcing stays on here, but padding "12" with kPad still falls short of the 64 bytes method 4
// needs. The library's keying step then refuses it with cph::kBadKeySize.
TEST(CipherManager, KeyStillTooShortAfterThePadFailsAtKeying) {
    Record record;
    CipherManager cipher;
    ASSERT_EQ(cipher.Init("12", 4, kCipherDefaultMode), 0);
    Register(cipher, record, false);
    EXPECT_EQ(cipher.Encrypt(false), 3);
    EXPECT_EQ(cipher.LastErrorEvent(), "_CPH_GetCC");
    EXPECT_EQ(cipher.LastError(), cph::kBadKeySize);
}

// --- Flags, force and modes ---------------------------------------------------------------

TEST(CipherManager, FlagsDecideWhichFieldsAreProcessedUnlessForced) {
    const Record plain;
    Record record;
    CipherManager cipher;
    ASSERT_EQ(cipher.Init(kKey, 2, kCipherDefaultMode), 0);
    Register(cipher, record, false);

    // Register flagged both fields as plain, so an unforced Decrypt skips them.
    EXPECT_EQ(cipher.Decrypt(false), 0);  // flags already 0: untouched
    EXPECT_EQ(record, plain);
    ASSERT_EQ(cipher.Encrypt(false), 0);
    const Record enciphered = record;
    // Both flags are now set, so an unforced Encrypt skips both fields.
    EXPECT_EQ(cipher.Encrypt(false), 0);  // not enciphered twice
    EXPECT_EQ(record, enciphered);

    // As after reading a new record: only flags set to 1 make Decrypt(0) work.
    cipher.SetAllFlags(false);
    EXPECT_EQ(cipher.Decrypt(false), 0);
    EXPECT_EQ(record, enciphered);
    EXPECT_EQ(cipher.Decrypt(true), 0);  // force always deciphers
    EXPECT_EQ(record, plain);
    EXPECT_FALSE(cipher.Encrypted(0) || cipher.Encrypted(1));

    // One field flagged enciphered: only that one changes.
    record.confirm = enciphered.confirm;
    // A new manager is used so registration starts over: the password flagged plain and the
    // confirmation flagged enciphered. Decrypt(false) then deciphers only the confirmation, and
    // the password was already plain.
    CipherManager single;
    ASSERT_EQ(single.Init(kKey, 2, kCipherDefaultMode), 0);
    single.AddField(record.password, false);
    single.AddField(record.confirm, true);
    EXPECT_EQ(single.Decrypt(false), 0);
    EXPECT_EQ(record, plain);
}

TEST(CipherManager, NormalLeavesFieldsAndFlagsAsTheyAre) {
    Record record;
    const Record before = record;
    CipherManager cipher;
    ASSERT_EQ(cipher.Init(kKey, 1, kCipherDefaultMode), 0);
    // Method 0 set after Init wins. Even forced calls change no bytes and no flags, so field 0
    // stays flagged as enciphered.
    cipher.SetMethod(0);
    Register(cipher, record, true);
    EXPECT_EQ(cipher.Decrypt(true), 0);
    EXPECT_EQ(cipher.Encrypt(true), 0);
    EXPECT_EQ(record, before);
    EXPECT_TRUE(cipher.Encrypted(0));
}

TEST(CipherManager, RefusedModeFallsBackToTheAlgorithmsOwn) {
    CipherManager rc4;
    ASSERT_EQ(rc4.Init(kKey, 5, kCipherDefaultMode), 0);
    Record record;
    Register(rc4, record, false);
    EXPECT_EQ(rc4.Encrypt(false), 0);
    // Method 5 with the default mode ends in stream mode, as Mode() reads after Encrypt.
    EXPECT_EQ(rc4.Mode(), cph::kModeStream);

    CipherManager blowfish;
    ASSERT_EQ(blowfish.Init(kKey, 1, cph::kModeStream), 0);
    EXPECT_EQ(blowfish.Encrypt(false), 0);
    // Blowfish asked for stream mode gets CFB. Encrypt returns 0 here with no fields registered.
    EXPECT_EQ(blowfish.Mode(), cph::kModeCfb);
}

// --- Failures -----------------------------------------------------------------------------

TEST(CipherManager, EachFailingStepReturns3WithItsName) {
    struct Case {
        const char* step;
        int32_t method;
        const char* event;
    };
    const Case cases[] = {
        {"GetAlgo", 2, "_CPH_GetAlgo"},
        {"GetMode", 2, "_CPH_GetMode"},
        {"InitEC", 2, "_CPH_InitEC"},
        {"InitECEx", 1, "_CPH_InitECEx"},
        {"GetAlgoModeInfo", 2, "_CPH_GetAlgoModeInfo"},
        {"GetCC", 2, "_CPH_GetCC"},
        {"SetIV", 2, "_CPH_SetIV"},
        {"ReleaseEC", 2, "_CPH_ReleaseEC"},
    };
    // Each case fails one named library step with code 41. Encrypt must return 3, LastErrorEvent
    // must be "_CPH_" plus the step's name, and LastError must be the library's code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        testing::FailingCipherLibrary library(c.step, 0, 41);
        CipherManager cipher(library);
        Record record;
        ASSERT_EQ(cipher.Init(kKey, c.method, kCipherDefaultMode), 0);
        Register(cipher, record, false);
        EXPECT_EQ(cipher.Encrypt(false), 3);
        EXPECT_EQ(cipher.LastErrorEvent(), c.event);
        EXPECT_EQ(cipher.LastError(), 41);
    }
}

TEST(CipherManager, AFailingFieldMakesTheCallFailEvenWhenTheOtherSucceeds) {
    // Fields are processed last to first, so the first EncryptBuf call is the confirmation
    // field; it fails and the password field after it succeeds.
    const Record plain;
    testing::FailingCipherLibrary library("EncryptBuf", 1, 9);
    CipherManager cipher(library);
    Record record;
    ASSERT_EQ(cipher.Init(kKey, 3, kCipherDefaultMode), 0);
    Register(cipher, record, false);
    EXPECT_EQ(cipher.Encrypt(false), 3);
    EXPECT_EQ(cipher.LastErrorEvent(), "_CPH_EncryptBuf");
    EXPECT_EQ(cipher.LastError(), 9);
    // "_CPH_EncryptBuf" is 15 characters, so with the 25 spaces the name fills 40 characters
    // before the code in parentheses.
    EXPECT_EQ(cipher.FailureMessage(),
              "Encryption failed: _CPH_EncryptBuf" + std::string(25, ' ') + " (9).");
    // A failing call is not all or nothing: the failed field keeps its plain bytes and a cleared
    // flag, while the other stays enciphered and flagged.
    EXPECT_EQ(record.confirm, plain.confirm);
    EXPECT_FALSE(cipher.Encrypted(1));
    EXPECT_NE(record.password, plain.password);
    EXPECT_TRUE(cipher.Encrypted(0));

    // The next call picks up the field that was left and succeeds.
    EXPECT_EQ(cipher.Encrypt(false), 0);
    // A call that succeeds clears the event left by the failure before it.
    EXPECT_EQ(cipher.LastErrorEvent(), "");
    // The ciphertext equals the direct DES result, so the failed attempt left nothing behind in
    // the field.
    EXPECT_EQ(record.confirm, Expected(3, kKey, plain.confirm));
}

TEST(CipherManager, FailedInitSetsNothingAndStartsNothing) {
    // Starts are compared with the count taken before the test, not with zero, because other
    // managers may hold starts of their own.
    const int32_t before = cph::ActiveStarts();
    testing::FailingCipherLibrary library("InitLib", 0, 5);
    CipherManager cipher(library);
    // A failing library start returns 3 and resets the method and key. The start is not counted,
    // and its event keeps the "()" suffix.
    EXPECT_EQ(cipher.Init(kKey, 2, kCipherDefaultMode), 3);
    EXPECT_FALSE(cipher.Initialized());
    EXPECT_EQ(cipher.Method(), 0);
    EXPECT_EQ(cipher.EncryptionKey(), "");
    EXPECT_EQ(cipher.LastErrorEvent(), "_CPH_InitLib()");
    EXPECT_EQ(cph::ActiveStarts(), before);
}

// --- Life cycle ---------------------------------------------------------------------------

TEST(CipherManager, OneWindowsKillLeavesTheLibraryToTheOthers) {
    const int32_t before = cph::ActiveStarts();
    CipherManager first;
    CipherManager second;
    ASSERT_EQ(first.Init(kKey, 6, kCipherDefaultMode), 0);
    ASSERT_EQ(second.Init(kKey, 6, kCipherDefaultMode), 0);
    Record record;
    Register(second, record, false);

    // Killing one manager stops only its own start. The second still enciphers and deciphers,
    // leaving the record as built.
    first.Kill();
    EXPECT_FALSE(first.Initialized());
    // Kill records its own event with error 0, so LastErrorEvent reads "_CPH_KillLib()"
    // afterwards.
    EXPECT_EQ(first.LastErrorEvent(), "_CPH_KillLib()");
    EXPECT_EQ(first.LastError(), 0);
    first.Kill();  // a second Kill does nothing
    EXPECT_EQ(second.Encrypt(false), 0);
    EXPECT_EQ(second.Decrypt(false), 0);
    EXPECT_EQ(record, Record());

    second.Kill();
    // Kill also drops the registered fields. Init and AddField must come again before any further
    // Encrypt.
    EXPECT_EQ(second.FieldCount(), 0u);
    // With both managers killed, the count is back to where it started.
    EXPECT_EQ(cph::ActiveStarts(), before);
    {
        CipherManager scoped;
        ASSERT_EQ(scoped.Init(kKey, 6, kCipherDefaultMode), 0);
        ASSERT_EQ(scoped.Init(kKey, 6, kCipherDefaultMode), 0);  // re-init keeps one start
        EXPECT_EQ(cph::ActiveStarts(), before + 1);
    }
    EXPECT_EQ(cph::ActiveStarts(), before);  // destruction stops its start
}

TEST(CipherManager, KeyIsKeptToItsFieldWidth) {
    CipherManager cipher;
    // Init keeps only the first 255 characters of a 300-character key.
    ASSERT_EQ(cipher.Init(std::string(300, '7'), 5, kCipherDefaultMode), 0);
    EXPECT_EQ(cipher.EncryptionKey(), std::string(255, '7'));
    // SetKey replaces the key as given, with no trimming or fitting.
    cipher.SetKey("42");
    EXPECT_EQ(cipher.EncryptionKey(), "42");
}

}  // namespace
}  // namespace ql
