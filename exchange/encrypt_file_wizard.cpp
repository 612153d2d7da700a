/*
 * Runs the encryption wizard's OK step. It checks the password, seals the chosen file into a
 * private working folder beside the archive, and stores the verifier, name, description and sealed
 * content as the one record of an archive named with ".ENC" appended. The password is wiped once
 * sealing and the verifier are done, before any result is shown. Record and content are written in
 * one transaction; an archive this attempt created is removed again when storing fails. The source
 * is removed only after a successful store, and only with the delete box checked.
 */
#include "exchange/encrypt_file_wizard.h"

#include <QTemporaryDir>
#include <system_error>

#include "core/dictionary/dictionary.h"
#include "exchange/sealed_file.h"
#include "exchange/wait_cursor.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/message_service.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/wipe_text.h"

namespace ql {
namespace {

SealedFileWizardTexts EncryptTexts() {
    return {.procedure = QStringLiteral("Wizard:EncryptFile"),
            .title = QObject::tr("Encryption Wizard"),
            .introduction = QObject::tr("This wizard allows you to securely encrypt a file."),
            .filePrompt = QObject::tr("Which file do you wish to encrypt?"),
            .passwordPrompt = QObject::tr("Password to use for encryption:"),
            .deleteBox = QObject::tr("Delete original file after encrypting"),
            .confirmPrompt = QObject::tr("Password again, to delete the original:"),
            .fileMissing = QObject::tr("Please choose the file to encrypt."),
            .selectorTitle = QObject::tr("Select file to encrypt"),
            .selectorFilter = QObject::tr("All Files|*.*"),
            .picture = QStringLiteral(":/quillock/key.png")};
}

// The folder holding a file, or "." when the path has none, so the working folder is always made
// beside the archive.
QString ParentFolder(const std::filesystem::path& file) {
    const std::filesystem::path parent = file.parent_path();
    return QString::fromStdString(parent.empty() ? std::string(".") : parent.string());
}

}  // namespace

EncryptFileWizard::EncryptFileWizard(Dictionary& dictionary, const Clock& clock, QWidget* parent)
    : SealedFileWizard(dictionary, clock, EncryptTexts(), parent) {}

bool EncryptFileWizard::TakeOk() {
    std::string password = Password();
    if (password.empty()) {
        // A sealed file is only as safe as its password: an empty one is not taken.
        Messages().Show(texts().title, tr("Please enter the password to encrypt the file with."),
                        MessageIcon::Exclamation, MessageButtons::Ok);
        PasswordEntry()->setFocus();
        return false;
    }
    // The second entry is checked only when the original is to be deleted, since the archive is
    // then the only copy left.
    if (DeleteAfter() && !ConfirmationAgrees()) {
        WipeText(password);
        Messages().Show(texts().title,
                        tr("The two passwords are not the same. Type the password in both "
                           "entries again: nothing has been encrypted or deleted."),
                        MessageIcon::Exclamation, MessageButtons::Ok);
        PasswordEntry()->setFocus();
        return false;
    }
    const QString name = FileText();
    const std::filesystem::path source = FileName();
    const std::filesystem::path archive = std::filesystem::path((name + ".ENC").toStdString());

    // The content is sealed into a private folder beside the archive first, so that an
    // unreadable source creates no archive at all.
    QTemporaryDir work(ParentFolder(archive) + QStringLiteral("/.quillock-seal-XXXXXX"));
    const std::filesystem::path sealed = work.path().toStdString() + "/content";
    // Stays WriteFailed when the working folder could not be made, so that case is reported as an
    // archive that could not be written.
    SealOutcome outcome = SealOutcome::WriteFailed;
    std::optional<std::string> verifier;
    {
        WaitCursor wait;
        if (work.isValid()) {
            outcome = SealContent(source, sealed, password);
            verifier = MakeSealVerifier(password);
        }
    }
    // Wiped on every path past this point, before any message is shown.
    WipeText(password);
    if (outcome == SealOutcome::ReadFailed) {
        ShowSealedFileFailure(tr("Encryption Failed"),
                              tr("The file ") + name + tr(" could not be read."));
        // Answers false here, as the password checks do, while the failures after this one answer
        // true.
        return false;
    }
    if (outcome != SealOutcome::Done || !verifier) {
        ShowSealedFileFailure(tr("Encryption Failed"),
                              tr("The encrypted file ") + name + tr(".ENC could not be written."));
        return true;
    }

    std::error_code ec;
    // Checked before the data file is opened, since opening may create it. A link counts as
    // existing, so a failed store never removes what was there before.
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(archive, ec));
    FileManager& seef = dictionary().Access(DataFileId::Seef);
    RelationManager& relations = dictionary().Relate(DataFileId::Seef);
    seef.SetPath(archive);
    bool stored = false;
    // Only a Benign open goes on to storing; any other result leaves stored false.
    if (relations.OpenWithRelated() == CompletionLevel::Benign) {
        Record record = seef.NewRecord();
        seef.ClearAndPrime(record);
        record.SetText("EF:Password", *verifier);
        record.SetText("EF:OriginalFileName", name.toStdString());
        // Today's date by picture @d17 and the time by @t7, each empty when formatting fails, then
        // the file name.
        record.SetText("EF:Description", Format(clock().Today(), "@d17").value_or("") + " " +
                                             Format(clock().Hundredths(), "@t7").value_or("") +
                                             " " + name.toStdString());
        record.SetNumber("EF:ID", 1);
        WaitCursor wait;
        // The record and its content are stored together or not at all.
        if (!seef.file().Begin()) {
            seef.ReportErrorMessage(kErrorRecordNotAdded);
        } else {
            stored = seef.StorePrimedRecord(record) == CompletionLevel::Benign;
            // The blob copy and the commit must both succeed; a failure of either also rolls back
            // the record already stored.
            if (stored && !(seef.file().CopyFileToBlob(record, "EF:Binary", sealed) &&
                            seef.file().Commit())) {
                seef.ReportErrorMessage(kErrorRecordNotAdded);
                stored = false;
            }
            if (!stored) {
                seef.file().Rollback();
            }
        }
    }
    // Closed whether or not storing succeeded, before the archive may be removed.
    relations.CloseWithRelated();
    if (!stored) {
        // An archive made by this attempt holds nothing: it goes again. One that was there
        // before is left as it is.
        if (!existed) {
            std::filesystem::remove(archive, ec);
        }
        // The working folder and its sealed content go with the QTemporaryDir when this returns,
        // on this path and every other.
        return true;
    }
    if (DeleteAfter()) {
        // Only after the archive is committed; an error from the removal is kept in ec and not
        // reported.
        std::filesystem::remove(source, ec);
    }
    Messages().Show(tr("Encryption Complete"),
                    tr("The file has been encrypted, and stored as ") + name + tr(".ENC."),
                    MessageIcon::None, MessageButtons::Ok);
    return true;
}

// Answers the window only when Start succeeds.
EncryptFileWizard* OpenEncryptFile(Dictionary& dictionary, const Clock& clock) {
    auto* window = new EncryptFileWizard(dictionary, clock);
    return window->Start() ? window : nullptr;
}

}  // namespace ql
