#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/x11/x11_desktop.h"
#include "x_session.h"

namespace ql::testing {

// A D-Bus session bus for one X server with the desktop's accessibility service on it, as a
// desktop session starts them. The session bus starts no services on demand and the service keeps
// its settings in memory, so nothing of the user's own desktop is read or changed. Every process
// started here, and every process those started, is ended by its id when this goes away.
class AccessibilityBus {
  public:
    // Starts both buses and points this process at them (DBUS_SESSION_BUS_ADDRESS, DISPLAY).
    // nullptr, with the reason, when they do not come up in time.
    static std::unique_ptr<AccessibilityBus> Start(const XServer& server, std::string* error);
    ~AccessibilityBus();
    const std::string& sessionAddress() const { return address_; }
    // The environment that puts a program on these buses.
    std::vector<std::string> Environment() const;
    // Turns the desktop's accessibility on, as a screen reader or the desktop's settings do: Qt
    // and browsers publish their controls only when it is on as they start. False on failure.
    bool EnableAccessibility();

  private:
    // Runs dbus-send on the session bus with `arguments`; true when it answered in time.
    bool Send(const std::vector<std::string>& arguments);
    std::string configPath_;
    std::string address_;
    std::unique_ptr<ChildProcess> session_;
    std::unique_ptr<ChildProcess> launcher_;
};

// A window of a real toolkit with a label, a line edit and a button (see controls/), started on a
// server and waited for until it is shown. Qt's takes further --password and --buttons options.
class ControlsWindow {
  public:
    enum class Toolkit { Qt, Gtk };
    static std::unique_ptr<ControlsWindow> Start(Toolkit toolkit, const XServer& server,
                                                 const AccessibilityBus& bus,
                                                 const std::vector<std::string>& options);
    // The same with no accessibility bus, for the tests that only type into the window; with
    // `environment` ("NAME=value") added to the program's own.
    static std::unique_ptr<ControlsWindow> Start(Toolkit toolkit, const XServer& server,
                                                 const std::vector<std::string>& options,
                                                 std::vector<std::string> environment = {});
    pid_t pid() const { return process_->pid(); }
    // The line edit's text as last reported, after waiting at most `timeoutMs` for it to
    // become `expected`.
    std::string WaitForText(const std::string& expected, int timeoutMs);

  private:
    std::unique_ptr<ChildProcess> process_;
    std::string text_;
};

// Xvfb, the buses with the desktop's accessibility turned on, and an X11 desktop on them.
struct AccessibleSession {
    // What could not be had is told in `problem`: without `server` or `desktop` the X side
    // failed; without `bus` the buses did, which the tests take as a reason to skip.
    static AccessibleSession Start(bool withWindowManager);
    std::unique_ptr<XServer> server;
    std::unique_ptr<AccessibilityBus> bus;
    std::unique_ptr<X11Desktop> desktop;
    std::string problem;
};

}  // namespace ql::testing
