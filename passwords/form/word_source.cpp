/*
 * Reads the word list on a background thread over its own connection to the Words file, first
 * filling an empty file from the system list. The reader hands its result over under the mutex and
 * only then sets ended_, so once Ready() is true, Words() and TakeFailure() reflect that reading.
 */
#include "passwords/form/word_source.h"

#include "core/dictionary/file_manager.h"

namespace ql {

WordSource::WordSource(FileManager& words, std::filesystem::path systemList)
    : file_(words), systemList_(std::move(systemList)), words_(std::make_shared<WordList>()) {}

WordSource::~WordSource() {
    if (reader_.joinable()) {
        reader_.join();
    }
}

void WordSource::Load() {
    // Returns while a reading is running or has succeeded; only a finished, failed one is started
    // again.
    if (started_ && !(Ready() && failed_)) {
        return;
    }
    if (reader_.joinable()) {
        reader_.join();
    }
    started_ = true;
    // Cleared before the thread starts, so Ready() does not report the previous reading as this
    // one's end.
    ended_.store(false, std::memory_order_release);
    reader_ = std::thread([this] { Read(); });
}

std::shared_ptr<const WordList> WordSource::Words() const {
    std::lock_guard lock(mutex_);
    return words_;
}

void WordSource::Read() {
    DataFile words(file_.schema());
    std::optional<WordList> list;
    if (file_.OpenOwnConnection(words, file_.CreatesMissingFile())) {
        // A list that cannot fill an empty file leaves it empty: the word kinds then say
        // there are no words.
        FillWordsIfEmpty(words, systemList_);
        list = WordList::Read(words);
    }
    {
        std::lock_guard lock(mutex_);
        failed_ = !list;
        if (list) {
            words_ = std::make_shared<const WordList>(std::move(*list));
        } else {
            failure_ = words.LastError();
        }
    }
    ended_.store(true, std::memory_order_release);
}

std::optional<StorageError> WordSource::TakeFailure() {
    std::lock_guard lock(mutex_);
    return std::exchange(failure_, std::nullopt);
}

}  // namespace ql
