/*
 * Checks the password cipher round trip, how it reports library failures, and the batch
 * re-encipherment used when the encryption type changes. Each case builds space-padded plain
 * fields with Plain, enciphers them under one key and compares both fields after the step under
 * test. Failures are injected through a FailingCipherLibrary passed as an extra last argument.
 * Stored prepares enciphered records for the conversion tests, whose result carries a level (0 on
 * success, 3 on the failures shown), a message, the converted records and the index of the failing
 * record.
 */
#include "core/cipher/password_cipher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cipher/failing_cipher_library.h"
#include "platform/cipherlib/cipher_lib.h"

namespace ql {
namespace {

const std::string kKey = "1374393583116334817351393613714835131369743815133716394853163731";

// Both fields get the same text, "secret-" followed by the seed, then spaces to the full field
// width, so a record can be matched to its seed.
PasswordFields Plain(char seed) {
    PasswordFields fields;
    fields.password.fill(' ');
    fields.confirmPassword.fill(' ');
    const std::string text = std::string("secret-") + seed;
    std::copy(text.begin(), text.end(), fields.password.begin());
    std::copy(text.begin(), text.end(), fields.confirmPassword.begin());
    return fields;
}

TEST(PasswordCipher, EncryptThenDecryptRestoresBothFields) {
    for (int32_t encType = 0; encType <= 6; ++encType) {
        SCOPED_TRACE(encType);
        const PasswordFields plain = Plain('a');
        PasswordFields fields = plain;
        EXPECT_TRUE(
            EncryptPassword(kKey, encType, fields.password, fields.confirmPassword).Succeeded());
        // Enciphering under type 0 leaves the fields unchanged; under types 1 to 6 it must change
        // them.
        EXPECT_EQ(fields == plain, encType == 0);
        EXPECT_TRUE(
            DecryptPassword(kKey, encType, fields.password, fields.confirmPassword).Succeeded());
        EXPECT_EQ(fields, plain);
    }
}

// Each password starts and stops the library; with nothing else holding a start that is the
// library's last stop every time. The strengthened Blowfish schedule is still worked out once
// for the key, not for every password.
TEST(PasswordCipher, PasswordsOfOneKeyShareOneStrengthenedScheduleWithNoStartHeld) {
    ASSERT_EQ(cph::ActiveStarts(), 0);
    constexpr int32_t kBlowfish = 1;
    const PasswordFields plain = Plain('c');
    PasswordFields stored = plain;
    ASSERT_TRUE(
        EncryptPassword(kKey, kBlowfish, stored.password, stored.confirmPassword).Succeeded());
    // This is counted after the first encipherment, so only schedules worked out by the twenty
    // decipherments below would raise it.
    const int64_t before = cph::StrengthenedSchedulesWorkedOut();
    for (int i = 0; i < 20; ++i) {
        PasswordFields fields = stored;
        ASSERT_TRUE(
            DecryptPassword(kKey, kBlowfish, fields.password, fields.confirmPassword).Succeeded());
        EXPECT_EQ(fields, plain);
        ASSERT_EQ(cph::ActiveStarts(), 0);
    }
    EXPECT_EQ(cph::StrengthenedSchedulesWorkedOut(), before);
}

TEST(PasswordCipher, FailureIsReportedAndLeavesTheBufferAsItWas) {
    struct Case {
        const char* step;
        int call;
        std::string message;
    };
    const Case cases[] = {
        // The second field fails after the first was changed: both must be put back.
        {"EncryptBuf", 2, "Encryption failed: _CPH_EncryptBuf" + std::string(25, ' ') + " (7)."},
        {"InitLib", 1, "Encryption failed: _CPH_InitLib()" + std::string(26, ' ') + " (7)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        testing::FailingCipherLibrary library(c.step, c.call, 7);
        const PasswordFields plain = Plain('b');
        PasswordFields fields = plain;
        const CipherOutcome outcome =
            EncryptPassword(kKey, 3, fields.password, fields.confirmPassword, library);
        EXPECT_EQ(outcome.level, 3);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(fields, plain);
    }
    // Deciphering under type 6 fails on its first DecryptBuf call, and the enciphered fields must
    // be left untouched.
    testing::FailingCipherLibrary library("DecryptBuf", 1, 7);
    PasswordFields fields = Plain('c');
    ASSERT_TRUE(EncryptPassword(kKey, 6, fields.password, fields.confirmPassword).Succeeded());
    const PasswordFields enciphered = fields;
    EXPECT_FALSE(
        DecryptPassword(kKey, 6, fields.password, fields.confirmPassword, library).Succeeded());
    EXPECT_EQ(fields, enciphered);
}

std::vector<PasswordFields> Stored(int32_t encType, int count) {
    std::vector<PasswordFields> records;
    for (int i = 0; i < count; ++i) {
        PasswordFields fields = Plain(static_cast<char>('a' + i));
        EXPECT_TRUE(
            EncryptPassword(kKey, encType, fields.password, fields.confirmPassword).Succeeded());
        records.push_back(fields);
    }
    return records;
}

TEST(ConvertPasswordFields, EveryRecordIsReadableUnderTheNewMethod) {
    // The pairs cover converting into type 0 and out of it, as well as 6 to 2.
    const std::pair<int32_t, int32_t> changes[] = {{1, 5}, {0, 3}, {4, 0}, {6, 2}};
    for (auto [from, to] : changes) {
        SCOPED_TRACE(std::to_string(from) + "->" + std::to_string(to));
        const std::vector<PasswordFields> records = Stored(from, 4);
        const FieldConversion conversion = ConvertPasswordFields(kKey, from, to, records);
        ASSERT_EQ(conversion.level, 0) << conversion.message;
        ASSERT_EQ(conversion.records.size(), records.size());
        for (int i = 0; i < 4; ++i) {
            PasswordFields fields = conversion.records[i];
            ASSERT_TRUE(
                DecryptPassword(kKey, to, fields.password, fields.confirmPassword).Succeeded());
            EXPECT_EQ(fields, Plain(static_cast<char>('a' + i)));
        }
    }
    // An empty list of records converts to an empty list rather than a failure.
    EXPECT_EQ(ConvertPasswordFields(kKey, 1, 5, {}).records.size(), 0u);
}

TEST(ConvertPasswordFields, AFailureHalfWayGivesNothingToStore) {
    // Each record costs two decipher calls; the fifth is the third record's first field.
    testing::FailingCipherLibrary library("DecryptBuf", 5, 9);
    const std::vector<PasswordFields> records = Stored(1, 4);
    const FieldConversion conversion = ConvertPasswordFields(kKey, 1, 5, records, library);
    EXPECT_EQ(conversion.level, 3);
    // failedRecord counts from 0: call 5 falls on the third record, index 2, and none of the
    // records is returned.
    EXPECT_EQ(conversion.failedRecord, 2u);
    EXPECT_TRUE(conversion.records.empty());
    EXPECT_EQ(conversion.message,
              "Encryption failed: _CPH_DecryptBuf" + std::string(25, ' ') + " (9).");

    // A failure to start the library is reported at the same level.
    testing::FailingCipherLibrary noStart("InitLib", 1, 4);
    EXPECT_EQ(ConvertPasswordFields(kKey, 1, 5, records, noStart).level, 3);
}

TEST(ConvertPasswordFields, CompletionMessageNamesBothMethods) {
    EXPECT_EQ(ConversionCompleteMessage(12, 1, 5),
              "12 records converted from the old encryption type (Blowfish) to the new "
              "encryption type (RC4).");
    EXPECT_EQ(ConversionCompleteMessage(0, 0, 4),
              "0 records converted from the old encryption type (Normal) to the new encryption "
              "type (MDH/SHS).");
    EXPECT_EQ(CipherMethodName(2), "Triple DES");
    EXPECT_EQ(CipherMethodName(6), "Safer");
    // Type 7 has no name, so the name comes back empty.
    EXPECT_EQ(CipherMethodName(7), "");
}

}  // namespace
}  // namespace ql
