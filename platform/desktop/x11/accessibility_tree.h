#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/desktop.h"

namespace ql {

// What other applications' windows show, as the desktop's accessibility service (AT-SPI 2)
// publishes it: Qt, GTK and browser windows draw their controls themselves and have no X child
// windows to read, but they describe every control (its role, its name, the text it holds) to
// this service for screen readers.
//
// The controls are read on a thread of its own, over a D-Bus connection of its own: a window of
// a few hundred controls takes a few tenths of a second, and an application that does not answer
// takes the time-outs, which no window of the program may wait for. A reading is asked for with
// Request() and its answer collected with Take() from any one thread. The service is looked for
// on first use; when it is not running Problem() says so, and it is looked for again now and
// then, so starting the service later is enough. Every call to another application is bounded in
// time, and so is a whole window's reading.
class AccessibilityTree {
  public:
    // `displayName` is the X display whose root window may publish the service's bus address.
    explicit AccessibilityTree(std::string displayName);
    // Waits for a reading under way to end (its calls are bounded in time).
    ~AccessibilityTree();
    AccessibilityTree(const AccessibilityTree&) = delete;
    AccessibilityTree& operator=(const AccessibilityTree&) = delete;

    struct Reading {
        // Read; NoAnswer when the application did not answer in time; Unreadable when the
        // service is not running.
        ChildWindowsReading::Outcome outcome = ChildWindowsReading::Outcome::Read;
        // The controls inside the window, children before their own children: `text` is a
        // control's name and, as an entry of its own, the text it holds (never that of a
        // password field); `className` is its role ("push button", "label", "text", ...);
        // `handle` is 0, as controls have no window of their own. Empty when the window is not
        // published, did not answer in full, or is one of this process's own.
        std::vector<WindowInfo> controls;
    };

    // Asks for the controls inside the window titled `title` of process `pid` (0 when the
    // window does not say). Returns the request's number.
    uint64_t Request(uint32_t pid, std::string title);
    // The answer once it has come (it is then forgotten); nullopt while it has not.
    std::optional<Reading> Take(uint64_t request);
    // Forgets a request whose answer is no longer wanted.
    void Drop(uint64_t request);

    // Why no window's controls can be read, or "" when they can or the service has not been
    // looked for yet (it is then looked for).
    std::string Problem();

    // The message the lists and the send engine show when the service is not running.
    static const char* const kNotRunning;

    struct Connection;  // the service's bus, used by the reading thread alone

  private:
    struct Job {
        uint64_t id = 0;
        uint32_t pid = 0;
        std::string title;
    };
    void Run();
    Reading Read(uint32_t pid, const std::string& title);
    bool Connect();

    const std::string displayName_;
    std::unique_ptr<Connection> connection_;  // reading thread only

    std::mutex mutex_;  // guards what follows
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::map<uint64_t, Reading> answers_;
    uint64_t nextId_ = 1;
    uint64_t reading_ = 0;  // the request being read, 0 when none or dropped
    bool lookForService_ = false;
    bool lookedForService_ = false;
    std::string problem_;
    bool stop_ = false;

    std::thread thread_;
};

}  // namespace ql
