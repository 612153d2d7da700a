#include "core/cipher/convert_encryption_type.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>

#include "core/cipher/failing_cipher_library.h"
#include "core/dictionary/dictionary_fixture.h"
#include "support/cipher_change.h"
#include "support/full_disk.h"

namespace ql::testing {
namespace {

// Two users' password records on a real encrypted QL_DATA.TPS, enciphered under EncType.
class ConvertEncryptionTypeTest : public DictionaryFixture {
  protected:
    void SetUp() override {
        DictionaryFixture::SetUp();
        ASSERT_FALSE(Passwords().Open(true));
        ASSERT_FALSE(Access(DataFileId::Configuration).Open(true));
        ASSERT_FALSE(Access(DataFileId::Users).Open(true));
        store_ = std::make_unique<SettingsStore>(Access(DataFileId::Configuration));
    }
    void TearDown() override {
        store_.reset();
        DictionaryFixture::TearDown();
    }

    FileManager& Passwords() { return Access(DataFileId::Passwords); }

    // Stores `perUser` records for each of two users under the algorithm encType, and
    // EncType itself; remembers every record's plain fields by its ID.
    void Fill(int32_t encType, int perUser) {
        ASSERT_TRUE(Passwords().file().Begin());
        for (const char* user : {"alice", "bob"}) {
            Record account = Access(DataFileId::Users).NewRecord();
            account.SetText("U_:Name", user);
            account.SetText("U_:Password", "Not Required");
            ASSERT_EQ(Access(DataFileId::Users).StorePrimedRecord(account),
                      CompletionLevel::Benign);
            for (int i = 0; i < perUser; ++i) {
                PasswordFields fields;
                fields.password.fill(' ');
                // Every byte value turns up across the records, spaces at the end included.
                for (size_t b = 0; b < 40; ++b) {
                    fields.password[b] = static_cast<uint8_t>((i * 40 + b * 7 + user[0]) % 256);
                }
                fields.confirmPassword = fields.password;
                PasswordFields stored = fields;
                ASSERT_TRUE(EncryptPassword(kTestCipherKey, encType, stored.password,
                                            stored.confirmPassword)
                                .Succeeded());
                Record record = Passwords().NewRecord();
                record.SetText("P_:User", user);
                record.SetText("P_:Service", "service " + std::to_string(i));
                record.SetText("P_:Name", std::string(user) + "@example.org");
                record.SetText("P_:Password", Bytes(stored.password));
                record.SetText("P_:ConfirmPassword", Bytes(stored.confirmPassword));
                ASSERT_EQ(Passwords().StorePrimedRecord(record), CompletionLevel::Benign);
                plain_[record.Number("P_:ID")] = fields;
            }
        }
        store_->PutConfigNumber(encType, "EncType");
        ASSERT_TRUE(Passwords().file().Commit());
    }

    static std::string_view Bytes(const std::array<uint8_t, kCipherFieldSize>& field) {
        return {reinterpret_cast<const char*>(field.data()), field.size()};
    }

    int32_t StoredEncType() { return static_cast<int32_t>(store_->GetConfigNumber("EncType")); }

    // The number of records whose two fields decipher under encType to what was stored.
    int Readable(int32_t encType) {
        View view(Passwords().file());
        std::vector<Record> rows;
        EXPECT_TRUE(view.First(100000, rows));
        int readable = 0;
        for (const Record& row : rows) {
            PasswordFields fields;
            const std::string password = row.Text("P_:Password");
            const std::string confirm = row.Text("P_:ConfirmPassword");
            std::copy(password.begin(), password.end(), fields.password.begin());
            std::copy(confirm.begin(), confirm.end(), fields.confirmPassword.begin());
            if (DecryptPassword(kTestCipherKey, encType, fields.password, fields.confirmPassword)
                    .Succeeded() &&
                fields == plain_.at(row.Number("P_:ID"))) {
                ++readable;
            }
        }
        return readable;
    }

    // Runs the conversion behind its progress window. `afterFirstTick` runs once the first
    // batch is done.
    ConversionResult Convert(int32_t from, int32_t to, CipherLibrary& library,
                             const std::function<void(RecordProcessor&)>& afterFirstTick = {}) {
        QWidget owner;
        owner.show();
        std::optional<ConversionResult> result;
        ConvertEncryptionType(from, to, &owner,
                              {.passwords = Passwords(),
                               .settings = *store_,
                               .cipherKey = kTestCipherKey,
                               .errors = errors_,
                               .library = library,
                               .batchSize = kBatch},
                              [&](const ConversionResult& r) { result = r; });
        if (auto* processor = owner.findChild<RecordProcessor*>()) {
            processor_ = {processor->windowTitle(),
                          processor->findChild<QLabel*>("progressText")->text(),
                          processor->findChild<QLabel*>("progressPrompt")->text()};
            if (afterFirstTick) {
                QApplication::processEvents();
                afterFirstTick(*processor);
            }
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
        EXPECT_EQ(Passwords().file().database()->TransactionDepth(), 0);
        return result.value_or(ConversionResult{});
    }

    // Title, percentage text and prompt of the progress window when it opened.
    std::array<QString, 3> processor_;
    static constexpr int kBatch = 4;
    std::unique_ptr<SettingsStore> store_;
    std::map<int64_t, PasswordFields> plain_;
};

TEST_F(ConvertEncryptionTypeTest, CompletedConversionsReencipherEveryRecordAndStoreEncType) {
    Fill(1, 5);
    // Each step starts from the last one's file: out of and into "Normal" included.
    const std::pair<int32_t, int32_t> steps[] = {{1, 5}, {5, 0}, {0, 3}};
    for (const auto& [from, to] : steps) {
        SCOPED_TRACE(::testing::Message() << from << " -> " << to);
        messages_ = {};
        const ConversionResult result = Convert(from, to, SystemCipherLibrary());
        EXPECT_EQ(result.outcome, RecordProcessor::Outcome::Completed);
        EXPECT_EQ(result.converted, 10);
        EXPECT_EQ(result.encType, to);
        EXPECT_EQ(StoredEncType(), to);
        EXPECT_EQ(Readable(to), 10);
        EXPECT_EQ(Readable(from), 0);
        ASSERT_EQ(messages_.Shown().size(), 1u);
        EXPECT_EQ(messages_.Shown()[0].request.title, "Conversion Complete");
        EXPECT_EQ(messages_.Shown()[0].request.text,
                  QString::fromStdString(ConversionCompleteMessage(10, from, to)));
    }
    EXPECT_EQ(messages_.Shown()[0].request.text,
              "10 records converted from the old encryption type (Normal) to the new "
              "encryption type (DES).");
    EXPECT_EQ(processor_[0], "Processing Records");
    EXPECT_EQ(processor_[1], "0% Completed");
    EXPECT_EQ(processor_[2], "Updating Encryption Method");
    // The setting is committed: another connection sees it.
    RawDatabase raw(Folder() / "QL_DATA.TPS", kTestCipherKey);
    EXPECT_EQ(raw.Text("SELECT DATAVALUE FROM Settings WHERE DATATYPE = 'EncType'"), "3");
    EXPECT_TRUE(Passwords().IsOpen());
}

// A conversion rewrites the two password fields of every record and no other column (nor
// the keys on them): a trigger counts every write that names another column.
TEST_F(ConvertEncryptionTypeTest, AConversionWritesNothingButTheTwoPasswordFields) {
    Fill(1, 3);
    std::string others;
    const TableSchema& schema = PasswordsSchema();
    for (size_t i = 0; i < schema.fields.size(); ++i) {
        const std::string column = schema.ColumnName(i);
        if (schema.fields[i].type != FieldType::Blob && column != "PASSWORD" &&
            column != "CONFIRMPASSWORD") {
            others += (others.empty() ? "" : ", ") + column;
        }
    }
    {
        RawDatabase raw(Folder() / "QL_DATA.TPS", kTestCipherKey);
        ASSERT_EQ(raw.Run("CREATE TABLE written(n INTEGER); CREATE TRIGGER count_written AFTER "
                          "UPDATE OF " +
                          others + " ON Pwd BEGIN INSERT INTO written VALUES(1); END"),
                  SQLITE_OK);
    }
    EXPECT_EQ(Convert(1, 2, SystemCipherLibrary()).converted, 6);
    EXPECT_EQ(Readable(2), 6);
    RawDatabase raw(Folder() / "QL_DATA.TPS", kTestCipherKey);
    EXPECT_EQ(raw.Text("SELECT count(*) FROM written"), "0");
}

// A form that read a record before the change enciphers its passwords with the old
// cipher; its write must be refused, or that record's password is lost.
TEST_F(ConvertEncryptionTypeTest, ARecordReadBeforeAChangeCannotBeWrittenAfterIt) {
    Fill(1, 3);
    Record before = Passwords().NewRecord();
    before.SetText("P_:User", "alice");
    before.SetText("P_:Service", "service 1");
    before.SetText("P_:Name", "alice@example.org");
    ASSERT_EQ(Passwords().FetchSilently("P_:KEYSERVICE", before), CompletionLevel::Benign);

    ASSERT_EQ(Convert(1, 5, SystemCipherLibrary()).outcome, RecordProcessor::Outcome::Completed);
    messages_ = {};

    before.SetText("P_:Notes", "changed in a form opened before the change");
    EXPECT_EQ(Passwords().UpdateRecord(before), CompletionLevel::Notify);
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].request.title, "Record Changed");
    EXPECT_TRUE(messages_.Shown()[0].request.text.startsWith(
        "This record was changed by another program."));
    EXPECT_EQ(Readable(5), 6);
}

TEST_F(ConvertEncryptionTypeTest, AnEmptyFileConvertsNothingAndTakesTheNewType) {
    store_->PutConfigNumber(1, "EncType");
    const ConversionResult result = Convert(1, 5, SystemCipherLibrary());
    EXPECT_EQ(result.outcome, RecordProcessor::Outcome::Completed);
    EXPECT_EQ(StoredEncType(), 5);
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_TRUE(messages_.Shown()[0].request.text.startsWith("0 records converted"));
}

// Cancel after the first batch, a write failure and a cipher failure in the second batch:
// whatever had been converted is undone, and every record reads under the stored EncType.
TEST_F(ConvertEncryptionTypeTest, AnInterruptedConversionLeavesEveryRecordUnderTheOldType) {
    Fill(1, 5);
    sqlite3* db = Passwords().file().database()->handle();
    struct Case {
        const char* name;
        RecordProcessor::Outcome outcome;
        QString failureTitle;  // empty: no failure message
        QString failureText;   // contained in it
        QString title;         // of the box that tells the count
        QString ending;        // its last line
    };
    const QString didNotFinish =
        "The conversion did not finish: the records stay under the "
        "old encryption type (Blowfish).";
    const Case cases[] = {
        {"cancel",
         RecordProcessor::Outcome::Cancelled,
         {},
         {},
         "Conversion Cancelled",
         "The conversion was cancelled: the records stay under the old encryption type "
         "(Blowfish)."},
        {"write", RecordProcessor::Outcome::Failed, "Record was not updated",
         "disk refused) was experienced when making changes to the Passwords [Passwords] file.",
         "Conversion Failed", didNotFinish},
        {"cipher", RecordProcessor::Outcome::Failed, "Processing Records",
         "Encryption failed: _CPH_EncryptBuf", "Conversion Failed", didNotFinish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_ = {};
        const std::string name = c.name;
        // The sixth record's encipherment is EncryptBuf call 11 (two per record).
        FailingCipherLibrary library("EncryptBuf", name == "cipher" ? 11 : -1);
        if (name == "write") {
            ASSERT_EQ(
                sqlite3_exec(db,
                             "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON Pwd WHEN OLD.ID = 6 "
                             "BEGIN SELECT RAISE(ABORT, 'disk refused'); END",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
        }
        int convertedMidway = -1;
        const ConversionResult result = Convert(1, 5, library, [&](RecordProcessor& processor) {
            EXPECT_EQ(processor.Processed(), kBatch);
            EXPECT_EQ(processor.findChild<QLabel*>("progressText")->text(), "40% Completed");
            // The first batch really was written inside the transaction.
            convertedMidway = Readable(5);
            if (name == "cancel") {
                QTest::mouseClick(processor.findChild<QPushButton*>("cancelButton"),
                                  Qt::LeftButton);
            }
        });
        sqlite3_exec(db, "DROP TRIGGER IF EXISTS refuse", nullptr, nullptr, nullptr);
        EXPECT_EQ(convertedMidway, kBatch);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.converted, 0);
        EXPECT_EQ(result.encType, 1);
        EXPECT_EQ(StoredEncType(), 1);
        EXPECT_EQ(Readable(1), 10);

        std::vector<QString> expected;
        if (!c.failureTitle.isEmpty()) {
            expected.push_back(c.failureTitle);
        }
        expected.push_back(c.title);
        EXPECT_EQ(Titles(), expected);
        if (!c.failureTitle.isEmpty()) {
            EXPECT_TRUE(messages_.Shown()[0].request.text.contains(c.failureText))
                << messages_.Shown()[0].request.text.toStdString();
        }
        EXPECT_EQ(messages_.Shown().back().request.text,
                  "0 records converted from the old encryption type (Blowfish) to the new "
                  "encryption type (RC4).|" +
                      c.ending);
    }
}

// The disk fills up while the records are being converted: the user is told that the disk is
// full, of the file he knows, and that the conversion did not finish; nothing changed.
TEST_F(ConvertEncryptionTypeTest, AFullDiskIsToldAsAFullDiskOfThePasswordsFile) {
    for (DataFileId id : {DataFileId::Passwords, DataFileId::Configuration, DataFileId::Users}) {
        Access(id).Close();
    }
    FullDisk disk;
    for (DataFileId id : {DataFileId::Passwords, DataFileId::Configuration, DataFileId::Users}) {
        ASSERT_FALSE(Access(id).Open(true));
    }
    // Enough records that later ones lie on pages the first batch did not change.
    Fill(1, 40);
    const ConversionResult result =
        Convert(1, 5, SystemCipherLibrary(), [&](RecordProcessor&) { disk.Fill(); });
    disk.Free();
    EXPECT_EQ(result.outcome, RecordProcessor::Outcome::Failed);
    EXPECT_EQ(result.encType, 1);
    EXPECT_EQ(StoredEncType(), 1);
    EXPECT_EQ(Readable(1), 80);
    ASSERT_EQ(Titles(), (std::vector<QString>{"Record was not updated", "Conversion Failed"}));
    EXPECT_EQ(messages_.Shown()[0].request.text.toStdString(),
              "An error (File system error: database or disk is full) was experienced when "
              "making changes to the Passwords [Passwords] file.");
    EXPECT_TRUE(messages_.Shown()[1].request.text.endsWith(
        "The conversion did not finish: the records stay under the old encryption type "
        "(Blowfish)."));
    for (DataFileId id : {DataFileId::Passwords, DataFileId::Configuration, DataFileId::Users}) {
        Access(id).Close();
    }
}

// A conversion asked for from a cipher the records are no longer under (another program
// changed it after this one read it) converts nothing: deciphering with the wrong algorithm
// would destroy every password. The caller learns the cipher in use.
TEST_F(ConvertEncryptionTypeTest, AConversionFromACipherTheRecordsAreNoLongerUnderIsRefused) {
    Fill(1, 5);
    ChangeCipherElsewhere(dictionary_, kTestCipherKey, 1, 2);
    const ConversionResult result = Convert(1, 5, SystemCipherLibrary());
    EXPECT_EQ(result.outcome, RecordProcessor::Outcome::Failed);
    EXPECT_EQ(result.converted, 0);
    EXPECT_EQ(result.encType, 2);
    EXPECT_EQ(StoredEncType(), 2);
    EXPECT_EQ(Readable(2), 10);
    ASSERT_EQ(Titles(), (std::vector<QString>{"Processing Records", "Conversion Failed"}));
    EXPECT_EQ(messages_.Shown()[0].request.text.toStdString(),
              "The encryption type was changed to Triple DES by another program while this "
              "window was open, so nothing was converted.|Choose the encryption type again.");
    EXPECT_EQ(messages_.Shown()[1].request.text.toStdString(),
              "0 records converted from the old encryption type (Blowfish) to the new "
              "encryption type (RC4).|The conversion did not finish: the records stay under the "
              "old encryption type (Triple DES).");
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A process that dies half-way through a conversion, after its changes have reached the
// file itself, leaves every record under the old type once the file is opened again.
TEST_F(ConvertEncryptionTypeTest, ACrashHalfWayLeavesEveryRecordUnderTheOldType) {
    Fill(1, 200);
    // The child must open the file afresh: a connection must not cross a fork.
    Passwords().Close();
    Access(DataFileId::Configuration).Close();
    Access(DataFileId::Users).Close();
    const std::filesystem::path file = Folder() / "QL_DATA.TPS";
    const std::string before = FileBytes(file);

    EXPECT_EXIT(
        {
            Passwords().Open(false);
            Access(DataFileId::Configuration).Open(false);
            // A small page cache makes the changes spill into the file before the end.
            sqlite3_exec(Passwords().file().database()->handle(), "PRAGMA cache_size = 10", nullptr,
                         nullptr, nullptr);
            EncryptionConversion conversion(Passwords(), *store_, kTestCipherKey, 1, 5,
                                            SystemCipherLibrary(), 50);
            int converted = 0;
            if (conversion.Begin()) {
                while (converted < 250 && conversion.Next() == RecordProcessor::Step::Continue) {
                    ++converted;
                }
            }
            std::_Exit(converted == 250 ? 9 : 1);
        },
        ::testing::ExitedWithCode(9), "");

    EXPECT_NE(FileBytes(file), before) << "the crash left the file as it was";
    ASSERT_FALSE(Passwords().Open(false));
    ASSERT_FALSE(Access(DataFileId::Configuration).Open(false));
    EXPECT_EQ(StoredEncType(), 1);
    EXPECT_EQ(Readable(1), 400);
}

}  // namespace
}  // namespace ql::testing
