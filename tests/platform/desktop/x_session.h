#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"

namespace ql::testing {

// Milliseconds until `deadline`, 0 once it has passed.
int MsLeft(std::chrono::steady_clock::time_point deadline);

// A child process that is ended (SIGTERM, then SIGKILL) and reaped when this goes away.
class ChildProcess {
  public:
    // Starts `argv` with DISPLAY (when given), LC_ALL=C.UTF-8 and `extraEnvironment` ("NAME=value")
    // set; standard output goes to a pipe read through ReadLines() when `captureOutput`, else to
    // /dev/null. Descriptors opened without O_CLOEXEC are inherited.
    static std::unique_ptr<ChildProcess> Start(
        const std::vector<std::string>& argv, const std::string& display, bool captureOutput,
        const std::vector<std::string>& extraEnvironment = {});
    ~ChildProcess();
    pid_t pid() const { return pid_; }
    bool Running();
    // Waits at most `timeoutMs` for the process to end; true when it has ended.
    bool WaitForExit(int timeoutMs);
    // Once the process has ended: its exit code, or 128 plus the signal that ended it; -1 before.
    int ExitStatus() const { return exitStatus_; }
    // Appends the complete lines that have arrived to `lines`, waiting at most `timeoutMs` for
    // the first; false once the output has ended.
    bool ReadLines(std::vector<std::string>& lines, int timeoutMs);

  private:
    bool Reaped();

    pid_t pid_ = -1;
    int exitStatus_ = -1;
    int out_ = -1;
    std::string partial_;
};

// An Xvfb server on a display number of its own choosing, optionally with openbox running.
class XServer {
  public:
    static std::unique_ptr<XServer> Start(bool withWindowManager, std::string* error);
    const std::string& display() const { return display_; }
    bool hasWindowManager() const { return wm_ != nullptr; }

  private:
    std::string display_;
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> wm_;
};

// The server a test program shares between its cases (one with openbox, one without), started
// on first use and kept to the end of the program.
XServer& SharedServer(bool withWindowManager);

// One event line of the recorder (see recorder/x11_recorder.cpp).
struct RecordedEvent {
    std::string kind;  // key-press, key-release, button-press, button-release, focus-in, ...
    unsigned long detail = 0;  // keysym or button
    unsigned int state = 0;
    int x = 0, y = 0;
    std::string text;  // UTF-8 produced by a key press
};

// The recorder window, started on a server and waited for until it is mapped and exposed.
class Recorder {
  public:
    static std::unique_ptr<Recorder> Start(const XServer& server, const std::string& title,
                                           const std::string& className = "Recorder",
                                           const std::string& childName = "",
                                           bool legacyTitle = false, int lagMs = 0,
                                           bool answersPing = true);
    WindowHandle window() const { return window_; }
    pid_t pid() const { return process_->pid(); }
    WindowHandle child() const { return child_; }

    // Reads what has arrived until `done` holds for the events so far, for at most `timeoutMs`.
    bool WaitFor(const std::function<bool(const std::vector<RecordedEvent>&)>& done, int timeoutMs);
    // Waits until the key presses have produced at least `characters` characters (or the time
    // is up) and returns all the text they produced.
    std::string WaitForText(size_t characters, int timeoutMs);
    const std::vector<RecordedEvent>& events() const { return events_; }
    void Clear() { events_.clear(); }

  private:
    void Take(const std::vector<std::string>& lines);
    std::unique_ptr<ChildProcess> process_;
    WindowHandle window_ = 0, child_ = 0;
    std::vector<RecordedEvent> events_;
};

// The server's keyboard map: every key code's key symbols, from the lowest key code up.
std::vector<unsigned long> KeyboardMap(const std::string& display);

// Number of characters of a UTF-8 text.
size_t CharacterCount(const std::string& utf8);

}  // namespace ql::testing
