/*
 * Tests FillWordsIfEmpty, which loads a word list into the Words data file only when that file
 * holds no words. StoredWords reads the rows back in W_:KEYWORD order, which is why every
 * expectation is sorted.
 */
#include "core/dictionary/word_list.h"

#include <fstream>

#include "core/dictionary/dictionary_fixture.h"
#include "platform/storage/view.h"

namespace ql::testing {
namespace {

class WordListTest : public DictionaryFixture {
  protected:
    // Reads at most 100 rows, which is more than any short list here holds.
    std::vector<std::string> StoredWords() {
        View view(Access(DataFileId::Words).file());
        view.SetOrderKey("W_:KEYWORD");
        std::vector<Record> rows;
        EXPECT_TRUE(view.First(100, rows));
        std::vector<std::string> words;
        for (const Record& row : rows) {
            words.push_back(row.Clipped("W_:Word"));
        }
        return words;
    }
};

TEST_F(WordListTest, AnEmptyFileTakesTheLowerCaseWordsOfThreeToTwentyLetters) {
    const auto list = Folder() / "words";
    {
        std::ofstream out(list);
        // Only apple, kiwi, cherry (its carriage return dropped) and the 20-letter word are
        // stored. Banana has a capital, ab has two letters, zebra's has an apostrophe, the
        // 21-letter word is too long, and the last word holds bytes outside a to z.
        out << "apple\nBanana\nab\nzebra's\nkiwi\nabcdefghijklmnopqrstu\nabcdefghijklmnopqrst\n"
               "caf\xc3\xa9\ncherry\r\n";
    }
    FileManager& words = Access(DataFileId::Words);
    ASSERT_EQ(words.EnsureFileOpen(), CompletionLevel::Benign);
    ASSERT_TRUE(FillWordsIfEmpty(words.file(), list));
    const std::vector<std::string> expected{"abcdefghijklmnopqrst", "apple", "cherry", "kiwi"};
    EXPECT_EQ(StoredWords(), expected);

    // A file that holds words is left alone.
    {
        std::ofstream out(list);
        out << "melon\n";
    }
    // The file now holds words, so the new list is ignored, and the call still reports true.
    ASSERT_TRUE(FillWordsIfEmpty(words.file(), list));
    EXPECT_EQ(StoredWords(), expected);
}

TEST_F(WordListTest, AMissingListStoresNothing) {
    FileManager& words = Access(DataFileId::Words);
    ASSERT_EQ(words.EnsureFileOpen(), CompletionLevel::Benign);
    // A missing list returns false and leaves NotFound as the manager's last error.
    EXPECT_FALSE(FillWordsIfEmpty(words.file(), Folder() / "no-such-list"));
    EXPECT_EQ(words.LastError().code, StorageErrorCode::NotFound);
    EXPECT_TRUE(StoredWords().empty());
}

TEST_F(WordListTest, TheSystemWordListFillsTheFile) {
    if (!std::filesystem::exists(kSystemWordList)) {
        GTEST_SKIP() << "no word list on this machine";
    }
    FileManager& words = Access(DataFileId::Words);
    ASSERT_EQ(words.EnsureFileOpen(), CompletionLevel::Benign);
    ASSERT_TRUE(FillWordsIfEmpty(words.file()));
    int64_t count = 0;
    ASSERT_TRUE(words.file().Count(count));
    // A real system list gives well over 10000 words, and a common word can be found by key.
    EXPECT_GT(count, 10000);
    Record record = words.NewRecord();
    record.SetText("W_:Word", "house");
    EXPECT_EQ(words.FetchSilently("W_:KEYWORD", record), CompletionLevel::Benign);
}

}  // namespace
}  // namespace ql::testing
