/*
 * Tests SettingsStore and LoadSettings over the fixture's configuration file. The cases cover the
 * defaults of a first start, the corrections the load makes to stored values, and reads of keys
 * that have no row. They also cover failures while a second connection holds an exclusive lock,
 * and StoredCipherType. Each test gets a fresh store in SetUp.
 */
#include "core/settings/settings_store.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/dictionary/dictionary_fixture.h"

namespace ql::testing {
namespace {

class SettingsStoreTest : public DictionaryFixture {
  protected:
    void SetUp() override {
        DictionaryFixture::SetUp();
        store_ = std::make_unique<SettingsStore>(Access(DataFileId::Configuration));
    }
    void TearDown() override {
        // The store is reset before the fixture's own TearDown, so it never outlives the file
        // manager it was built on.
        store_.reset();
        DictionaryFixture::TearDown();
    }

    std::unique_ptr<SettingsStore> store_;
    Settings settings_;
};

TEST_F(SettingsStoreTest, AFirstStartCreatesTheFileAndWritesTheDefaults) {
    ASSERT_TRUE(LoadSettings(*store_, settings_));
    EXPECT_TRUE(messages_.Shown().empty());
    // A first load fills these defaults, and the date format stays empty.
    EXPECT_EQ(settings_.version, "3.04");
    EXPECT_EQ(settings_.skipCopyPaste, 1);
    EXPECT_EQ(settings_.groupDelay, 25);
    EXPECT_EQ(settings_.groupSize, 7);
    EXPECT_EQ(settings_.monitorAtStart, 1);
    EXPECT_EQ(settings_.encType, 0);
    EXPECT_EQ(settings_.clipboardClearSeconds, 0);
    EXPECT_EQ(settings_.dateFormat, "");

    // The corrected values are the stored ones, and rows written here carry no date.
    const std::pair<const char*, const char*> stored[] = {
        {"QL_Version", "3.04"}, {"QL_Skip", "1"}, {"QL_GD", "25"},
        {"QL_BS", "7"},         {"QL_MA", "1"},   {"QL_CI", "0"},
    };
    // The values read back from the file are the corrected ones, stored as strings.
    for (const auto& [key, value] : stored) {
        EXPECT_EQ(store_->GetConfigValue(key), value) << key;
    }
    // Fetches the QL_GD row directly by its CF:KEYDATATYPE key; the fetch must come back Benign,
    // and a date of 0 shows the load stored no date.
    Record row = Access(DataFileId::Configuration).NewRecord();
    row.SetText("CF:DataType", "QL_GD");
    ASSERT_EQ(Access(DataFileId::Configuration).FetchSilently("CF:KEYDATATYPE", row),
              CompletionLevel::Benign);
    EXPECT_EQ(row.Number("CF:DateAdded"), 0);
}

TEST_F(SettingsStoreTest, TheLoadRaisesLowValuesAndKeepsOthers) {
    ASSERT_TRUE(LoadSettings(*store_, settings_));
    // On the next load, 20 is raised to 25 and written back, while 5, 0 and 3 are kept as stored.
    store_->PutConfigValue("20", "QL_GD");  // the Options window allows 20
    store_->PutConfigValue("5", "QL_BS");
    store_->PutConfigValue("0", "QL_MA");
    store_->PutConfigValue("3", "EncType");
    store_->PutConfigValue("1", "QL_Skip");

    Settings again;
    ASSERT_TRUE(LoadSettings(*store_, again));
    EXPECT_EQ(again.groupDelay, 25);
    EXPECT_EQ(store_->GetConfigValue("QL_GD"), "25");
    EXPECT_EQ(again.groupSize, 5);
    EXPECT_EQ(again.monitorAtStart, 0);
    EXPECT_EQ(again.encType, 3);

    // A group size of 0 turns monitoring on, even when it was off.
    store_->PutConfigValue("0", "QL_BS");
    // A group size of 0 is raised to 7, and it also forces QL_MA to 1 in the stored row.
    ASSERT_TRUE(LoadSettings(*store_, again));
    EXPECT_EQ(again.groupSize, 7);
    EXPECT_EQ(again.monitorAtStart, 1);
    EXPECT_EQ(store_->GetConfigValue("QL_MA"), "1");
    EXPECT_TRUE(messages_.Shown().empty());
}

// A start whose settings need no correction writes nothing: the data file stays byte for
// byte as it was (its change counter included). A changed value is still written.
TEST_F(SettingsStoreTest, AStartWithNothingToChangeWritesNothing) {
    ASSERT_TRUE(LoadSettings(*store_, settings_));
    const std::filesystem::path file = Folder() / kMainDataFileName;
    // Reads the whole data file as bytes so the two states can be compared exactly.
    const auto bytes = [&file] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();
    Settings again;
    ASSERT_TRUE(LoadSettings(*store_, again));
    // Putting the value that is already stored (25) leaves the file unchanged as well.
    store_->PutConfigValue("25", "QL_GD");
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(again.groupDelay, 25);

    store_->PutConfigValue("30", "QL_GD");
    EXPECT_NE(bytes(), before);
    EXPECT_EQ(store_->GetConfigValue("QL_GD"), "30");
    EXPECT_TRUE(messages_.Shown().empty());
}

TEST_F(SettingsStoreTest, AKeyWithoutARowReadsBlankAndWritingAddsIt) {
    ASSERT_TRUE(LoadSettings(*store_, settings_));
    // A key without a row reads as the empty string, or as 0 through GetConfigNumber, and shows no
    // box.
    EXPECT_EQ(store_->GetConfigValue("FontType"), "");
    EXPECT_EQ(store_->GetConfigNumber("QL_CI"), 0);
    EXPECT_TRUE(messages_.Shown().empty());
    store_->PutConfigValue("Arial", "FontType");
    // Keys match without regard to case, so "fonttype" finds the row written as "FontType".
    EXPECT_EQ(store_->GetConfigValue("fonttype"), "Arial");
}

TEST_F(SettingsStoreTest, AFailedReadIsToldAndNeverGivesAnotherKeysValue) {
    ASSERT_TRUE(LoadSettings(*store_, settings_));
    ASSERT_EQ(store_->GetConfigValue("QL_GD"), "25");
    RawDatabase other(Folder() / "QL_DATA.TPS", kTestCipherKey);
    ASSERT_EQ(other.Run("BEGIN EXCLUSIVE"), SQLITE_OK);

    // While the file is locked, the read returns blank rather than the QL_GD value read earlier.
    // It shows one "Error!" box whose key is padded to 40 characters: QL_BS is 5 characters plus
    // 35 blanks.
    EXPECT_EQ(store_->GetConfigValue("QL_BS"), "");
    ASSERT_EQ(messages_.Shown().size(), 1u);
    const MessageRequest& box = messages_.Shown()[0].request;
    EXPECT_EQ(box.title, "Error!");
    EXPECT_TRUE(box.text.startsWith("Error retrieving configuration information code QL_BS" +
                                    QString(35, ' ') + " - "));

    store_->PutConfigValue("9", "QL_BS");
    ASSERT_EQ(messages_.Shown().size(), 2u);
    EXPECT_TRUE(messages_.Shown()[1].request.text.startsWith(
        "Error writing configuration information.  Code QL_BS" + QString(35, ' ') + " - "));
    other.Run("ROLLBACK");
    // After ROLLBACK the value read is the stored 7, so the failed write of 9 left nothing behind.
    EXPECT_EQ(store_->GetConfigValue("QL_BS"), "7");
}

// The cipher in use is read from the file each time it is asked for: a missing row is no
// cipher (0), as the load takes it, and a read that fails gives no answer at all, never one
// that would be taken for "no cipher".
TEST_F(SettingsStoreTest, TheStoredCipherIsReadEachTimeAndAFailedReadGivesNoAnswer) {
    ASSERT_TRUE(LoadSettings(*store_, settings_));
    EXPECT_EQ(StoredCipherType(*store_), std::optional<int>(0));
    store_->PutConfigNumber(2, "EncType");
    EXPECT_EQ(StoredCipherType(*store_), std::optional<int>(2));
    RawDatabase other(Folder() / "QL_DATA.TPS", kTestCipherKey);
    ASSERT_EQ(other.Run("BEGIN EXCLUSIVE"), SQLITE_OK);
    // A read that fails while locked gives nullopt, never the 0 that would mean no cipher, and it
    // shows one box.
    EXPECT_EQ(StoredCipherType(*store_), std::nullopt);
    EXPECT_EQ(messages_.Shown().size(), 1u);
    other.Run("ROLLBACK");
    EXPECT_EQ(StoredCipherType(*store_), std::optional<int>(2));
}

TEST_F(SettingsStoreTest, ASettingsFileThatCannotBeOpenedEndsTheProgram) {
    {
        // Overwrites QL_DATA.TPS with text that is not a database, so the load cannot open it and
        // the program ends.
        std::ofstream junk(Folder() / "QL_DATA.TPS", std::ios::binary);
        junk << "not a data file at all, but long enough to be read as one";
    }
    EXPECT_FALSE(LoadSettings(*store_, settings_));
    EXPECT_TRUE(messages_.Ended());
}

}  // namespace
}  // namespace ql::testing
