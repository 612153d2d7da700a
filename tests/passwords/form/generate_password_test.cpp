/*
 * Tests the password generator functions directly, then the Generate Password window built over
 * the form fixture. The window takes its starting choices from the user record, then the settings,
 * then built-in defaults. OK writes the password into both password fields and the clipboard, and
 * stores the choices in the settings and the user record. Fast Generate writes the password
 * without storing any choice. The word list is read once per program in the background, and only
 * the word kinds wait for it.
 */
#include "passwords/form/generate_password.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QRegularExpression>
#include <fstream>
#include <set>

#include "core/login/update_users.h"
#include "passwords/form/form_fixture.h"
#include "passwords/form/password_generator.h"
#include "support/help_page.h"

namespace ql::testing {
namespace {

bool AllFrom(const std::string& text, std::string_view set) {
    // True when every character of `text` is in `set`; an empty `text` is always true.
    return text.find_first_not_of(set) == std::string::npos;
}

// Whether `password` is two of the test's four-to-seven-letter words with `between` (a pattern)
// between them.
bool TwoWordsJoinedBy(const std::string& password, const QString& between) {
    // The test lists use "cat" (3 letters) and "elephant" (8 letters) as well, so this pattern
    // also proves those two are never joined.
    const QString word = QStringLiteral("(lion|horse|giraffe)");
    return QRegularExpression(QRegularExpression::anchoredPattern(word + between + word))
        .match(QString::fromStdString(password))
        .hasMatch();
}

TEST(PasswordGenerator, RandomKindsGiveTheSizeFromTheirSet) {
    const WordList none;
    const std::string lower = "abcdefghijklmnopqrstuvwxyz";
    const std::string alnum = lower + "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
    const std::string all = alnum + "!@#$%&*(";
    struct Case {
        const char* type;
        const std::string& set;
    };
    // An unknown type falls back to the full set.
    const Case cases[] = {{kTypeAlphabetOnly, lower},
                          {kTypeAlphanumeric, alnum},
                          {kTypeAllCharacters, all},
                          {"Something else", all}};
    for (const Case& c : cases) {
        EXPECT_EQ(CharacterSet(c.type), c.set);
        for (int size : {1, 8, 20, 128}) {
            SCOPED_TRACE(std::string(c.type) + " " + std::to_string(size));
            const GeneratedPassword made = GeneratePasswordByType(c.type, size, "", none);
            ASSERT_TRUE(made.Made());
            EXPECT_EQ(made.password.size(), size_t(size));
            EXPECT_TRUE(AllFrom(made.password, c.set)) << made.password;
        }
        // Sizes 0 and 129 fail while 1 and 128 succeed, so the valid size range is 1 to 128.
        for (int size : {0, 129}) {
            EXPECT_FALSE(GeneratePasswordByType(c.type, size, "", none).Made());
        }
    }
    // Over many draws every character of the set turns up: nothing is left out.
    std::string seen;
    // This draws 100 passwords of 128 characters, 12800 characters over a 70-character set (26 +
    // 36 + 8). The check is that each set character turns up at least once.
    for (int i = 0; i < 100; ++i) {
        seen += GeneratePasswordByType(kTypeAllCharacters, 128, "", none).password;
    }
    EXPECT_TRUE(AllFrom(all, seen));
}

TEST(PasswordGenerator, WordKindsDrawFromTheListAndNeverLoop) {
    // The trailing blanks on "elephant" are not counted: the longest length is 8, and a size-8
    // word comes back trimmed.
    const WordList words({"cat", "lion", "horse", "giraffe", "elephant   "});
    EXPECT_EQ(words.ShortestLength(), 3);
    EXPECT_EQ(words.LongestLength(), 8);
    // "horse" is the only 5-letter word, so the result is fixed.
    EXPECT_EQ(GeneratePasswordByType(kTypeWord, 5, "", words).password, "horse");
    EXPECT_EQ(GeneratePasswordByType(kTypeWord, 8, "", words).password, "elephant");
    // No word of the size: a word of the list is picked, with a warning.
    std::set<std::string> picked;
    // 200 draws are enough to expect every word to be picked.
    for (int i = 0; i < 200; ++i) {
        const GeneratedPassword noSize = GeneratePasswordByType(kTypeWord, 6, "", words);
        ASSERT_TRUE(noSize.Made());
        EXPECT_EQ(noSize.warning,
                  "There are no words that size in the database - a random word has been picked.");
        picked.insert(noSize.password);
    }
    EXPECT_EQ(picked, (std::set<std::string>{"cat", "lion", "horse", "giraffe", "elephant"}));
    EXPECT_TRUE(GeneratePasswordByType(kTypeWord, 5, "", words).warning.isEmpty());

    for (int i = 0; i < 50; ++i) {
        const std::string p =
            GeneratePasswordByType(kTypeConcatenatedWords, 0, kSeparatorPlusSign, words).password;
        EXPECT_TRUE(TwoWordsJoinedBy(p, "\\+")) << p;
        // Two words of 4 to 7 letters plus a one-character separator give 4+1+4=9 up to 7+1+7=15.
        EXPECT_GE(p.size(), 9u);
        EXPECT_LE(p.size(), 15u);
        EXPECT_TRUE(TwoWordsJoinedBy(
            GeneratePasswordByType(kTypeConcatenatedWords, 0, kSeparatorHyphen, words).password,
            "-"));
        EXPECT_TRUE(TwoWordsJoinedBy(
            GeneratePasswordByType(kTypeConcatenatedWords, 0, kSeparatorNumber, words).password,
            "[1-9]"));
        // An empty separator behaves like the number separator, a digit from 1 to 9.
        EXPECT_TRUE(TwoWordsJoinedBy(
            GeneratePasswordByType(kTypeConcatenatedWords, 0, "", words).password, "[1-9]"));
    }

    // Neither "cat" nor "elephant" has 4 to 7 letters, so no concatenated password can be built.
    const WordList shortAndLong({"cat", "elephant"});
    const GeneratedPassword none =
        GeneratePasswordByType(kTypeConcatenatedWords, 0, kSeparatorHyphen, shortAndLong);
    EXPECT_FALSE(none.Made());
    EXPECT_EQ(none.problem, "There are no words of 4 to 7 letters in the database.");
    for (const char* type : {kTypeWord, kTypeConcatenatedWords}) {
        const GeneratedPassword empty = GeneratePasswordByType(type, 5, "", WordList());
        EXPECT_FALSE(empty.Made());
        EXPECT_EQ(empty.problem, "Don't delete things!");
    }
}

class GeneratePasswordTest : public FormFixture {
  protected:
    void SetUp() override {
        FormFixture::SetUp();
        wordList_ = Folder() / "words.txt";
        // "NotLower" is in the file, yet the Words file ends up with 5 words, so that line is not
        // taken.
        std::ofstream(wordList_) << "cat\nlion\nhorse\ngiraffe\nelephant\nNotLower\n";
        words_ = std::make_unique<WordSource>(Access(DataFileId::Words), wordList_);
        // Both fields start as "old", so a test can see whether the window wrote them.
        passwords_.SetText("P_:Password", "old");
        passwords_.SetText("P_:ConfirmPassword", "old");
    }

    GeneratePasswordWindow* Open() {
        // The response is cleared first, so each `QTRY_COMPARE` waits for this opening's own
        // answer.
        response_ = 0;
        GeneratorServices services{*words_, Access(DataFileId::Users), *store_, clipboard_};
        return GeneratePassword(&caller_, services, user_, passwords_,
                                [this](int response) { response_ = response; });
    }

    void Choose(QWidget* window, const char* radio) { Child<QRadioButton>(window, radio)->click(); }
    // The window opens before the word list is read; these wait for it.
    static void WaitForWords(QWidget* window) {
        // Waits up to 10 s for the label that shows the list is still being read to hide.
        QTRY_VERIFY_WITH_TIMEOUT(Child<QLabel>(window, "wordListState")->isHidden(), 10000);
    }

    // Opens User Setup's "Changing User" on alice as stored, lets `edit` change the form and
    // presses OK; the fixture's user is then alice as stored.
    void ChangeInUserSetup(const std::function<void(UpdateUsers&)>& edit) {
        int response = 0;
        // Runs in change mode on alice as stored, then waits until the form is visible before
        // editing it.
        RunUpdateUsers(&caller_, WindowManager::kChangeRecord, StoredUser(),
                       Relate(DataFileId::Users), clock_,
                       [&response](int answer, const Record&) { response = answer; });
        UpdateUsers* form = nullptr;
        QTRY_VERIFY((form = caller_.findChild<UpdateUsers*>()) != nullptr && form->isVisible());
        edit(*form);
        Child<QPushButton>(form, "okButton")->click();
        QTRY_COMPARE(response, int(WindowManager::kRequestCompleted));
        // The fixture's user is fetched again, so the next `Open` sees what User Setup saved.
        user_ = StoredUser();
    }
    static QComboBox* TypeBox(UpdateUsers& form) { return Child<QComboBox>(&form, "passwordType"); }
    // The generator as it opens for the fixture's user, closed again.
    QString TypeTheGeneratorOpensWith() {
        auto* window = Open();
        const QString type = window->Type();
        Child<QPushButton>(window, "cancelButton")->click();
        // `QTRY_COMPARE` returns from the enclosing function on failure, which only compiles in a
        // function returning void. Wrapping it in a void lambda lets this function return a
        // `QString`.
        [this] { QTRY_COMPARE(response_, int(WindowManager::kRequestCancelled)); }();
        return type;
    }

    std::filesystem::path wordList_;
    Record passwords_{PasswordsSchema()};
    int response_ = 0;
};

TEST_F(GeneratePasswordTest, ChoicesComeFromTheUserThenTheSettingsThenTheDefaults) {
    auto* window = Open();
    EXPECT_EQ(window->Type(), "Alphanumeric");
    // With nothing stored, the default size is somewhere in 6 to 12.
    EXPECT_GE(window->Size(), 6);
    EXPECT_LE(window->Size(), 12);
    EXPECT_EQ(window->Separator(), "");
    Child<QPushButton>(window, "cancelButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCancelled));
    // Cancel leaves the passwords record untouched.
    EXPECT_EQ(passwords_.Clipped("P_:Password"), "old");

    // The settings now supply the choices, because the user record has none.
    store_->PutConfigNumber(15, "SaveSize");
    store_->PutConfigValue("All Characters", "SaveType");
    store_->PutConfigValue("Hyphen", "SaveConc");
    window = Open();
    EXPECT_EQ(window->Type(), "All Characters");
    EXPECT_EQ(window->Size(), 15);
    EXPECT_EQ(window->Separator(), "Hyphen");
    Child<QPushButton>(window, "cancelButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCancelled));

    // The user's values override the settings; 300 is held as 128, the generator's largest size.
    user_.SetNumber("U_:PasswordSize", 300);  // beyond the field: the largest size it holds
    user_.SetText("U_:PasswordType", "Alphabet Only");
    user_.SetText("U_:ConcatenationType", "Plus Sign");
    window = Open();
    EXPECT_EQ(window->Type(), "Alphabet Only");
    EXPECT_EQ(window->Size(), 128);
    EXPECT_EQ(window->Separator(), "Plus Sign");
    Child<QPushButton>(window, "cancelButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCancelled));
}

TEST_F(GeneratePasswordTest, OkMakesThePasswordAndRemembersTheChoices) {
    auto* window = Open();
    WaitForWords(window);
    // The Words file was filled from the list: the size of a word is bounded by it.
    EXPECT_EQ(window->Words().Size(), 5u);
    Choose(window, "typeWord");
    auto* size = Child<QSpinBox>(window, "sizeSpin");
    // For the Word kind, the spin box range comes from the list's shortest (3) and longest (8)
    // words.
    EXPECT_EQ(size->minimum(), 3);
    EXPECT_EQ(size->maximum(), 8);
    EXPECT_FALSE(Child<QGroupBox>(window, "separatorGroup")->isEnabled());
    // A warning message is shown, and the window still completes with a word from the list.
    size->setValue(6);  // the list has no word of 6 letters: one of the others, with a warning
    Child<QPushButton>(window, "okButton")->click();
    EXPECT_EQ(LastTitle(), "Warning");
    EXPECT_EQ(LastText(),
              "There are no words that size in the database - a random word has been picked.");
    QTRY_COMPARE(response_, int(WindowManager::kRequestCompleted));
    EXPECT_TRUE(std::set<std::string>({"cat", "lion", "horse", "giraffe", "elephant"})
                    .contains(passwords_.Clipped("P_:Password")))
        << passwords_.Clipped("P_:Password");

    response_ = 0;
    window = Open();
    WaitForWords(window);
    Choose(window, "typeWord");
    size = Child<QSpinBox>(window, "sizeSpin");
    // "giraffe" is the only 7-letter word, so the result is exact.
    size->setValue(7);
    Child<QPushButton>(window, "okButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCompleted));
    EXPECT_EQ(passwords_.Clipped("P_:Password"), "giraffe");
    EXPECT_EQ(passwords_.Clipped("P_:ConfirmPassword"), "giraffe");
    EXPECT_EQ(clipboard_.Text(), "giraffe");
    // The choices land both in the settings and in alice's stored record.
    EXPECT_EQ(store_->GetConfigNumber("SaveSize"), 7);
    EXPECT_EQ(store_->GetConfigValue("SaveType"), "Word");
    const Record stored = StoredUser();
    EXPECT_EQ(stored.Number("U_:PasswordSize"), 7);
    EXPECT_EQ(stored.Clipped("U_:PasswordType"), "Word");

    window = Open();
    WaitForWords(window);
    Choose(window, "typeConcatenatedWords");
    // Concatenated words take no size, so the size box is disabled.
    EXPECT_FALSE(Child<QSpinBox>(window, "sizeSpin")->isEnabled());
    Choose(window, "separatorPlusSign");
    Child<QPushButton>(window, "okButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCompleted));
    EXPECT_TRUE(TwoWordsJoinedBy(passwords_.Clipped("P_:Password"), "\\+"));
    EXPECT_EQ(StoredUser().Clipped("U_:ConcatenationType"), "Plus Sign");
}

// User Setup offers the very values the generator remembers: a type chosen in either is the
// type the other shows, and saving the user keeps what the generator stored.
TEST_F(GeneratePasswordTest, UserSetupAndTheGeneratorShareThePasswordTypes) {
    // Each type set in User Setup must be the one the generator opens with.
    for (const char* type : kPasswordTypes) {
        SCOPED_TRACE(type);
        ChangeInUserSetup([type](UpdateUsers& form) { TypeBox(form)->setCurrentText(type); });
        EXPECT_EQ(user_.Clipped("U_:PasswordType"), type);
        EXPECT_EQ(TypeTheGeneratorOpensWith(), type);
    }

    auto* window = Open();
    Choose(window, "typeConcatenatedWords");
    Choose(window, "separatorHyphen");
    Child<QPushButton>(window, "okButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCompleted));
    // The values the generator stored must be shown as they are in User Setup's boxes.
    ChangeInUserSetup([](UpdateUsers& form) {
        EXPECT_EQ(TypeBox(form)->currentText(), kTypeConcatenatedWords);
        EXPECT_EQ(Child<QComboBox>(&form, "concatenationType")->currentText(), kSeparatorHyphen);
    });
    EXPECT_EQ(user_.Clipped("U_:PasswordType"), kTypeConcatenatedWords);
    EXPECT_EQ(user_.Clipped("U_:ConcatenationType"), kSeparatorHyphen);

    // What User Setup stored before both agreed reads as the generator's value in both.
    user_.SetText("U_:PasswordType", "Concatenated Word");
    ASSERT_EQ(Access(DataFileId::Users).UpdateRecord(user_), CompletionLevel::Benign);
    store_->PutConfigValue("Concatenated Word", "SaveType");
    EXPECT_EQ(TypeTheGeneratorOpensWith(), kTypeConcatenatedWords);
    ChangeInUserSetup(
        [](UpdateUsers& form) { EXPECT_EQ(TypeBox(form)->currentText(), kTypeConcatenatedWords); });
    // With the user's type empty, the settings' old spelling is used and is still read as the
    // current value.
    user_.SetText("U_:PasswordType", "");
    ASSERT_EQ(Access(DataFileId::Users).UpdateRecord(user_), CompletionLevel::Benign);
    EXPECT_EQ(TypeTheGeneratorOpensWith(), kTypeConcatenatedWords);
}

TEST_F(GeneratePasswordTest, FastGenerateRemembersNothing) {
    // A stored "Word" choice is ignored: Fast Generate still makes an alphanumeric password of 6
    // to 12 characters.
    store_->PutConfigValue("Word", "SaveType");
    auto* window = Open();
    Child<QPushButton>(window, "fastGenerateButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCompleted));
    const std::string password = passwords_.Clipped("P_:Password");
    EXPECT_GE(password.size(), 6u);
    EXPECT_LE(password.size(), 12u);
    EXPECT_TRUE(AllFrom(password, CharacterSet(kTypeAlphanumeric)));
    EXPECT_EQ(clipboard_.Text().toStdString(), password);
    // The settings and the user record keep exactly what they had before.
    EXPECT_EQ(store_->GetConfigValue("SaveType"), "Word");
    EXPECT_EQ(store_->GetConfigValue("SaveSize"), "");
    EXPECT_EQ(StoredUser().Clipped("U_:PasswordType"), "");
}

// The word list is read once per program, beside the window: the window opens while it is read,
// a kind made of words waits for it (the others do not), and later openings take the list that
// was read.
TEST_F(GeneratePasswordTest, TheWindowOpensWhileTheWordListIsReadOnceForTheProgram) {
    auto* first = Open();
    WaitForWords(first);
    const WordList* read = &first->Words();
    EXPECT_EQ(read->Size(), 5u);
    Child<QPushButton>(first, "cancelButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCancelled));
    auto* again = Open();
    EXPECT_TRUE(Child<QLabel>(again, "wordListState")->isHidden());
    // Comparing addresses shows the second window reuses the list object already read.
    EXPECT_EQ(&again->Words(), read) << "the list read before, not read again";
    Child<QPushButton>(again, "cancelButton")->click();
    QTRY_COMPARE(response_, int(WindowManager::kRequestCancelled));

    // A program started while the other one holds the Words file: its first reading waits
    // (as long as it takes here).
    FileLocation patient = Access(DataFileId::Words).location();
    // The Words file is reopened with a 60-second lock wait, and a fresh `WordSource` is made so
    // that the list is read anew.
    patient.lockWaitMs = 60000;
    Access(DataFileId::Words).Initialize(errors_, patient);
    words_ = std::make_unique<WordSource>(Access(DataFileId::Words), wordList_);
    auto other = std::make_unique<RawDatabase>(Folder() / "qlock_w.tps", WordsFilePassword());
    // A second connection holds an exclusive transaction on the Words file, so the reading blocks
    // until the rollback below.
    ASSERT_EQ(other->Run("BEGIN EXCLUSIVE"), SQLITE_OK);
    store_->PutConfigValue("Word", "SaveType");
    auto* waiting = Open();
    EXPECT_TRUE(waiting->isVisible());
    EXPECT_FALSE(Child<QLabel>(waiting, "wordListState")->isHidden());
    EXPECT_FALSE(Child<QPushButton>(waiting, "okButton")->isEnabled()) << "a word waits";
    // Switching to a kind that needs no words makes OK available at once.
    Choose(waiting, "typeAlphanumeric");
    EXPECT_TRUE(Child<QPushButton>(waiting, "okButton")->isEnabled()) << "letters do not";
    Choose(waiting, "typeWord");
    // Releasing the lock lets the reading finish, and OK returns for the Word kind.
    other->Run("ROLLBACK");
    other.reset();
    WaitForWords(waiting);
    EXPECT_TRUE(Child<QPushButton>(waiting, "okButton")->isEnabled());
    EXPECT_EQ(waiting->Words().Size(), 5u);
    // The wait produced no message box.
    EXPECT_TRUE(messages_.Shown().empty());
    EXPECT_TRUE(HelpPageSays("generator.html",
                             "The word list is read once while the program runs, the first time "
                             "the window opens, and the window shows \"Reading the word list...\" "
                             "meanwhile: Word and Concatenated Words wait for it (their OK is not "
                             "available until it is read), the other kinds do not."));
}

}  // namespace
}  // namespace ql::testing
