/*
 * Runs a synchronisation from the command line without the main frame. SyncRequestOf turns the
 * arguments into a SyncRequest. CommandLineSync then checks that the request is complete, opens
 * the password file with its related files, logs the user in and reads the installation cipher. It
 * then drives a SyncSender or SyncReceiver one record at a time, with a ProgressLine on standard
 * error, and maps the outcome to an exit code. Every copy of the password is wiped before the
 * function returns.
 */
#include "exchange/command_line_sync.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "core/login/user_password.h"
#include "exchange/sync_file.h"
#include "platform/runtime/message_service.h"
#include "platform/runtime/wipe_text.h"

namespace ql {
namespace {

// Exit codes handed back to the shell: 0 done, 1 failed, 2 incomplete parameters.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitIncomplete = 2;

// How far a run is, on one line of standard error rewritten as the percent grows, when standard
// error is a terminal: a long run is seen to advance, and a script that reads the messages
// gets them alone.
class ProgressLine {
  public:
    // The line is drawn only on a terminal and only for a positive total. Otherwise Step just
    // counts.
    ProgressLine(const char* what, int64_t total)
        : what_(what), total_(total), shown_(isatty(STDERR_FILENO) == 1 && total > 0) {}
    // percent_ stays -1 until something is printed, so the closing newline is written only after
    // at least one progress line, leaving the next output on a fresh line.
    ~ProgressLine() {
        if (percent_ >= 0) {
            std::fputc('\n', stderr);
        }
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Step() {
        ++done_;
        // With a total of 3, the steps give 33, 66 and 100. The cap keeps the figure at 100 if
        // more steps come than the total. Redrawing only on a change means at most 101 writes,
        // however many records there are.
        const int percent = int(std::min<int64_t>(100, done_ * 100 / total_));
        if (shown_ && percent != percent_) {
            percent_ = percent;
            // The leading carriage return puts each figure over the previous one instead of adding
            // a new line.
            std::fprintf(stderr, "\r%s: %3d%% (%lld of %lld records)", what_, percent,
                         static_cast<long long>(done_), static_cast<long long>(total_));
            std::fflush(stderr);
        }
    }

  private:
    const char* what_;
    int64_t total_;
    bool shown_;
    int64_t done_ = 0;
    int percent_ = -1;
};

// The user named on the command line, if his password is the one given. A wrong name and
// a wrong password are told alike, so the message does not tell which names exist.
std::optional<Record> LogIn(FileManager& users, const SyncRequest& request) {
    Record user = users.NewRecord();
    user.SetText("U_:Name", request.user.toStdString());
    // The password is copied so it can be wiped right after the check, whether or not the user was
    // found.
    std::string password = request.password.toStdString();
    const bool found = users.FetchSilently("U_:KEYNAME", user) == CompletionLevel::Benign;
    // The password is checked only for a found record, but a missing user and a wrong password
    // both fall to the same message below.
    const bool confirmed = found && CheckUserPassword(user, password) == PasswordCheck::Match;
    WipeText(password);
    if (!confirmed) {
        Messages().Show(QStringLiteral("Access Denied"),
                        QStringLiteral("Invalid user name or password."), MessageIcon::Stop,
                        MessageButtons::Ok);
        return std::nullopt;
    }
    return user;
}

int Send(Dictionary& dictionary, const Record& user, const SyncRequest& request, int32_t encType) {
    // The sync file gets a FileManager of its own, owned here and released on every return.
    const std::unique_ptr<FileManager> syncFile = dictionary.Separate(DataFileId::SyncFile);
    if (!OpenSyncFileForSend(*syncFile, request.file.toStdString(), encType)) {
        return kExitFailed;
    }
    SyncSender sender(dictionary.Access(DataFileId::Passwords), *syncFile, user,
                      kCommandLineCommits);
    const int64_t total = sender.Total();
    {
        ProgressLine progress("Sending", total);
        // A negative total skips every step, but Finish still runs.
        while (total >= 0 && sender.Step()) {
            progress.Step();
        }
    }
    sender.Finish();
    // After a read failure the partly written sync file is discarded and no summary is shown.
    if (sender.ReadFailed()) {
        DiscardSyncFile(*syncFile);
        return kExitFailed;
    }
    syncFile->Close();
    ShowSendSummary(sender.Counts());
    // The run counts as done only when no record failed.
    return sender.Counts().failed == 0 ? kExitDone : kExitFailed;
}

int Receive(Dictionary& dictionary, const Record& user, const SyncRequest& request,
            int32_t encType) {
    const std::unique_ptr<FileManager> syncFile = dictionary.Separate(DataFileId::SyncFile);
    if (!OpenSyncFileForReceive(*syncFile, request.file.toStdString())) {
        return kExitFailed;
    }
    SyncReceiver receiver(dictionary.Access(DataFileId::Passwords), *syncFile, user,
                          request.password.toStdString(), encType);
    // Steps run only for a non-negative total. Finish, Close and the summary follow in every case.
    if (const int64_t total = receiver.Total(); total >= 0) {
        ProgressLine progress("Receiving", total);
        while (receiver.Step()) {
            progress.Step();
        }
    }
    receiver.Finish();
    syncFile->Close();
    ShowReceiveSummary(receiver.Counts());
    // Any mismatch, read failure or failed record gives exit 1, even though the summary was shown.
    const bool clean =
        !receiver.Mismatched() && !receiver.ReadFailed() && receiver.Counts().failed == 0;
    return clean ? kExitDone : kExitFailed;
}

}  // namespace

bool SyncRequest::Complete() const {
    // A value of only spaces counts as missing.
    return !user.trimmed().isEmpty() && !password.trimmed().isEmpty() && !file.trimmed().isEmpty();
}

std::optional<SyncRequest> SyncRequestOf(const CommandLine& commandLine) {
    QString direction = commandLine.Value({QStringLiteral("Sync"), QStringLiteral("SYNC")});
    // Only the first letter is kept, so "Sync=Out" becomes "O". The comparison below is
    // case-sensitive, so "Sync=in" asks for nothing.
    direction = direction.trimmed().left(1);
    if (direction.isEmpty()) {
        if (commandLine.HasSwitch({QStringLiteral("/SyncIn"), QStringLiteral("/SYNCIN"),
                                   QStringLiteral("/Syncin")})) {
            direction = QStringLiteral("I");
        }
        // Tested after the receive switches, so when both are given, "O" overwrites "I" and
        // sending wins.
        if (commandLine.HasSwitch({QStringLiteral("/SyncOut"), QStringLiteral("/Syncout"),
                                   QStringLiteral("/SYNCOUT")})) {
            direction = QStringLiteral("O");
        }
    }
    if (direction != QLatin1String("I") && direction != QLatin1String("O")) {
        return std::nullopt;
    }
    // A named value that is blank or only spaces falls back to the positional argument.
    const auto either = [](const QString& named, const QString& positional) {
        return named.trimmed().isEmpty() ? positional : named;
    };
    SyncRequest request;
    request.direction =
        direction == QLatin1String("I") ? SyncDirection::Receive : SyncDirection::Send;
    request.user = either(commandLine.Value({QStringLiteral("UserName"), QStringLiteral("Name"),
                                             QStringLiteral("NAME")}),
                          commandLine.Positional(2))
                       .left(128);
    request.password =
        either(commandLine.Value({QStringLiteral("Password"), QStringLiteral("PASSWORD")}),
               commandLine.Positional(3))
            .left(128);
    // The nested fallback gives the order "File=", then the 4th positional argument, then "FILE=".
    request.file =
        either(either(commandLine.Value(QStringLiteral("File")), commandLine.Positional(4)),
               commandLine.Value(QStringLiteral("FILE")))
            .left(255);
    return request;
}

std::optional<int> CommandLineSync(const CommandLine& commandLine, Dictionary& dictionary) {
    std::optional<SyncRequest> request = SyncRequestOf(commandLine);
    if (!request) {
        return std::nullopt;
    }
    if (!request->Complete()) {
        // The password is wiped before the early return, since the later wipe is not reached on
        // this path.
        WipeText(request->password);
        Messages().Show(QStringLiteral("Synchonization cancelled"),
                        QStringLiteral("Synchonization parameters incorrect.  Check command line."),
                        MessageIcon::Stop, MessageButtons::Ok);
        return kExitIncomplete;
    }
    int exitCode = kExitFailed;
    // If the password file and its related files cannot be opened, exitCode stays 1.
    if (dictionary.Relate(DataFileId::Passwords).OpenWithRelated() == CompletionLevel::Benign) {
        const std::optional<Record> user = LogIn(dictionary.Access(DataFileId::Users), *request);
        // The cipher is read only after a successful log-in. Nothing from either step leaves
        // exitCode at 1 and runs no transfer.
        const std::optional<int32_t> encType =
            user ? InstallationCipher(dictionary.Access(DataFileId::Configuration)) : std::nullopt;
        if (encType) {
            exitCode = request->direction == SyncDirection::Send
                           ? Send(dictionary, *user, *request, *encType)
                           : Receive(dictionary, *user, *request, *encType);
        }
    }
    // Reached on every path after the completeness check, so the request's password is wiped
    // whatever the outcome.
    WipeText(request->password);
    return exitCode;
}

}  // namespace ql
