#include "core/dictionary/damaged_file.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "core/dictionary/dictionary_fixture.h"
#include "core/dictionary/open_data_file.h"
#include "platform/storage/view.h"
#include "support/stored_user.h"

namespace ql::testing {
namespace {

constexpr int kRecords = 400;

// A Passwords file of one user's records, enough that each key spans several pages, and a
// send-script file; the program's damage watch is on.
class DamagedFileTest : public DictionaryFixture {
  protected:
    void SetUp() override {
        DictionaryFixture::SetUp();
        StoreUser(Access(DataFileId::Users), "alice");
        FileManager& passwords = Passwords();
        ASSERT_EQ(passwords.EnsureFileOpen(), CompletionLevel::Benign);
        ASSERT_TRUE(passwords.file().Begin());
        Record record = passwords.NewRecord();
        for (int i = 0; i < kRecords; ++i) {
            passwords.ClearAndPrime(record);
            record.SetText("P_:User", "alice");
            record.SetText("P_:Service", "Service " + std::to_string(i));
            record.SetText("P_:Name", "name " + std::to_string(i));
            ASSERT_EQ(passwords.StorePrimedRecordSilently(record), CompletionLevel::Benign);
        }
        ASSERT_TRUE(passwords.file().Commit());
        passwords.Close();
        // Records are stored only for a user who exists; the Users file is closed too, so that
        // no connection keeps the file's pages cached past the damage a test does.
        Access(DataFileId::Users).Close();
        watch_ = std::make_unique<DamageWatch>(dictionary_);
    }
    void TearDown() override {
        watch_.reset();
        DictionaryFixture::TearDown();
    }

    FileManager& Passwords() { return Access(DataFileId::Passwords); }
    FileManager& Scripts() { return Access(DataFileId::ScriptPaste); }
    std::filesystem::path DataFile() const { return Folder() / "QL_DATA.TPS"; }
    QString PasswordsName() const { return QString::fromStdString(DataFile().string()) + "!Pwd"; }

    // Reads a page of the user's records in the order of the Service key, as a list does;
    // false when the read failed.
    bool ReadInServiceOrder(size_t count = 20) {
        View view(Passwords().file());
        std::vector<Record> rows;
        if (!view.SetOrderKey("P_:KEYSERVICE") ||
            !view.SetRange("P_:KEYSERVICE", {FieldValue(std::string("alice"))}) ||
            !view.Last(count, rows)) {
            return false;
        }
        EXPECT_EQ(rows.size(), count);
        return !rows.empty() && rows.back().Clipped("P_:Service") == "Service 99";
    }

    void OpenPasswords() {
        ASSERT_EQ(OpenDataFile(Passwords(), true, false), FileOpenResult::Opened);
        EXPECT_TRUE(messages_.Shown().empty()) << "opening reads no record nor key";
    }

    // Three send scripts, then a fourth stored while the key was away, so the key misses a
    // record, as keys do that were not written out when the program died.
    void ScriptKeyMissingARecord() {
        Record record = Scripts().NewRecord();
        ASSERT_FALSE(Scripts().Open(true));
        for (const char* text : {"one", "two", "three"}) {
            record.SetText("SP_:Paste", text);
            ASSERT_EQ(Scripts().StorePrimedRecord(record), CompletionLevel::Benign);
        }
        Scripts().Close();
        InsertBehindKey(Folder() / "QLOCK_S.TPS", "", "ScriptPaste_KEYPASTE",
                        "INSERT INTO ScriptPaste(PASTE) VALUES('four')");
    }

    void ExpectHalt(const QString& text) {
        ASSERT_FALSE(messages_.Shown().empty());
        EXPECT_EQ(messages_.Shown().back().request.text, text);
        EXPECT_TRUE(messages_.Ended());
    }

    std::unique_ptr<DamageWatch> watch_;
};

TEST_F(DamagedFileTest, ADamagedKeyPageMetByAReadIsOfferedForRebuildingAndTheReadGoesOn) {
    DamagePage(DataFile(), RootPage(DataFile(), kTestCipherKey, "Pwd_KEYSERVICE"));
    OpenPasswords();
    messages_.Answer(MessageButton::Yes);

    EXPECT_TRUE(ReadInServiceOrder()) << "the read was made again";
    ASSERT_EQ(messages_.Shown().size(), 1u);
    const MessageRequest& offer = messages_.Shown()[0].request;
    EXPECT_EQ(offer.title, "Invalid Key");
    EXPECT_EQ(offer.text,
              PasswordsName() + " key file is invalid.  Do you want to rebuild the key?");
    EXPECT_EQ(offer.buttons, MessageButtons::YesNo);
    EXPECT_FALSE(messages_.Ended());
    EXPECT_TRUE(Passwords().file().CheckKeys()) << Passwords().LastError().message;
    EXPECT_TRUE(ReadInServiceOrder(kRecords));
    EXPECT_EQ(RawDatabase(DataFile(), kTestCipherKey).Text("PRAGMA integrity_check"), "ok");
}

TEST_F(DamagedFileTest, NoToTheRebuildEndsTheProgram) {
    DamagePage(DataFile(), RootPage(DataFile(), kTestCipherKey, "Pwd_KEYSERVICE"));
    OpenPasswords();
    messages_.Answer(MessageButton::No);
    EXPECT_FALSE(ReadInServiceOrder());
    EXPECT_EQ(messages_.Shown()[0].request.title, "Invalid Key");
    ExpectHalt("Invalid Key!");
}

// Damaged records are the data's own: told once with what the check found, never offered a
// rebuild that cannot mend them, and the program goes on with what can still be read.
TEST_F(DamagedFileTest, DamagedRecordsMetByReadsAreToldOnce) {
    DamagePage(DataFile(), RootPage(DataFile(), kTestCipherKey, "Pwd"));
    OpenPasswords();
    EXPECT_FALSE(ReadInServiceOrder());
    EXPECT_FALSE(ReadInServiceOrder());
    ASSERT_EQ(messages_.Shown().size(), 1u);
    const MessageRequest& told = messages_.Shown()[0].request;
    EXPECT_EQ(told.title, "Record Retrieval Error");
    EXPECT_TRUE(
        told.text.contains("the records of Passwords are damaged; rebuilding the keys "
                           "cannot mend them"))
        << told.text.toStdString();
    EXPECT_TRUE(told.text.contains(PasswordsName()));
    EXPECT_FALSE(messages_.Ended());
}

TEST_F(DamagedFileTest, DamageMetInsideATransactionIsLookedIntoOnceItHasEnded) {
    DamagePage(DataFile(), RootPage(DataFile(), kTestCipherKey, "Pwd_KEYSERVICE"));
    OpenPasswords();
    messages_.Answer(MessageButton::Yes);
    ASSERT_TRUE(Passwords().file().Begin());
    EXPECT_FALSE(ReadInServiceOrder());
    EXPECT_TRUE(messages_.Shown().empty()) << "nothing is rebuilt under an open transaction";
    ASSERT_TRUE(Passwords().file().Rollback());
    QElapsedTimer waited;
    waited.start();
    while (messages_.Shown().empty() && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].request.title, "Invalid Key");
    EXPECT_TRUE(ReadInServiceOrder());
}

// The full check tells sound files, keys that miss a record and damaged records apart.
TEST_F(DamagedFileTest, TheFullCheckTellsWhatKindOfDamageAFileHas) {
    ScriptKeyMissingARecord();
    std::vector<FileCheck> checks = CheckDataFiles({&Passwords(), &Scripts()});
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].result, CheckResult::Sound);
    EXPECT_EQ(checks[1].result, CheckResult::KeysDamaged);
    EXPECT_EQ(checks[1].error.code, StorageErrorCode::KeyDamaged);

    DamagePage(DataFile(), RootPage(DataFile(), kTestCipherKey, "Pwd"));
    checks = CheckDataFiles({&Passwords()});
    EXPECT_EQ(checks[0].result, CheckResult::RecordsDamaged);
    EXPECT_TRUE(messages_.Shown().empty()) << "the check itself tells nothing";
}

TEST_F(DamagedFileTest, YesToTheOfferRebuildsKeysThatMissARecord) {
    ScriptKeyMissingARecord();
    ASSERT_EQ(OpenDataFile(Scripts(), true, false), FileOpenResult::Opened);
    const FileCheck check = CheckDataFiles({&Scripts()}).front();
    ASSERT_EQ(check.result, CheckResult::KeysDamaged);
    messages_.Answer(MessageButton::Yes);
    EXPECT_TRUE(OfferKeyRebuild(Scripts(), check.error));
    ASSERT_EQ(messages_.Shown().size(), 1u);
    const MessageRequest& box = messages_.Shown()[0].request;
    EXPECT_EQ(box.title, "Invalid Key");
    EXPECT_EQ(box.text, QString::fromStdString((Folder() / "QLOCK_S.TPS").string()) +
                            " key file is invalid.  Do you want to rebuild the key?");
    EXPECT_EQ(box.icon, MessageIcon::Question);
    EXPECT_EQ(box.defaultButton, MessageButton::Yes);
    EXPECT_FALSE(messages_.Ended());
    EXPECT_TRUE(Scripts().file().CheckKeys());
    Record record = Scripts().NewRecord();
    record.SetText("SP_:Paste", "four");
    EXPECT_EQ(Scripts().FetchSilently("SP_:KEYPASTE", record), CompletionLevel::Benign);
}

TEST_F(DamagedFileTest, ARebuildThatFailsIsToldAndEndsTheProgram) {
    // Damaged records under the damaged key: the records cannot be read to rebuild it.
    DamagePage(DataFile(), RootPage(DataFile(), kTestCipherKey, "Pwd"));
    OpenPasswords();
    messages_.Answer(MessageButton::Yes);
    EXPECT_FALSE(OfferKeyRebuild(Passwords(), MakeStorageError(StorageErrorCode::KeyDamaged)));
    // The offer, then one box that tells the failure and that the program ends.
    ASSERT_EQ(messages_.Shown().size(), 2u);
    EXPECT_EQ(messages_.Shown()[1].request.title, "Key Rebuild Error");
    EXPECT_TRUE(
        messages_.Shown()[1].request.text.contains(") repairing key for " + PasswordsName()));
    EXPECT_TRUE(messages_.Ended());
}

// A synchronisation or sealed file comes from outside: its damage is the receiving window's
// to refuse, never a rebuild of the program's to offer.
TEST_F(DamagedFileTest, FilesFromOutsideAreNotWatched) {
    FileManager& sync = Access(DataFileId::SyncFile);
    ASSERT_FALSE(sync.Open(true));
    ASSERT_TRUE(sync.file().Begin());
    Record record = sync.NewRecord();
    for (int i = 0; i < kRecords; ++i) {
        sync.ClearAndPrime(record);
        record.SetText("SF_:User", "alice");
        record.SetText("SF_:Service", "Service " + std::to_string(i));
        ASSERT_EQ(sync.StorePrimedRecordSilently(record), CompletionLevel::Benign);
    }
    ASSERT_TRUE(sync.file().Commit());
    sync.Close();
    DamagePage(settings_.syncFile,
               RootPage(settings_.syncFile, kTestCipherKey, "SyncFile_KEYSERVICE"));
    ASSERT_FALSE(sync.Open(false));
    View view(sync.file());
    std::vector<Record> rows;
    ASSERT_TRUE(view.SetOrderKey("SF_:KEYSERVICE"));
    EXPECT_FALSE(view.First(5, rows));
    EXPECT_EQ(view.LastError().code, StorageErrorCode::KeyDamaged);
    EXPECT_TRUE(messages_.Shown().empty());
}

}  // namespace
}  // namespace ql::testing
