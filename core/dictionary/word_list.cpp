/*
 * Loads the Words data file from a plain word list, but only while the file holds no record,
 * keeping lower-case words of 3 to 20 letters, all inside one transaction.
 */
#include "core/dictionary/word_list.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace ql {
namespace {

// Any byte outside 'a' to 'z' rejects the word, including capitals, digits, apostrophes and the
// bytes of multibyte characters.
bool IsGeneratorWord(const std::string& word) {
    return word.size() >= 3 && word.size() <= 20 &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

bool FillWordsIfEmpty(DataFile& file, const std::filesystem::path& list) {
    int64_t count = 0;
    if (!file.Count(count)) {
        return false;
    }
    if (count > 0) {
        return true;
    }
    std::ifstream in(list);
    if (!in) {
        return file.Fail(MakeStorageError(StorageErrorCode::NotFound, list.string()));
    }
    if (!file.Begin()) {
        return false;
    }
    Record record(file.schema());
    std::string line;
    while (std::getline(in, line)) {
        // Strips a trailing carriage return, so a list with CRLF line ends gives the same words.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!IsGeneratorWord(line)) {
            continue;
        }
        // One Record is reused: Clear resets it before each word is put into field 0.
        record.Clear();
        record.SetText(0, line);
        // A list may repeat a word; the key keeps one.
        if (!file.Add(record) && file.LastError().code != StorageErrorCode::DuplicateKey) {
            StorageError error = file.LastError();
            file.Rollback();
            return file.Fail(error);
        }
    }
    // Only a read error sets bad(); a normal end of file sets eof and fail but not bad, so it goes
    // on to commit.
    if (in.bad()) {
        file.Rollback();
        return file.Fail(
            MakeDriverError(SQLITE_IOERR, "the word list " + list.string() + " could not be read"));
    }
    if (!file.Commit()) {
        StorageError error = file.LastError();
        file.Rollback();
        return file.Fail(error);
    }
    return true;
}

}  // namespace ql
