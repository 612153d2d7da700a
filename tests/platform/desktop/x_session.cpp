#include "x_session.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

extern char** environ;

namespace ql::testing {

using Clock = std::chrono::steady_clock;

std::vector<unsigned long> KeyboardMap(const std::string& display) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (dpy == nullptr) {
        return {};
    }
    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(dpy, &minCode, &maxCode);
    KeySym* syms =
        XGetKeyboardMapping(dpy, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
    std::vector<unsigned long> map(syms, syms + (maxCode - minCode + 1) * perCode);
    XFree(syms);
    XCloseDisplay(dpy);
    return map;
}

int MsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

namespace {

std::string FromHex(const std::string& hex) {
    std::string out;
    if (hex == "-") {
        return out;
    }
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

}  // namespace

size_t CharacterCount(const std::string& utf8) {
    size_t n = 0;
    for (unsigned char c : utf8) {
        n += (c & 0xC0) != 0x80;
    }
    return n;
}

std::unique_ptr<ChildProcess> ChildProcess::Start(
    const std::vector<std::string>& argv, const std::string& display, bool captureOutput,
    const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> env;
    std::vector<std::string> replaced{"DISPLAY=", "LC_ALL="};
    for (const auto& extra : extraEnvironment) {
        replaced.push_back(extra.substr(0, extra.find('=') + 1));
    }
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::none_of(replaced.begin(), replaced.end(), [&](const std::string& name) {
                return std::strncmp(*e, name.c_str(), name.size()) == 0;
            })) {
            env.emplace_back(*e);
        }
    }
    if (!display.empty()) {
        env.push_back("DISPLAY=" + display);
    }
    env.push_back("LC_ALL=C.UTF-8");
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp, args;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> argvCopy = argv;
    for (auto& a : argvCopy) {
        args.push_back(a.data());
    }
    args.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captureOutput) {
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            return nullptr;
        }
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    auto child = std::unique_ptr<ChildProcess>(new ChildProcess);
    const int rc = posix_spawnp(&child->pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (captureOutput) {
        close(pipeFds[1]);
        child->out_ = pipeFds[0];
    }
    if (rc != 0) {
        child->pid_ = -1;
        return nullptr;
    }
    return child;
}

ChildProcess::~ChildProcess() {
    if (out_ >= 0) {
        close(out_);
    }
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool ChildProcess::WaitForExit(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pid_ > 0) {
        if (Reaped()) {
            return true;
        }
        if (MsLeft(deadline) == 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool ChildProcess::Running() {
    return pid_ > 0 && !Reaped();
}

bool ChildProcess::Reaped() {
    int status = 0;
    const pid_t reaped = waitpid(pid_, &status, WNOHANG);
    if (reaped == 0) {
        return false;
    }
    if (reaped == pid_) {
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_ = -1;
    return true;
}

bool ChildProcess::ReadLines(std::vector<std::string>& lines, int timeoutMs) {
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) {
        return true;
    }
    char buffer[65536];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) {
        return false;
    }
    partial_.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t nl; (nl = partial_.find('\n', start)) != std::string::npos; start = nl + 1) {
        lines.push_back(partial_.substr(start, nl - start));
    }
    partial_.erase(0, start);
    return true;
}

std::unique_ptr<XServer> XServer::Start(bool withWindowManager, std::string* error) {
    int fds[2];
    if (pipe(fds) != 0) {  // the write end must reach Xvfb
        *error = "pipe failed";
        return nullptr;
    }
    auto server = std::unique_ptr<XServer>(new XServer);
    server->server_ = ChildProcess::Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                           "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                                          "", false);
    close(fds[1]);
    if (!server->server_) {
        close(fds[0]);
        *error = "cannot start Xvfb";
        return nullptr;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (number.find('\n') == std::string::npos && MsLeft(deadline) > 0) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, MsLeft(deadline)) <= 0) {
            break;
        }
        char c[16];
        const ssize_t n = read(fds[0], c, sizeof c);
        if (n <= 0) {
            break;
        }
        number.append(c, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        *error = "Xvfb did not report its display";
        return nullptr;
    }
    server->display_ = ":" + number.substr(0, number.find('\n'));
    if (!withWindowManager) {
        return server;
    }
    server->wm_ = ChildProcess::Start({"openbox", "--sm-disable"}, server->display_, false);
    if (!server->wm_) {
        *error = "cannot start openbox";
        return nullptr;
    }
    // Ready once the window manager names its check window on the root.
    Display* dpy = XOpenDisplay(server->display_.c_str());
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom stacking = XInternAtom(dpy, "_NET_CLIENT_LIST_STACKING", False);
    bool ready = false;
    const auto wmDeadline = Clock::now() + std::chrono::seconds(20);
    while (!ready && MsLeft(wmDeadline) > 0 && server->wm_->Running()) {
        int nprops = 0;
        Atom* props = XListProperties(dpy, DefaultRootWindow(dpy), &nprops);
        bool hasCheck = false, hasStacking = false;
        for (int i = 0; i < nprops; ++i) {
            hasCheck |= props[i] == check;
            hasStacking |= props[i] == stacking;
        }
        if (props != nullptr) {
            XFree(props);
        }
        ready = hasCheck && hasStacking;
        if (!ready) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    XCloseDisplay(dpy);
    if (!ready) {
        *error = "openbox did not come up";
        return nullptr;
    }
    return server;
}

XServer& SharedServer(bool withWindowManager) {
    static std::unique_ptr<XServer> servers[2];
    std::unique_ptr<XServer>& server = servers[withWindowManager ? 1 : 0];
    if (!server) {
        std::string error;
        server = XServer::Start(withWindowManager, &error);
        if (!server) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
    }
    return *server;
}

std::unique_ptr<Recorder> Recorder::Start(const XServer& server, const std::string& title,
                                          const std::string& className,
                                          const std::string& childName, bool legacyTitle, int lagMs,
                                          bool answersPing) {
    std::vector<std::string> argv{QL_RECORDER_PATH, "--title", title, "--class", className};
    if (!childName.empty()) {
        argv.insert(argv.end(), {"--child", childName});
    }
    if (legacyTitle) {
        argv.push_back("--legacy-title");
    }
    if (lagMs > 0) {
        argv.insert(argv.end(), {"--lag-ms", std::to_string(lagMs)});
    }
    if (!answersPing) {
        argv.push_back("--no-ping");
    }
    auto recorder = std::unique_ptr<Recorder>(new Recorder);
    recorder->process_ = ChildProcess::Start(argv, server.display(), true);
    if (!recorder->process_) {
        return nullptr;
    }
    std::vector<std::string> lines;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (MsLeft(deadline) > 0) {
        if (!recorder->process_->ReadLines(lines, MsLeft(deadline))) {
            return nullptr;
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            unsigned long window = 0, child = 0;
            if (std::sscanf(lines[i].c_str(), "ready %lu %lu", &window, &child) == 2) {
                recorder->window_ = static_cast<WindowHandle>(window);
                recorder->child_ = static_cast<WindowHandle>(child);
                recorder->Take({lines.begin() + static_cast<ptrdiff_t>(i) + 1, lines.end()});
                return recorder;
            }
        }
    }
    return nullptr;
}

void Recorder::Take(const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        std::istringstream in(line);
        RecordedEvent e;
        in >> e.kind;
        if (e.kind.starts_with("key-") || e.kind.starts_with("button-")) {
            std::string detail, state, text;
            in >> detail >> state >> e.x >> e.y >> text;
            e.detail = std::stoul(detail, nullptr, e.kind.starts_with("key-") ? 16 : 10);
            e.state = static_cast<unsigned int>(std::stoul(state, nullptr, 16));
            e.text = FromHex(text);
        }
        events_.push_back(std::move(e));
    }
}

bool Recorder::WaitFor(const std::function<bool(const std::vector<RecordedEvent>&)>& done,
                       int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done(events_)) {
        if (MsLeft(deadline) == 0) {
            return false;
        }
        std::vector<std::string> lines;
        if (!process_->ReadLines(lines, std::min(MsLeft(deadline), 50))) {
            return done(events_);
        }
        Take(lines);
    }
    return true;
}

std::string Recorder::WaitForText(size_t characters, int timeoutMs) {
    std::string text;
    const auto typed = [&](const std::vector<RecordedEvent>& events) {
        text.clear();
        for (const auto& e : events) {
            if (e.kind == "key-press") {
                text += e.text;
            }
        }
        return CharacterCount(text) >= characters;
    };
    WaitFor(typed, timeoutMs);
    typed(events_);
    return text;
}

}  // namespace ql::testing
