/*
 * Opens one dictionary file and turns each way the open can fail into the program's fixed message
 * boxes. OpenDataFile opens without creating, tries once more when the file is locked, then
 * branches on the storage error. A missing file is skipped, created or fatal; a damaged key goes
 * to OfferKeyRebuild and a further open; a bad layout ends the program; and any other failure is
 * shown as an access error followed by a halt. FileErrorMessage gets title, text, icon, buttons
 * and halt text for a FileSituation from TextOf, shows the box, and decides whether the program
 * stops.
 */
#include "core/dictionary/open_data_file.h"

#include "core/dictionary/damaged_file.h"

namespace ql {
namespace {

// Driver errors show the driver's text and code. Every other error shows the storage message and
// its number. Both are right-clipped into "text (number)".
QString ErrorTextOf(const StorageError& error) {
    if (error.code == StorageErrorCode::DriverError) {
        return QString::fromStdString(ClipRight(error.driverText)) + QStringLiteral(" (") +
               QString::number(error.driverCode) + QLatin1Char(')');
    }
    return QString::fromStdString(ClipRight(error.message)) + QStringLiteral(" (") +
           QString::number(error.Number()) + QLatin1Char(')');
}

struct SituationText {
    QString text;
    QString title;
    MessageIcon icon = MessageIcon::Exclamation;
    MessageButtons buttons = MessageButtons::Ok;
    MessageButton defaultButton = MessageButton::Ok;
    QString haltText;  // blank: the program goes on
};

// Four situations append `end` and carry a halt text. InvalidKey also carries one, but it is used
// only when the answer is not Yes. The rest carry none and let the program go on.
SituationText TextOf(FileSituation situation, const QString& file, const QString& error) {
    const QString end = QStringLiteral(".  Press OK to end this application.");
    switch (situation) {
        case FileSituation::InvalidFile:
            return {"Error: (" + error + ") accessing " + file + end,
                    "Invalid File",
                    MessageIcon::Exclamation,
                    MessageButtons::Ok,
                    MessageButton::Ok,
                    "Invalid File!"};
        case FileSituation::InvalidKey:
            return {file + " key file is invalid.  Do you want to rebuild the key?",
                    "Invalid Key",
                    MessageIcon::Question,
                    MessageButtons::YesNo,
                    MessageButton::Yes,
                    "Invalid Key!"};
        case FileSituation::KeyRebuildError:
            return {"Error: (" + error + ") repairing key for " + file + end,
                    "Key Rebuild Error",
                    MessageIcon::Exclamation,
                    MessageButtons::Ok,
                    MessageButton::Ok,
                    "Error Rebuilding Key!"};
        case FileSituation::CreationError:
            return {"Error: (" + error + ") creating " + file + end,
                    "File Creation Error",
                    MessageIcon::Exclamation,
                    MessageButtons::Ok,
                    MessageButton::Ok,
                    "File Creation Error!"};
        case FileSituation::CreatedOpenError:
            return {"Error: (" + error + ") opening created file:" + file + end,
                    "File Creation Error",
                    MessageIcon::Exclamation,
                    MessageButtons::Ok,
                    MessageButton::Ok,
                    "File Creation Error!"};
        // No halt text, so the caller decides what to do from the returned button, Retry or
        // Cancel, with Cancel as the default.
        case FileSituation::AutoIncrement:
            return {
                "Attempts to automatically number this record have failed.  Error: " + error + ".",
                "Auto Increment Error",
                MessageIcon::Exclamation,
                MessageButtons::RetryCancel,
                MessageButton::Cancel,
                QString()};
        case FileSituation::AccessError:
            return {"File (" + file + ") could not be opened.  Error: " + error + ".",
                    "File Access Error",
                    MessageIcon::Exclamation,
                    MessageButtons::Ok,
                    MessageButton::Ok,
                    QString()};
        case FileSituation::RecordRetrieval:
            return {"Error: (" + error + ") attempting to access a record from the " + file +
                        " file.  Returning to previous window.",
                    "Record Retrieval Error",
                    MessageIcon::Exclamation,
                    MessageButtons::Ok,
                    MessageButton::Ok,
                    QString()};
        case FileSituation::ViewOpen:
            return {"Error: (" + error +
                        ") attempting to open the current VIEW. Filter and Range Limits ignored.",
                    "View Open Error",
                    MessageIcon::Exclamation,
                    MessageButtons::Ok,
                    MessageButton::Ok,
                    QString()};
    }
    // A value no case names gets an empty SituationText, whose blank halt text lets the program go
    // on.
    return {};
}

}  // namespace

MessageButton FileErrorMessage(FileSituation situation, const QString& fileName,
                               const StorageError& error) {
    SituationText shown = TextOf(situation, fileName.trimmed(), ErrorTextOf(error));
    MessageButton answer =
        Messages().Show(shown.title, shown.text, shown.icon, shown.buttons, shown.defaultButton);
    // InvalidKey halts through Halt on any answer but Yes. Other situations with a halt text end
    // through EndAfterBox whatever the answer.
    if (situation == FileSituation::InvalidKey) {
        // The question did not say that No ends the program: the halt tells it.
        if (answer != MessageButton::Yes) {
            Messages().Halt(shown.haltText);
        }
    } else if (!shown.haltText.isEmpty()) {
        // The box said why and "Press OK to end this application": a second box would only
        // repeat it.
        Messages().EndAfterBox(shown.haltText);
    }
    return answer;
}

FileOpenResult OpenDataFile(FileManager& file, bool createAllowed, bool skipMissing) {
    // The name is taken before opening, so messages name the shared table as "file!table".
    const QString name = file.DiskName();
    // Opening reads the file's structure, not its records: damage in those is met, told and
    // mended where a read meets it (DamageWatch), so a start costs the same at any size.
    StorageError error = file.Open(false);
    // Only one retry. A second Locked reaches the default branch and ends in an access error and
    // "Disk Error".
    if (error.code == StorageErrorCode::Locked) {
        // The other program holds the file: one more wait for it to let go.
        error = file.Open(false);
    }
    switch (error.code) {
        case StorageErrorCode::None:
        // A file already open counts as opened, just like a fresh open.
        case StorageErrorCode::AlreadyOpen:
            return FileOpenResult::Opened;
        case StorageErrorCode::NotFound:
            // skipMissing is tested before createAllowed, so a skipped file is neither created nor
            // reported.
            if (skipMissing) {
                return FileOpenResult::LeftMissing;
            }
            if (!createAllowed) {
                FileErrorMessage(FileSituation::CreationError, name, error);
                return FileOpenResult::Ended;
            }
            // Both a refused creation and a failed one show the CreationError box and end the
            // program.
            error = file.Open(true);
            if (error) {
                FileErrorMessage(FileSituation::CreationError, name, error);
                return FileOpenResult::Ended;
            }
            return FileOpenResult::Opened;
        case StorageErrorCode::KeyDamaged:
            // A declined or failed rebuild closes the file and ends. Otherwise the file is opened
            // again, and that result goes to the common check below.
            if (!OfferKeyRebuild(file, error)) {
                file.Close();
                return FileOpenResult::Ended;
            }
            error = file.Open(false);
            break;
        case StorageErrorCode::BadLayout:
            FileErrorMessage(FileSituation::InvalidFile, name, error);
            return FileOpenResult::Ended;
        default:
            break;
    }
    // Reached after a key rebuild's reopen, or for any code the switch does not handle.
    if (!error) {
        return FileOpenResult::Opened;
    }
    // The file is closed before the access error box is shown and the program halts with "Disk
    // Error".
    file.Close();
    FileErrorMessage(FileSituation::AccessError, name, error);
    Messages().Halt(QStringLiteral("Disk Error"));
    return FileOpenResult::Ended;
}

}  // namespace ql
