#pragma once

#include <QObject>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "core/dictionary/dictionary.h"
#include "core/dictionary/file_manager.h"
#include "platform/storage/damage.h"

namespace ql {

// What a full check of one data file's table found.
enum class CheckResult {
    Sound,           // every record and key read back whole
    KeysDamaged,     // a key cannot be read or does not match the records (46): rebuild
    RecordsDamaged,  // records cannot be read (90): no rebuild mends that
    NotChecked,      // the file could not be opened for the check (locked, missing...)
};

struct FileCheck {
    CheckResult result = CheckResult::Sound;
    StorageError error;  // what the check met
};

// The program's own data files, in the order a check tells them: not the synchronisation and
// sealed files, which come from outside (the windows that read them refuse a damaged one) and
// are never rebuilt as the program's own.
inline constexpr std::array<DataFileId, 6> kProgramFileIds = {
    DataFileId::Configuration, DataFileId::Passwords,   DataFileId::Users,
    DataFileId::Levels,        DataFileId::ScriptPaste, DataFileId::Words};

// The data file's own name, without its folder: what the progress windows name.
QString DataFileName(const FileManager& file);
// What the progress windows of the check (each data file of `files` named once) and of a key
// rebuild say.
QString CheckingText(const std::vector<const FileManager*>& files);
QString RebuildingText(const QString& fileName);

// Reads every record and every key of each file's table (DataFile::CheckKeys) on a connection
// and a thread of their own, behind a progress window, and returns what it found, file by
// file. It costs a pass over every key of a table, so it runs where damage has been met or
// where the user asks for it, never at each start.
std::vector<FileCheck> CheckDataFiles(const std::vector<const FileManager*>& files);

// The offer of the file-error messages for damaged keys ("... key file is invalid.  Do you
// want to rebuild the key?"): Yes rebuilds the keys (the whole data file from its records,
// on a thread of its own behind a progress window) and returns true once they are sound; a
// rebuild that fails is told ("Key Rebuild Error") and, like No, ends the program (false).
bool OfferKeyRebuild(FileManager& file, const StorageError& error);

// The full check the user asks for: every record and key of the program's own data files
// that exist (not the synchronisation and sealed files, which come from outside) are read,
// then damaged keys are offered for rebuilding (OfferKeyRebuild), damaged records and files
// that could not be checked are told, and a folder without damage is told so
// ("Check Data Files").
void CheckProgramFiles(Dictionary& dictionary);

// The program's answer when a read of one of the dictionary's files meets damage: the file's
// table is checked, and damaged keys are offered for rebuilding (after which the read is made
// again and goes on as if nothing had happened), damaged records are told once per file and
// run. Damage met inside a transaction is looked into once the transaction has ended. Lives
// as long as the program body; made on the GUI thread, which reads the shared connections.
class DamageWatch : public QObject {
  public:
    explicit DamageWatch(Dictionary& dictionary);
    ~DamageWatch() override;
    DamageWatch(const DamageWatch&) = delete;
    DamageWatch& operator=(const DamageWatch&) = delete;

  private:
    DamageAnswer Mend(DataFile& file);
    // Looks into damage once the file's connection has no transaction open.
    void LookLater(FileManager& file, int tries);
    DamageAnswer LookInto(FileManager& file);
    FileManager* ManagerOf(const DataFile& file);

    Dictionary& dictionary_;
    DamageHandler previous_;
    std::set<std::string> toldRecords_;  // files whose damaged records were told
    bool looking_ = false;
};

}  // namespace ql
