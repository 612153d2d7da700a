/*
 * Checks data files for damage and mends what it can, both on the user's request and when a read
 * meets damage. Check reads one table's records and keys on a connection of its own and sorts the
 * error it meets into a CheckResult. CheckDataFiles runs that behind a progress window.
 * CheckProgramFiles and DamageWatch act on the results by offering a key rebuild or telling the
 * user. DamageWatch installs itself as the storage layer's damage handler and restores the
 * previous one when destroyed. It postpones looks while a transaction is open and guards against
 * re-entry while its message windows run the event loop.
 */
#include "core/dictionary/damaged_file.h"

#include <QStringList>
#include <QTimer>
#include <filesystem>

#include "core/dictionary/dictionary.h"
#include "core/dictionary/open_data_file.h"
#include "core/helpers/work_behind_progress.h"
#include "platform/runtime/message_service.h"

namespace ql {
namespace {

// Damage met inside a transaction is looked into once the transaction has ended; its owner
// rolls it back at once, so a few looks a fifth of a second apart are plenty.
constexpr int kLookLaterMs = 200;
// With kLookLaterMs, 25 tries wait for a transaction to end for about 5 seconds before the look is
// dropped.
constexpr int kLookTries = 25;

// Opens a separate DataFile on the manager's schema so the check never runs on the shared
// connection; a successful CheckKeys leaves the default Sound result with an empty error.
FileCheck Check(const FileManager& file, const StorageProgress& progress) {
    DataFile own(file.schema());
    FileCheck check;
    if (!file.OpenOwnConnection(own, false)) {
        check.error = own.LastError();
        check.result = CheckResult::NotChecked;
        return check;
    }
    if (own.CheckKeys(progress)) {
        return check;
    }
    check.error = own.LastError();
    // Only a key error and a driver error are damage; any other error means the check could not be
    // made.
    switch (check.error.code) {
        case StorageErrorCode::KeyDamaged:
            check.result = CheckResult::KeysDamaged;
            break;
        case StorageErrorCode::DriverError:
            check.result = CheckResult::RecordsDamaged;
            break;
        default:
            check.result = CheckResult::NotChecked;
            break;
    }
    return check;
}

}  // namespace

QString DataFileName(const FileManager& file) {
    return QString::fromStdString(file.location().path.filename().string());
}

QString CheckingText(const std::vector<const FileManager*>& files) {
    QStringList names;
    for (const FileManager* file : files) {
        // Several managers share one disk file, so its name is listed once; e.g. Users, Passwords
        // and Configuration in the main file yield a single name.
        if (!names.contains(DataFileName(*file))) {
            names << DataFileName(*file);
        }
    }
    return QStringLiteral("Reading every record and key of %1...")
        .arg(names.join(QStringLiteral(", ")));
}

QString RebuildingText(const QString& fileName) {
    return QStringLiteral("Rebuilding the keys of %1 from its records...").arg(fileName);
}

std::vector<FileCheck> CheckDataFiles(const std::vector<const FileManager*>& files) {
    // One FileCheck per input, in input order, so callers pair checks[i] with files[i].
    std::vector<FileCheck> checks(files.size());
    WorkBehindProgress(QStringLiteral("Checking Data Files"), CheckingText(files),
                       [&](const WorkProgress& progress) {
                           const double count = double(files.size());
                           for (size_t i = 0; i < files.size(); ++i) {
                               checks[i] = Check(*files[i], [&](double done) {
                                   // Maps each file's own 0..1 progress onto the whole run; e.g.
                                   // with 3 files, file 1 half done reports (1 + 0.5) / 3 = 0.5.
                                   progress((double(i) + done) / count);
                               });
                           }
                       });
    return checks;
}

bool OfferKeyRebuild(FileManager& file, const StorageError& error) {
    const QString name = file.DiskName();
    // Anything but Yes declines the rebuild and returns false without touching the file.
    if (FileErrorMessage(FileSituation::InvalidKey, name, error) != MessageButton::Yes) {
        return false;
    }
    StorageError failed;
    WorkBehindProgress(QStringLiteral("Rebuilding Keys"), RebuildingText(DataFileName(file)),
                       [&](const WorkProgress& progress) {
                           DataFile own(file.schema());
                           // failed stays empty unless opening or rebuilding fails, and then
                           // carries the error of the DataFile used for the rebuild.
                           if (!file.OpenOwnConnection(own, false) || !own.RebuildKeys(progress)) {
                               failed = own.LastError();
                           }
                       });
    if (failed) {
        FileErrorMessage(FileSituation::KeyRebuildError, name, failed);
        return false;
    }
    return true;
}

void CheckProgramFiles(Dictionary& dictionary) {
    std::vector<FileManager*> files;
    // Only program files that are declared and exist on disk are checked; an error from exists
    // simply leaves the file out.
    for (const DataFileId id : kProgramFileIds) {
        std::error_code ec;
        if (dictionary.Has(id) &&
            std::filesystem::exists(dictionary.Access(id).location().path, ec)) {
            files.push_back(&dictionary.Access(id));
        }
    }
    const std::vector<FileCheck> checks = CheckDataFiles({files.begin(), files.end()});
    bool found = false;
    std::set<std::filesystem::path> rebuilt;  // a rebuild makes every table of the file anew
    for (size_t i = 0; i < files.size(); ++i) {
        FileManager& file = *files[i];
        const FileCheck& check = checks[i];
        switch (check.result) {
            case CheckResult::KeysDamaged:
                found = true;
                // A rebuild renews every table of a disk file, so it is offered once per path; a
                // second damaged table in the same file still counts as found but is not offered
                // again.
                if (rebuilt.insert(file.location().path).second &&
                    !OfferKeyRebuild(file, check.error)) {
                    // A declined or failed rebuild stops the whole pass, leaving later files
                    // untold.
                    return;
                }
                break;
            case CheckResult::RecordsDamaged:
                found = true;
                FileErrorMessage(FileSituation::RecordRetrieval, file.DiskName(), check.error);
                break;
            case CheckResult::NotChecked:
                found = true;
                FileErrorMessage(FileSituation::AccessError, file.DiskName(), check.error);
                break;
            case CheckResult::Sound:
                break;
        }
    }
    // The all-clear is shown only when every checked table came back Sound.
    if (!found) {
        Messages().Show(QStringLiteral("Check Data Files"),
                        QStringLiteral("Every record and every key of the data files was read: "
                                       "no damage was found."),
                        MessageIcon::Information, MessageButtons::Ok);
    }
}

// Installs Mend as the damage handler and keeps the handler it replaces, which the destructor puts
// back.
DamageWatch::DamageWatch(Dictionary& dictionary)
    : dictionary_(dictionary),
      previous_(SetDamageHandler([this](DataFile& file) { return Mend(file); })) {}

DamageWatch::~DamageWatch() {
    SetDamageHandler(previous_);
}

// Finds the manager whose shared DataFile is this very object; damage on a separate connection or
// a non-program file matches none.
FileManager* DamageWatch::ManagerOf(const DataFile& file) {
    for (const DataFileId id : kProgramFileIds) {
        if (dictionary_.Has(id) && &dictionary_.Access(id).file() == &file) {
            return &dictionary_.Access(id);
        }
    }
    return nullptr;
}

DamageAnswer DamageWatch::Mend(DataFile& file) {
    FileManager* manager = ManagerOf(file);
    if (manager == nullptr) {
        return DamageAnswer::Left;
    }
    // The file cannot be checked and rebuilt under a transaction of its own connection; its
    // owner rolls the failed work back first.
    if (file.database()->TransactionDepth() > 0) {
        LookLater(*manager, kLookTries);
        return DamageAnswer::Left;
    }
    return LookInto(*manager);
}

void DamageWatch::LookLater(FileManager& file, int tries) {
    // this as the timer's context means a pending look is dropped if the watch is destroyed first;
    // the file reference must still be valid when it fires.
    QTimer::singleShot(kLookLaterMs, this, [this, &file, tries] {
        // A file no longer open is looked into at once, since the look opens its own connection
        // anyway.
        if (file.IsOpen() && file.file().database()->TransactionDepth() > 0) {
            // When the last try finds the transaction still open, the look is given up silently.
            if (tries > 1) {
                LookLater(file, tries - 1);
            }
            return;
        }
        LookInto(file);
    });
}

DamageAnswer DamageWatch::LookInto(FileManager& file) {
    // Records that cannot be read stay so: told once, not at every read that meets them. And
    // while one look goes on (its windows run the event loop), reads meeting damage wait.
    const std::string name = file.DiskName().toStdString();
    // Keyed by disk name, so once told, later reads of any table in that file are answered Told
    // without a new check.
    if (toldRecords_.count(name) != 0) {
        return DamageAnswer::Told;
    }
    // A look already in progress answers Left instead of starting a nested check from inside its
    // windows.
    if (looking_) {
        return DamageAnswer::Left;
    }
    looking_ = true;
    const FileCheck check = CheckDataFiles({&file}).front();
    looking_ = false;
    switch (check.result) {
        case CheckResult::KeysDamaged: {
            // Set again around the rebuild offer because its message and progress windows also run
            // the event loop.
            looking_ = true;
            const bool mended = OfferKeyRebuild(file, check.error);
            looking_ = false;
            // Not mended, the program ends after its message.
            return mended ? DamageAnswer::Mended : DamageAnswer::Told;
        }
        case CheckResult::RecordsDamaged:
            toldRecords_.insert(name);
            FileErrorMessage(FileSituation::RecordRetrieval, file.DiskName(), check.error);
            return DamageAnswer::Told;
        case CheckResult::Sound:
        // A sound table or one that could not be checked gives the reader no answer, so Left.
        case CheckResult::NotChecked:
            break;
    }
    return DamageAnswer::Left;
}

}  // namespace ql
