#include "passwords/desktop_opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimerEvent>
#include <string>
#include <vector>

extern char** environ;

namespace ql {
namespace {

constexpr const char* kOpener = "xdg-open";
constexpr int kPollMs = 100;
// The opener decides within moments whether anything opens the address; a later end is that
// of the browser it went on to run, whose status says nothing about the opening.
constexpr qint64 kVerdictMs = 10000;
constexpr int kReapMs = 2000;

// Why the opener gave up, by its documented exit codes; empty when it succeeded.
QString OpenerFailure(int status) {
    if (WIFSIGNALED(status)) {
        return QObject::tr("The program that opens it was ended.");
    }
    switch (const int code = WEXITSTATUS(status)) {
        case 0:
            return {};
        case 2:
            return QObject::tr("The document is not there.");
        case 3:
            return QObject::tr("No program that opens it is installed.");
        default:
            return QObject::tr("The program that opens it failed (%1 ended with code %2).")
                .arg(QLatin1String(kOpener))
                .arg(code);
    }
}

// Waits for one opener without blocking: tells its failure while the verdict is due, and reaps
// it whenever it ends, then goes.
class OpenerWatch final : public QObject {
  public:
    OpenerWatch(pid_t pid, RecordLauncher::OpenFailed failed)
        : QObject(QCoreApplication::instance()), pid_(pid), failed_(std::move(failed)) {
        elapsed_.start();
        timer_ = startTimer(kPollMs);
    }

  protected:
    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() != timer_) {
            return;
        }
        int status = 0;
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == 0) {
            if (failed_ && elapsed_.elapsed() > kVerdictMs) {
                failed_ = nullptr;
                killTimer(timer_);
                timer_ = startTimer(kReapMs);
            }
            return;
        }
        killTimer(timer_);
        deleteLater();
        if (ended == pid_ && failed_) {
            if (const QString reason = OpenerFailure(status); !reason.isEmpty()) {
                failed_(reason);
            }
        }
    }

  private:
    pid_t pid_;
    RecordLauncher::OpenFailed failed_;
    QElapsedTimer elapsed_;
    int timer_ = 0;
};

}  // namespace

std::optional<bool> OpenWithDesktopOpener(const QUrl& url, RecordLauncher::OpenFailed failed) {
    const QString opener = QStandardPaths::findExecutable(QLatin1String(kOpener));
    if (opener.isEmpty()) {
        return std::nullopt;
    }
    // A local document goes by its path; every address here begins with "/" or a scheme, so
    // none reads as an option.
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    const std::string program = opener.toStdString();
    const std::string argument = target.toStdString();
    std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                               const_cast<char*>(argument.c_str()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int error =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return false;
    }
    new OpenerWatch(pid, std::move(failed));
    return true;
}

}  // namespace ql
