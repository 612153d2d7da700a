// The quillock program as a user starts it: a fresh data folder, a real X server, the frame
// closed the way the desktop closes windows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/desktop/x11/x11_desktop.h"
#include "x_session.h"

// Last: Xlib's macros (Status, None) break Qt's and GoogleTest's headers.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
// clang-format off
#include <X11/Xlib.h>
// clang-format on

namespace ql::testing {
namespace {

using std::chrono::steady_clock;

// The program started with its own process, so its exit status can be read.
class Quillock {
  public:
    // `coreDumps`: started the way a user with core dumps switched on starts it.
    Quillock(const std::string& display, const QString& dataFolder, bool coreDumps = false) {
        const std::string data = "Data=" + dataFolder.toStdString();
        pid_ = fork();
        if (pid_ == 0) {
            if (coreDumps) {
                const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
                setrlimit(RLIMIT_CORE, &unlimited);
                // In the sanitizer tree the crash stays the system's: the sanitizer neither
                // catches the signal nor switches core files off itself, so what keeps the
                // core file away is the program alone.
                const char* asan = std::getenv("ASAN_OPTIONS");
                const std::string options =
                    std::string(asan != nullptr ? asan : "") + ":handle_segv=0:disable_coredump=0";
                setenv("ASAN_OPTIONS", options.c_str(), 1);
            }
            setenv("DISPLAY", display.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            unsetenv("SESSION_MANAGER");
            execl(QL_QUILLOCK_PATH, QL_QUILLOCK_PATH, data.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Quillock() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    // The exit status, or -1 when the program has not ended within the time.
    int WaitForExit(std::chrono::milliseconds limit) {
        const auto deadline = steady_clock::now() + limit;
        while (steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
    bool exited_ = false;
};

class FrameE2E : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string error;
        server_ = XServer::Start(false, &error).release();
        ASSERT_NE(server_, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(server_, nullptr);
        std::string error;
        desktop_ = X11Desktop::Open(server_->display(), &error);
        ASSERT_NE(desktop_, nullptr) << error;
        ASSERT_TRUE(data_.isValid());
    }

    // The frame's window, found by its title.
    WindowHandle WaitForFrame(std::chrono::seconds limit) {
        const auto deadline = steady_clock::now() + limit;
        while (steady_clock::now() < deadline) {
            for (const WindowInfo& w : desktop_->TopLevelWindows()) {
                if (w.text == "Quillock") {
                    return w.handle;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    }

    // What a window manager sends when the user closes a window.
    void RequestClose(WindowHandle window) {
        Display* dpy = XOpenDisplay(server_->display().c_str());
        ASSERT_NE(dpy, nullptr);
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, window, False, NoEventMask, &event);
        XFlush(dpy);
        XCloseDisplay(dpy);
    }

    void ExpectEncryptedDataFiles() {
        const QStringList files = QDir(data_.path()).entryList({"*.TPS"}, QDir::Files);
        EXPECT_TRUE(files.contains("QL_DATA.TPS")) << files.join(' ').toStdString();
        for (const QString& name : files) {
            QFile file(QDir(data_.path()).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray head = file.read(16);
            EXPECT_EQ(head.size(), 16) << name.toStdString();
            EXPECT_FALSE(head.startsWith("SQLite format 3")) << name.toStdString();
        }
    }

    static XServer* server_;
    std::unique_ptr<X11Desktop> desktop_;
    QTemporaryDir data_;
};

XServer* FrameE2E::server_ = nullptr;

TEST_F(FrameE2E, TheDesktopsCloseRequestEndsTheProgramCleanly) {
    Quillock program(server_->display(), data_.path());
    const WindowHandle frame = WaitForFrame(std::chrono::seconds(30));
    ASSERT_NE(frame, 0u) << "no window titled Quillock";
    RequestClose(frame);
    EXPECT_EQ(program.WaitForExit(std::chrono::seconds(20)), 0);
    ExpectEncryptedDataFiles();
}

// kill's SIGTERM and the end of the terminal it was started from (SIGHUP).
TEST_F(FrameE2E, TerminationSignalsEndTheProgramCleanly) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        Quillock program(server_->display(), data_.path());
        ASSERT_NE(WaitForFrame(std::chrono::seconds(30)), 0u);
        kill(program.pid(), signal);
        EXPECT_EQ(program.WaitForExit(std::chrono::seconds(20)), 0);
        ExpectEncryptedDataFiles();
    }
}

// Its memory holds the cipher key and typed passwords: a crash must not leave them in a core
// file in the data folder, even for a user who has core dumps switched on.
TEST_F(FrameE2E, ACrashLeavesNoCoreFile) {
    Quillock program(server_->display(), data_.path(), true);
    ASSERT_NE(WaitForFrame(std::chrono::seconds(30)), 0u);
    QFile limits(QStringLiteral("/proc/%1/limits").arg(program.pid()));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    const QString coreLimit = QString::fromLatin1(limits.readAll())
                                  .split(QLatin1Char('\n'))
                                  .filter(QStringLiteral("Max core file size"))
                                  .value(0)
                                  .simplified();
    EXPECT_EQ(coreLimit, "Max core file size 0 0 bytes");
    kill(program.pid(), SIGSEGV);
    EXPECT_EQ(program.WaitForExit(std::chrono::seconds(20)), 128 + SIGSEGV);
    EXPECT_TRUE(QDir(data_.path()).entryList({"core*"}, QDir::Files).isEmpty())
        << QDir(data_.path()).entryList().join(' ').toStdString();
}

}  // namespace
}  // namespace ql::testing
