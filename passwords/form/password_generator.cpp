/*
 * Makes passwords from random characters or from a word list indexed by length, drawing every
 * number from libsodium's uniform generator. WordList::Read pages through the Words file in key
 * order into a flat vector. The constructor then trims those words and buckets them by length in
 * an ordered map. GeneratePasswordByType chooses its branch by type: Word and Concatenated Words
 * draw through Pick and PickBetween, and the other types draw size characters from CharacterSet.
 */
#include "passwords/form/password_generator.h"

#include <sodium.h>

#include <stdexcept>

#include "platform/storage/data_file.h"
#include "platform/storage/view.h"

namespace ql {
namespace {

// The order lets prefixes give the smaller sets: the first 26 characters for Alphabet Only, the
// first 62 for Alphanumeric, and the whole string otherwise.
constexpr std::string_view kAllCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890!@#$%&*(";
constexpr size_t kAlphabetSize = 26;
constexpr size_t kAlphanumericSize = 62;

// Removes only trailing spaces; leading spaces and other blanks stay.
std::string Clipped(std::string text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::string_view CharacterSet(std::string_view type) {
    if (type == kTypeAlphabetOnly) {
        return kAllCharacters.substr(0, kAlphabetSize);
    }
    if (type == kTypeAlphanumeric) {
        return kAllCharacters.substr(0, kAlphanumericSize);
    }
    // All Characters, an empty type and any unrecognized type get the full set.
    return kAllCharacters;
}

int RandomBetween(int low, int high) {
    // Called on every draw; a negative result throws, so nothing is generated without the random
    // source.
    if (sodium_init() < 0) {
        // Without its random source the generator must not make anything that looks random.
        throw std::runtime_error("the random number source could not be started");
    }
    // Requires low <= high. For example, low 6 and high 12 give a span of 7, randombytes_uniform
    // yields 0..6 without modulo bias, and the result is 6..12.
    const auto span = static_cast<uint32_t>(high - low + 1);
    return low + static_cast<int>(randombytes_uniform(span));
}

WordList::WordList(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        std::string clipped = Clipped(word);
        if (!clipped.empty()) {
            const int length = static_cast<int>(clipped.size());
            // Words of one length keep their input order, which for Read is key order.
            byLength_[length].push_back(std::move(clipped));
        }
    }
}

std::optional<WordList> WordList::Read(DataFile& words) {
    // A page of words per read, not a read per word: the list holds some hundred thousand.
    constexpr size_t kPage = 5000;
    View view(words);
    std::vector<Record> rows;
    // Orders by the file's first key and reads a first page of up to 5000 rows; a failure to order
    // or read returns nothing rather than a partial list.
    if (!view.SetOrderKey(words.schema().keys.front().name) || !view.First(kPage, rows)) {
        return std::nullopt;
    }
    std::vector<std::string> all;
    while (!rows.empty()) {
        for (const Record& row : rows) {
            // Field 0 of each row is taken as the word.
            all.push_back(row.Text(size_t{0}));
        }
        // A short page is the last one. A full page goes on after its last row, so exactly 5000
        // rows end with one further read that returns an empty page.
        if (rows.size() < kPage) {
            break;
        }
        const ViewPosition last = view.PositionOf(rows.back());
        if (!view.After(last, kPage, rows)) {
            return std::nullopt;
        }
    }
    return WordList(all);
}

size_t WordList::Size() const {
    size_t size = 0;
    // Sums the buckets on every call; no total is kept.
    for (const auto& [length, words] : byLength_) {
        size += words.size();
    }
    return size;
}

int WordList::ShortestLength() const {
    // The map is ordered by length, so its first and last keys are the extremes.
    return byLength_.empty() ? 0 : byLength_.begin()->first;
}

int WordList::LongestLength() const {
    return byLength_.empty() ? 0 : byLength_.rbegin()->first;
}

std::optional<std::string> WordList::Pick(int length) const {
    return PickBetween(length, length);
}

std::optional<std::string> WordList::PickBetween(int low, int high) const {
    size_t count = 0;
    // The first pass counts every word whose length is in low..high. For example, buckets 4:{a,b},
    // 5:{c} and 7:{d,e} give 5 for the range 4..7.
    for (auto it = byLength_.lower_bound(low); it != byLength_.end() && it->first <= high; ++it) {
        count += it->second.size();
    }
    if (count == 0) {
        return std::nullopt;
    }
    // One uniform index over all those words makes each word equally likely, whatever the size of
    // its bucket.
    auto index = static_cast<size_t>(RandomBetween(0, static_cast<int>(count) - 1));
    // The second pass subtracts bucket sizes until the index falls inside one. In the example,
    // index 3 skips length 4 (2 words), then length 5 (1 word), and lands on d. The count
    // guarantees a hit within the range.
    for (auto it = byLength_.lower_bound(low);; ++it) {
        if (index < it->second.size()) {
            return it->second[index];
        }
        index -= it->second.size();
    }
}

GeneratedPassword GeneratePasswordByType(std::string_view type, int size,
                                         std::string_view separator, const WordList& words) {
    GeneratedPassword result;
    const bool word = type == kTypeWord;
    const bool joined = type == kTypeConcatenatedWords;
    // Both word types stop at once when the list is empty.
    if ((word || joined) && words.Empty()) {
        result.problem = QStringLiteral("Don't delete things!");
        return result;
    }
    if (word) {
        // Word takes size as an exact length. With no word of that length, a uniform draw over the
        // whole non-empty list supplies the password, and the warning is set.
        if (auto picked = words.Pick(size)) {
            result.password = std::move(*picked);
        } else {
            // Draws at random positions until one has the size: with none of that size, the
            // last of the draws is kept, which is any word of the list.
            result.password = *words.PickBetween(words.ShortestLength(), words.LongestLength());
            result.warning = QStringLiteral(
                "There are no words that size in the database - a random word has been picked.");
        }
        return result;
    }
    if (joined) {
        // The two words are drawn independently, so both may be the same word.
        auto first = words.PickBetween(kShortestJoinedWord, kLongestJoinedWord);
        auto second = words.PickBetween(kShortestJoinedWord, kLongestJoinedWord);
        if (!first || !second) {
            result.problem =
                QStringLiteral("There are no words of %1 to %2 letters in the database.")
                    .arg(kShortestJoinedWord)
                    .arg(kLongestJoinedWord);
            return result;
        }
        char join = '0';
        if (separator == kSeparatorPlusSign) {
            join = '+';
        } else if (separator == kSeparatorHyphen) {
            join = '-';
        } else {
            // Any separator other than plus or hyphen joins with a digit from 1 to 9, never 0.
            join = static_cast<char>('0' + RandomBetween(1, 9));
        }
        result.password = *first + join + *second;
        return result;
    }
    // Only the character types check size; Word takes it as a length, and Concatenated Words
    // ignores it.
    if (size < kSmallestPasswordSize || size > kLargestPasswordSize) {
        result.problem = QStringLiteral("The size must be between %1 and %2 characters.")
                             .arg(kSmallestPasswordSize)
                             .arg(kLargestPasswordSize);
        return result;
    }
    const std::string_view set = CharacterSet(type);
    result.password.reserve(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
        result.password +=
            set[static_cast<size_t>(RandomBetween(0, static_cast<int>(set.size()) - 1))];
    }
    return result;
}

}  // namespace ql
