#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/dictionary/dictionary_schemas.h"
#include "core/dictionary/file_manager.h"
#include "core/dictionary/relation_manager.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"

namespace ql {

// The data files of the dictionary.
enum class DataFileId {
    Passwords,
    Users,
    Configuration,
    Levels,
    ScriptPaste,
    Words,
    SyncFile,
    Seef
};
inline constexpr size_t kDataFileCount = 8;

// Which program's dictionary: the monitor declares six of the files (no SyncFile, no
// SEEF) and initialises and shuts them down in its own order.
enum class DictionaryProgram { Main, Monitor };

// Built-in owner password of the Words file; the setting below replaces it.
inline constexpr const char* kDefaultWordsKey = "lanternmeadowcopperwhistlefig";
inline constexpr const char* kWordsKeySetting = "QUILLOCK_WORDS_KEY";
// The Words file's owner password: QUILLOCK_WORDS_KEY when set and not empty, else the
// built-in one.
std::string WordsFilePassword();

// Where the data files are and the passwords they open with.
struct DataFileSettings {
    std::filesystem::path folder = ".";
    std::string cipherKey;  // owner password of every encrypted file but Words
    std::string wordsKey = WordsFilePassword();
    // The synchronisation and sealed files are chosen by the user later (SetPath).
    std::filesystem::path syncFile = kDefaultSyncFileName;
    std::filesystem::path seefFile = kDefaultSeefFileName;
    // How long an operation waits for a lock held by the other program.
    int lockWaitMs = 10000;
};

// The file and relation managers of every data file, with their relations. The
// managers serve the whole program; record buffers belong to their users.
class Dictionary {
  public:
    explicit Dictionary(DictionaryProgram program = DictionaryProgram::Main);
    ~Dictionary();
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // Initialises the managers in the program's order; opens nothing.
    void Initialize(ErrorManager& errors, const DataFileSettings& settings, const Clock& clock);
    // Shuts the relation managers down (closing every file) in the program's order.
    void Shutdown();

    bool Has(DataFileId id) const { return files_[Index(id)] != nullptr; }
    FileManager& Access(DataFileId id);
    RelationManager& Relate(DataFileId id);
    // A manager of the file of its own: the same layout, rules, messages and location as
    // Access(id), with a handle and a path that no other window shares. A run that names the
    // file itself (each synchronisation run its file) takes one, so that two runs at once
    // never write into each other's file. Nothing between Initialize and Shutdown.
    std::unique_ptr<FileManager> Separate(DataFileId id) const;

  private:
    static size_t Index(DataFileId id) { return static_cast<size_t>(id); }

    DictionaryProgram program_;
    // How each declared file's manager is made, for Initialize and for Separate.
    std::array<std::function<std::unique_ptr<FileManager>()>, kDataFileCount> makers_;
    std::array<std::unique_ptr<FileManager>, kDataFileCount> files_;
    std::array<RelationManager, kDataFileCount> relations_;
};

// The program's dictionary, made by DictionaryInit and ended by DictionaryShutdown.
void DictionaryInit(const DataFileSettings& settings, const Clock& clock,
                    DictionaryProgram program = DictionaryProgram::Main);
void DictionaryShutdown();
// The dictionary between DictionaryInit and DictionaryShutdown.
Dictionary& DataDictionary();

}  // namespace ql
