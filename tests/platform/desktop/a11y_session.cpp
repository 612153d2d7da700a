/*
 * Sets up a private D-Bus session bus and the desktop accessibility bus for one X display, and
 * starts test windows that report over standard output. AccessibilityBus::Start writes a bus
 * config into a fresh temporary folder, runs dbus-daemon, and reads the address it prints. It then
 * exports that address and the display to this process, starts the accessibility bus launcher, and
 * polls it through Send until it answers. The destructor first finds every process below the two
 * children in /proc, then ends them and removes the folder. AccessibleSession::Start chains
 * server, desktop, bus and EnableAccessibility, and stops at the first failure.
 */
#include "a11y_session.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace ql::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The parent of `pid` and its state letter, from /proc; false when it is gone.
bool ProcessState(pid_t pid, pid_t* parent, char* state) {
    // Reads a line of the form "pid (command) S ppid ...".
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) {
        return false;
    }
    // Example: in "12 (a b) S 7 ..." the last ')' is at index 7, so the state 'S' is at 9 and the
    // parent id starts at 11. The size check keeps both of those indexes inside the line.
    const size_t close = line.rfind(')');  // the command name may hold blanks and parentheses
    if (close == std::string::npos || close + 4 >= line.size()) {
        return false;
    }
    *state = line[close + 2];
    *parent = static_cast<pid_t>(std::atol(line.c_str() + close + 4));
    return true;
}

bool Gone(pid_t pid) {
    pid_t parent = 0;
    char state = 0;
    // A zombie has already exited and only waits to be reaped, so it counts as gone.
    return !ProcessState(pid, &parent, &state) || state == 'Z';
}

// Every process below `root`, found by their parents' ids while `root` still holds them.
std::vector<pid_t> Descendants(pid_t root) {
    std::vector<pid_t> found{root};
    // `found` grows while it is walked, which gives a breadth-first search. The index loop stays
    // valid across push_back, where an iterator would not. Each entry costs one full scan of
    // /proc.
    for (size_t i = 0; i < found.size(); ++i) {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            // Skips non-numeric entries of /proc, which are not processes.
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            const pid_t pid = std::atoi(name.c_str());
            pid_t parent = 0;
            char state = 0;
            // A process that exits between the listing and the read fails ProcessState and is
            // skipped.
            if (ProcessState(pid, &parent, &state) && parent == found[i]) {
                found.push_back(pid);
            }
        }
    }
    // Drops `root` itself, so only its descendants are returned.
    found.erase(found.begin());
    return found;
}

// Ends the processes by their ids: asked first, forced after a few seconds.
void End(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids) {
        // Every process gets SIGTERM before any waiting, so they shut down together under one
        // shared 3-second deadline.
        kill(pid, SIGTERM);
    }
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    for (pid_t pid : pids) {
        while (!Gone(pid) && MsLeft(deadline) > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Processes still alive after the deadline are killed outright.
        if (!Gone(pid)) {
            kill(pid, SIGKILL);
        }
    }
}

constexpr const char* kLauncher = "/usr/libexec/at-spi-bus-launcher";

}  // namespace

std::unique_ptr<AccessibilityBus> AccessibilityBus::Start(const XServer& server,
                                                          std::string* error) {
    auto bus = std::unique_ptr<AccessibilityBus>(new AccessibilityBus);
    // mkdtemp fills in the X's in place, so `dir` then holds the real folder path used for the
    // socket and the config.
    char dir[] = "/tmp/ql-a11y-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        *error = "cannot make a folder for the session bus";
        return nullptr;
    }
    bus->configPath_ = std::string(dir) + "/session.conf";
    // The bus listens on a socket inside the temporary folder and has a default policy that allows
    // every send, eavesdrop and name ownership.
    std::ofstream(bus->configPath_)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:dir="
        << dir
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
           "<allow own=\"*\"/></policy></busconfig>\n";
    bus->session_ = ChildProcess::Start(
        {"dbus-daemon", "--config-file=" + bus->configPath_, "--nofork", "--print-address=1"}, "",
        true);
    if (!bus->session_) {
        *error = "cannot start dbus-daemon";
        return nullptr;
    }
    std::vector<std::string> lines;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // The loop body is empty: ReadLines does the work. Waiting stops at the first line, at the
    // deadline, or when a read fails.
    while (lines.empty() && MsLeft(deadline) > 0 &&
           bus->session_->ReadLines(lines, MsLeft(deadline))) {
    }
    if (lines.empty() || lines[0].empty()) {
        *error = "the session bus did not report its address";
        return nullptr;
    }
    bus->address_ = lines[0];
    // These settings reach this process and every child started after this point.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus->address_.c_str(), 1);
    setenv("DISPLAY", server.display().c_str(), 1);
    // Removed so that no accessibility bus address inherited from the surrounding environment is
    // used instead of the launcher's.
    unsetenv("AT_SPI_BUS_ADDRESS");
    if (access(kLauncher, X_OK) != 0) {
        *error = std::string("no accessibility bus launcher at ") + kLauncher;
        return nullptr;
    }
    bus->launcher_ = ChildProcess::Start({kLauncher, "--launch-immediately"}, server.display(),
                                         false, bus->Environment());
    if (!bus->launcher_) {
        *error = "cannot start the accessibility bus launcher";
        return nullptr;
    }
    const auto ready = Clock::now() + std::chrono::seconds(20);
    // Polls GetAddress every 100 ms for up to 20 seconds. It gives up early if the launcher has
    // already exited.
    while (!bus->Send({"--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"})) {
        if (MsLeft(ready) == 0 || !bus->launcher_->Running()) {
            *error = "the accessibility bus did not come up";
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return bus;
}

AccessibilityBus::~AccessibilityBus() {
    // The launcher's bus and the registry it starts are not our children: they are found, and
    // ended by id, before the launcher goes and they lose their parent.
    std::vector<pid_t> started;
    for (const auto* process : {launcher_.get(), session_.get()}) {
        if (process != nullptr && process->pid() > 0) {
            const auto below = Descendants(process->pid());
            started.insert(started.end(), below.begin(), below.end());
        }
    }
    // The launcher goes first; the collected descendants are then ended by id, and the session
    // daemon last.
    launcher_.reset();
    End(started);
    session_.reset();
    // configPath_ is set only after mkdtemp succeeded, so an empty path means there is no folder
    // to remove.
    if (!configPath_.empty()) {
        std::error_code ignored;
        // Removes the whole temporary folder, socket included; errors are ignored during teardown.
        std::filesystem::remove_all(std::filesystem::path(configPath_).parent_path(), ignored);
    }
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

std::vector<std::string> AccessibilityBus::Environment() const {
    return {"DBUS_SESSION_BUS_ADDRESS=" + address_, "GSETTINGS_BACKEND=memory"};
}

bool AccessibilityBus::Send(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"dbus-send", "--session", "--print-reply",
                                  "--reply-timeout=2000"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto sender = ChildProcess::Start(argv, "", true, Environment());
    if (!sender) {
        return false;
    }
    std::vector<std::string> lines;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // Reads the sender's output until it ends, a read fails, or 5 seconds pass.
    while (MsLeft(deadline) > 0 && sender->ReadLines(lines, MsLeft(deadline))) {
    }
    // With --print-reply, a successful call prints a first line beginning "method return";
    // anything else counts as failure.
    return !lines.empty() && lines[0].starts_with("method return");
}

bool AccessibilityBus::EnableAccessibility() {
    return Send({"--dest=org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                 "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"});
}

AccessibleSession AccessibleSession::Start(bool withWindowManager) {
    AccessibleSession s;
    // Each failing step leaves its reason in `problem` and returns the partly filled session.
    s.server = XServer::Start(withWindowManager, &s.problem);
    if (!s.server) {
        return s;
    }
    s.desktop = X11Desktop::Open(s.server->display(), &s.problem);
    if (!s.desktop) {
        return s;
    }
    s.bus = AccessibilityBus::Start(*s.server, &s.problem);
    // A bus that refuses IsEnabled is dropped, so callers see no bus and the reason in `problem`.
    if (s.bus && !s.bus->EnableAccessibility()) {
        s.problem = "the accessibility bus did not take IsEnabled";
        s.bus.reset();
    }
    return s;
}

std::unique_ptr<ControlsWindow> ControlsWindow::Start(Toolkit toolkit, const XServer& server,
                                                      const AccessibilityBus& bus,
                                                      const std::vector<std::string>& options) {
    return Start(toolkit, server, options, bus.Environment());
}

std::unique_ptr<ControlsWindow> ControlsWindow::Start(Toolkit toolkit, const XServer& server,
                                                      const std::vector<std::string>& options,
                                                      std::vector<std::string> environment) {
    std::vector<std::string> argv;
    if (toolkit == Toolkit::Qt) {
        // The Qt helper is a program of its own; the GTK one is a Python script run by python3.
        argv = {QL_QT_CONTROLS_WINDOW};
    } else {
        argv = {"/usr/bin/python3", QL_GTK_CONTROLS_WINDOW};
    }
    argv.insert(argv.end(), options.begin(), options.end());
    environment.push_back("QT_QPA_PLATFORM=xcb");  // the tests themselves run offscreen
    auto window = std::unique_ptr<ControlsWindow>(new ControlsWindow);
    window->process_ = ChildProcess::Start(argv, server.display(), true, environment);
    if (!window->process_) {
        return nullptr;
    }
    std::vector<std::string> lines;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (MsLeft(deadline) > 0) {
        // A failed read, such as one after the helper exits, ends the wait with nullptr.
        if (!window->process_->ReadLines(lines, MsLeft(deadline))) {
            return nullptr;
        }
        for (const auto& line : lines) {
            if (line == "ready") {
                return window;
            }
        }
    }
    return nullptr;
}

std::string ControlsWindow::WaitForText(const std::string& expected, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (text_ != expected && MsLeft(deadline) > 0) {
        std::vector<std::string> lines;
        // Waits in slices of at most 50 ms, so the loop can stop as soon as text_ matches.
        if (!process_->ReadLines(lines, std::min(MsLeft(deadline), 50))) {
            break;
        }
        for (const auto& line : lines) {
            if (line.starts_with("text ")) {
                // Each report replaces the previous text, so text_ holds the latest one.
                text_.clear();
                // Decodes hex pairs after "text ": "text 6869" gives "hi". A trailing unpaired
                // digit is ignored.
                for (size_t i = 5; i + 1 < line.size(); i += 2) {
                    text_.push_back(static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16)));
                }
            }
        }
    }
    return text_;
}

}  // namespace ql::testing
