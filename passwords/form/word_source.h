#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/dictionary/word_list.h"
#include "passwords/form/password_generator.h"
#include "platform/storage/storage_error.h"

namespace ql {

class FileManager;

// The generator's word list, read from the Words file once per program, on a thread of its
// own and its own connection, so that the generator's window opens at once and never waits for
// some hundred thousand words (nor for filling an empty Words file from the system's list).
// One per program, owned by its application object; GUI thread only, but for the reading.
class WordSource {
  public:
    // `words`: the Words file, whose place and layout the reading takes; `systemList`: what
    // fills the file when it is empty.
    explicit WordSource(FileManager& words, std::filesystem::path systemList = kSystemWordList);
    ~WordSource();  // waits for a reading under way
    WordSource(const WordSource&) = delete;
    WordSource& operator=(const WordSource&) = delete;

    // Starts reading unless the list is read or being read (a reading that failed is tried
    // again); returns at once.
    void Load();
    // Whether the reading has ended; the list is then Words() (empty when it failed).
    bool Ready() const { return ended_.load(std::memory_order_acquire); }
    // The list as last read; an empty one before the first reading has ended.
    std::shared_ptr<const WordList> Words() const;
    // Why the last reading failed, once: the caller tells it (as the file's open error).
    std::optional<StorageError> TakeFailure();
    FileManager& file() { return file_; }

  private:
    void Read();

    FileManager& file_;
    std::filesystem::path systemList_;
    std::thread reader_;
    std::atomic<bool> ended_{false};
    bool started_ = false;
    mutable std::mutex mutex_;  // guards what the reader hands over
    std::shared_ptr<const WordList> words_;
    bool failed_ = false;
    std::optional<StorageError> failure_;
};

}  // namespace ql
