/*
 * Drives the interactive Send and Receive runs as chains of callbacks: a file dialog, the log-in
 * through SelectUser, an optional password window, then Walk. Walk asks the walker for its total
 * and steps it behind a RecordProcessor progress window. Each run takes its own synchronisation
 * file manager from Dictionary::Separate and holds it in a shared_ptr captured by every later
 * callback, so the file stays open across the dialogs until the finishing callback closes it. Each
 * branch of these callbacks ends in a call of done.
 */
#include "exchange/sync_procedures.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/login/select_users.h"
#include "core/login/user_password.h"
#include "exchange/sync_file.h"
#include "exchange/sync_password.h"
#include "platform/runtime/message_service.h"
#include "platform/runtime/wipe_text.h"
#include "platform/ui/record_processor.h"

namespace ql {
namespace {

using Done = std::function<void(bool)>;

// A negative total means the walker has already told the failure, so finish runs at once without a
// progress window. For example, a receive whose file fails its whole-file check returns -1 and
// goes straight to Finish, Close and the summary. Otherwise each progress tick calls Step until it
// returns false. Both lambdas hold the walker by shared_ptr, so it lives until finish has run.
template <class Walker>
void Walk(QWidget* caller, std::shared_ptr<Walker> walker, const QString& text,
          std::function<void(Walker&)> finish) {
    const int64_t total = walker->Total();
    if (total < 0) {
        finish(*walker);
        return;
    }
    auto* progress = new RecordProcessor(caller, QStringLiteral("Processing Records"));
    progress->SetTotal(total);
    progress->SetText(text);
    progress->Start(
        [walker] {
            return walker->Step() ? RecordProcessor::Step::Continue
                                  : RecordProcessor::Step::Finished;
        },
        [walker, finish = std::move(finish)](RecordProcessor::Outcome, int64_t) {
            // The outcome is ignored: a cancelled walk is finished, closed and summarised like one
            // that ran to the end.
            finish(*walker);
        });
}

// Opens Passwords (with Users) for a run; told when it fails.
bool OpenPasswords(Dictionary& dictionary) {
    // Only the Benign completion level counts as opened.
    return dictionary.Relate(DataFileId::Passwords).OpenWithRelated() == CompletionLevel::Benign;
}

// Each run has its synchronisation file to itself: two Synchronize windows at once never
// write into, or close, each other's file.
using SyncFileHandle = std::shared_ptr<FileManager>;

using Received = std::function<void(const std::string& user)>;

// Without the installation's cipher no receiver can be built, so the password is wiped here and
// the file closed before done(false). Otherwise the password moves into the SyncReceiver. done
// gets Mismatched(), so only a verifier that refused the receiver asks the caller to allow another
// try.
void StartReceive(QWidget* caller, Dictionary& dictionary, SyncFileHandle syncFile,
                  const Record& user, std::string password, Done done, Received received) {
    const std::optional<int32_t> encType =
        InstallationCipher(dictionary.Access(DataFileId::Configuration));
    if (!encType) {
        WipeText(password);
        syncFile->Close();
        done(false);
        return;
    }
    auto receiver = std::make_shared<SyncReceiver>(dictionary.Access(DataFileId::Passwords),
                                                   *syncFile, user, std::move(password), *encType);
    Walk<SyncReceiver>(caller, receiver, QString(),
                       [syncFile, done = std::move(done), received = std::move(received),
                        name = user.Clipped("U_:Name")](SyncReceiver& finished) {
                           finished.Finish();
                           syncFile->Close();
                           ShowReceiveSummary(finished.Counts());
                           if (received) {
                               received(name);
                           }
                           done(finished.Mismatched());
                       });
}

}  // namespace

void SyncSend(QWidget* caller, Dictionary& dictionary, Done done) {
    const std::optional<QString> file = Messages().SaveFile(
        QStringLiteral("File to Send to..."), QString::fromLatin1(kSyncFileFilter),
        QString::fromLatin1(kDefaultSyncFileName));
    if (!file) {
        done(false);
        return;
    }
    SelectUser(
        caller, dictionary.Relate(DataFileId::Users),
        [caller, &dictionary, path = file->toStdString(),
         done = std::move(done)](std::optional<UserSession> session) {
            SyncFileHandle syncFile = dictionary.Separate(DataFileId::SyncFile);
            std::optional<int32_t> encType;
            // The order matters: the cipher is read only once Passwords opened, and the file is
            // created only when that cipher is known, because OpenSyncFileForSend records it in
            // the file.
            if (!session || !OpenPasswords(dictionary) ||
                !(encType = InstallationCipher(dictionary.Access(DataFileId::Configuration))) ||
                !OpenSyncFileForSend(*syncFile, path, *encType)) {
                done(false);
                return;
            }
            auto sender = std::make_shared<SyncSender>(dictionary.Access(DataFileId::Passwords),
                                                       *syncFile, session->user, kWindowCommits);
            Walk<SyncSender>(caller, sender, QStringLiteral("Sending"),
                             [syncFile, done](SyncSender& finished) {
                                 finished.Finish();
                                 // A send that could not read every record leaves a partial file,
                                 // which is removed instead of being closed and summarised.
                                 if (finished.ReadFailed()) {
                                     DiscardSyncFile(*syncFile);
                                 } else {
                                     syncFile->Close();
                                     ShowSendSummary(finished.Counts());
                                 }
                                 // A send always reports false, so the caller gets no request for
                                 // another try after any send.
                                 done(false);
                             });
        });
}

void SyncReceive(QWidget* caller, Dictionary& dictionary, Done done, Received received) {
    const std::optional<QString> file = Messages().OpenFile(
        QStringLiteral("File to Receive from..."), QString::fromLatin1(kSyncFileFilter),
        QString::fromLatin1(kDefaultSyncFileName));
    if (!file) {
        done(false);
        return;
    }
    SelectUser(caller, dictionary.Relate(DataFileId::Users),
               [caller, &dictionary, path = file->toStdString(), done = std::move(done),
                received = std::move(received)](std::optional<UserSession> session) mutable {
                   SyncFileHandle syncFile = dictionary.Separate(DataFileId::SyncFile);
                   if (!session || !OpenPasswords(dictionary) ||
                       !OpenSyncFileForReceive(*syncFile, path)) {
                       done(false);
                       return;
                   }
                   // A user without a password skips the Security Check and receives with a blank
                   // password.
                   if (PasswordNotRequired(session->user)) {
                       StartReceive(caller, dictionary, syncFile, session->user, std::string(),
                                    std::move(done), std::move(received));
                       return;
                   }
                   AskSyncPassword(caller, [caller, &dictionary, syncFile, user = session->user,
                                            done = std::move(done), received = std::move(received)](
                                               std::optional<std::string> typed) {
                       // Cancelling the Security Check closes the file opened above before
                       // anything is merged.
                       if (!typed) {
                           syncFile->Close();
                           done(false);
                           return;
                       }
                       // done and received are copied, not moved, because this lambda is not
                       // mutable and holds its captures const.
                       StartReceive(caller, dictionary, syncFile, user, std::move(*typed), done,
                                    received);
                   });
               });
}

}  // namespace ql
