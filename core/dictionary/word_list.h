#pragma once

#include <filesystem>

#include "platform/storage/data_file.h"

namespace ql {

inline constexpr const char* kSystemWordList = "/usr/share/dict/words";

// Fills an empty Words file from a word list of one word a line, keeping the words of
// 3 to 20 lower-case letters a-z, all in one transaction. A file that holds words
// already is left as it is. The file must be open. Returns false (the Words file's
// LastError, or 2 for a list that cannot be read) when nothing was stored.
bool FillWordsIfEmpty(DataFile& words, const std::filesystem::path& list = kSystemWordList);

}  // namespace ql
