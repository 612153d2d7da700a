#pragma once

#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>

#include "core/dictionary/dictionary.h"
#include "core/settings/settings_store.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"

namespace ql::bench {

// The data files of a folder opened through the program's dictionary, keyed with the program's
// own cipher key as the real programs key them: the settings loaded (a first start writes them),
// Blowfish stored as the field cipher, and the Users and Passwords files open. Every benchmark
// that works on data files makes its folder with it. An empty `folder` is a temporary one,
// removed at the end. A folder whose files cannot be opened ends the process: a benchmark
// without its data would measure nothing. A message service must be in place before it is made.
class BenchFiles {
  public:
    explicit BenchFiles(const Clock& clock, std::filesystem::path folder = {});
    ~BenchFiles();
    BenchFiles(const BenchFiles&) = delete;
    BenchFiles& operator=(const BenchFiles&) = delete;

    Dictionary& dictionary() { return dictionary_; }
    const DataFileSettings& settings() const { return settings_; }
    FileManager& Passwords() { return dictionary_.Access(DataFileId::Passwords); }
    SettingsStore& store() { return *store_; }
    std::filesystem::path Path(const char* name) const { return settings_.folder / name; }

    // Stores the user `name`, without a password or with `password`, as User Setup does:
    // password records are stored only for a user who exists. False when it was refused.
    bool AddUser(const std::string& name, const char* password = nullptr);
    // `plain` as a record stores it in P_:Password and P_:ConfirmPassword under Blowfish; ends
    // the process when the cipher fails.
    std::string Enciphered(const std::string& plain) const;

  private:
    std::unique_ptr<QTemporaryDir> temporary_;
    ErrorManager errors_;
    DataFileSettings settings_;
    Dictionary dictionary_;
    std::unique_ptr<SettingsStore> store_;  // once the dictionary is initialised
};

// The folder the benchmarks keep their data folders in: QL_BENCH_DATA when set, else
// /tmp/ql-bench-data. Large folders take minutes to make, so they are made once and reused;
// remove the folder when the figures are taken.
std::filesystem::path BenchDataRoot();

// A data folder made by BenchFiles holding one user ("alice", no password) and `records`
// password records of hers (ten of them watched, at any size), so that the real programs open
// it. Made on first use (a minute or two for a million records) and reused afterwards; a folder
// whose making did not finish is made again. Empty on failure.
std::filesystem::path BenchDataFolder(int records);

// The machine's load as /proc/loadavg gives it ("2.10 1.95 1.80"), for printing beside figures.
std::string MachineLoad();

}  // namespace ql::bench
