#include "passwords/termination_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <iterator>

#include "platform/runtime/message_service.h"

namespace ql {
namespace {

int signalPipe[2] = {-1, -1};
// The signals that ask a program to end: kill's default, Ctrl+C, and the end of the terminal
// or session it was started from.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction previous[std::size(kSignals)];

void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
        }
        onSignal_();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &action, &previous[i]);
    }
}

TerminationSignals::~TerminationSignals() {
    if (notifier_ == nullptr) {
        return;
    }
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &previous[i], nullptr);
    }
    delete notifier_;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

namespace {

// The code that asked a message box waits for its answer deep in the window it belongs to; a
// window closed under it would be deleted before that code runs on. So the waiting boxes are
// answered as Escape answers them, and the window closes once every one has returned.
void CloseAfterWaitingDialogs(const QPointer<QWidget>& window) {
    if (!window) {
        return;
    }
    if (Messages().EndWaitingDialogs()) {
        QMetaObject::invokeMethod(
            qApp, [window] { CloseAfterWaitingDialogs(window); }, Qt::QueuedConnection);
        return;
    }
    window->close();
}

}  // namespace

int RunMainWindow(QWidget* window, const std::function<int()>& run) {
    const QPointer<QWidget> open(window);
    const auto close = [open] { CloseAfterWaitingDialogs(open); };
    TerminationSignals terminationSignals(close);
    const QMetaObject::Connection sessionEnd =
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, close);
    const int exitCode = run();
    QObject::disconnect(sessionEnd);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return exitCode;
}

}  // namespace ql
