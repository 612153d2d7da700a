#include "exchange/decrypt_file.h"

#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <system_error>

#include "core/dictionary/dictionary.h"
#include "exchange/sealed_file.h"
#include "exchange/wait_cursor.h"
#include "platform/runtime/message_service.h"
#include "platform/runtime/wipe_text.h"
#include "platform/storage/data_folder.h"

namespace ql {
namespace {

SealedFileWizardTexts DecryptTexts() {
    return {.procedure = QStringLiteral("Wizard:DecryptFile"),
            .title = QObject::tr("Decryption Wizard"),
            .introduction = QObject::tr("This wizard allows you to securely decrypt a file."),
            .filePrompt = QObject::tr("Which file do you wish to decrypt?"),
            .passwordPrompt = QObject::tr("Password to use for decryption:"),
            .deleteBox = QObject::tr("Delete encrypted copy after decrypting"),
            .confirmPrompt = {},
            .fileMissing = QObject::tr("Please choose the file to decrypt."),
            .selectorTitle = QObject::tr("Select file to decrypt"),
            .selectorFilter = QObject::tr("Encrypted Files|*.ENC"),
            .picture = QStringLiteral(":/quillock/key.png")};
}

QString ParentFolder(const std::filesystem::path& file) {
    const std::filesystem::path parent = file.parent_path();
    return QString::fromStdString(parent.empty() ? std::string(".") : parent.string());
}

void ShowAccessDenied() {
    ShowSealedFileFailure(QObject::tr("Access Denied"),
                          QObject::tr("This file was not encrypted using this copy of Quillock, "
                                      "or the entered password does not match."));
}

void ShowNotWritten(const QString& name) {
    ShowSealedFileFailure(QObject::tr("Decryption Failed"),
                          QObject::tr("The file could not be decrypted as ") + name +
                              QObject::tr(": it could not be written. The encrypted file is "
                                          "kept."));
}

// Where the sealed file's content goes when the archive is read: a private folder beside
// it, removed with everything in it when the object goes.
struct SealedCopy {
    explicit SealedCopy(const std::filesystem::path& archive)
        : folder(ParentFolder(archive) + QStringLiteral("/.quillock-open-XXXXXX")),
          content(folder.path().toStdString() + "/content") {}
    QTemporaryDir folder;
    std::filesystem::path content;
};

}  // namespace

DecryptFile::DecryptFile(Dictionary& dictionary, const Clock& clock, QWidget* parent)
    : SealedFileWizard(dictionary, clock, DecryptTexts(), parent) {}

bool DecryptFile::TakeOk() {
    const std::filesystem::path archive = FileName();
    std::string password = Password();
    FileManager& seef = dictionary().Access(DataFileId::Seef);
    seef.SetPath(archive);

    // The archive is read and closed again before anything is asked: its content, still
    // sealed, is copied out beside it.
    RemoveSealedFileLeftovers(ParentFolder(archive).toStdString());
    SealedCopy copy(archive);
    Record record = seef.NewRecord();
    bool accepted = false;
    bool copied = false;
    std::error_code ec;
    // A missing file is not made here: only an existing archive is opened.
    if (std::filesystem::is_regular_file(archive, ec) && !seef.Open(false)) {
        seef.ClearAndPrime(record);
        record.SetNumber("EF:ID", 1);
        if (seef.FetchSilently("EF:K_ID", record) == CompletionLevel::Benign &&
            SealVerifierMatches(record.Clipped("EF:Password"), password)) {
            accepted = true;
            WaitCursor wait;
            copied = copy.folder.isValid() &&
                     seef.file().CopyBlobToFile(record, "EF:Binary", copy.content);
        }
    }
    seef.Close();
    if (!accepted) {
        // The window stays with the file and the options, for the password to be typed again.
        WipeText(password);
        ShowAccessDenied();
        PasswordEntry()->setFocus();
        return false;
    }
    if (!copied) {
        WipeText(password);
        ShowSealedFileFailure(tr("Decryption Failed"),
                              tr("The encrypted file could not be read. Nothing was written."));
        return true;
    }

    // The stored name comes with the archive, which may be someone else's: it names the
    // file, never the folder.
    const std::string storedName = record.Clipped("EF:OriginalFileName");
    QString targetName = QString::fromStdString(RestoreTarget(archive, storedName).string());
    if (storedName.empty()) {
        const QString archiveName = FileText();
        targetName = archiveName.left(std::max<qsizetype>(0, archiveName.size() - 4));
        if (const std::optional<QString> chosen =
                Messages().SaveFile(tr("Save as.."), tr("All Files|*.*"), targetName)) {
            targetName = *chosen;
        }
    }
    const std::filesystem::path target(targetName.toStdString());
    if (IsDataFolderFile(target)) {
        WipeText(password);
        ShowSealedFileFailure(texts().title, tr("The file ") + targetName +
                                                 tr(" is one of the program's own data files. "
                                                    "Nothing was written."));
        return true;
    }

    // A restore killed earlier left its private folder behind.
    RemoveSealedFileLeftovers(ParentFolder(target).toStdString(), copy.folder.path().toStdString());
    // The file is restored into a private folder beside its place and moved there only
    // when it is whole and authentic.
    QTemporaryDir restoring(ParentFolder(target) + QStringLiteral("/.quillock-restore-XXXXXX"));
    const std::filesystem::path restored = restoring.path().toStdString() + "/content";
    SealOutcome outcome = SealOutcome::WriteFailed;
    if (restoring.isValid()) {
        WaitCursor wait;
        outcome = UnsealContent(copy.content, restored, password);
    }
    WipeText(password);
    if (outcome == SealOutcome::Damaged) {
        ShowSealedFileFailure(tr("Decryption Failed"),
                              tr("The encrypted file is damaged and cannot be decrypted. "
                                 "Nothing was written."));
        return true;
    }
    if (outcome != SealOutcome::Done) {
        ShowNotWritten(targetName);
        return true;
    }

    bool written = false;
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
        if (Messages().Show(
                texts().title,
                tr("The file ") + targetName + tr(" already exists.|Do you want to replace it?"),
                MessageIcon::Question, MessageButtons::YesNo,
                MessageButton::No) != MessageButton::Yes) {
            return true;
        }
        std::filesystem::rename(restored, target, ec);
        written = !ec;
    } else {
        // A link never replaces a file that appeared meanwhile. A file system without
        // links (a memory stick's) takes the file by renaming it.
        written = ::link(restored.c_str(), target.c_str()) == 0;
        if (!written && errno != EEXIST &&
            !std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
            std::filesystem::rename(restored, target, ec);
            written = !ec;
        }
    }
    if (!written) {
        ShowNotWritten(targetName);
        return true;
    }
    if (DeleteAfter()) {
        std::filesystem::remove(archive, ec);
    }
    Messages().Show(tr("Decryption Complete"),
                    tr("The file has been decrypted as ") + targetName + tr("."), MessageIcon::None,
                    MessageButtons::Ok);
    return true;
}

DecryptFile* OpenDecryptFile(Dictionary& dictionary, const Clock& clock) {
    auto* window = new DecryptFile(dictionary, clock);
    return window->Start() ? window : nullptr;
}

}  // namespace ql
