/*
 * Times when a process's window is first drawn on an X display, and reads a process's resident
 * memory. Open connects, checks for the DAMAGE extension, ignores X errors and selects creation
 * events on the root window. WaitForPaint then gives each newly created top-level window a damage
 * object, and returns the arrival time of the first damage from a viewable window whose
 * _NET_WM_PID is the pid. Reset forgets the windows and drops queued events between processes;
 * State holds the display, the watched windows and their damage objects.
 */
#include "painted_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <fstream>
#include <set>
#include <sstream>

namespace ql::bench {

using Clock = std::chrono::steady_clock;

namespace {

// Windows go away while they are looked at, and input-only ones take no damage: such errors
// are expected here and ignored.
int IgnoreErrors(Display*, XErrorEvent*) {
    // Installed for the whole process by Open; returning 0 lets Xlib carry on after any error.
    return 0;
}

}  // namespace

struct PaintedWindowWatch::State {
    Display* display = nullptr;
    int damageEvent = 0;
    Atom pidAtom = None;
    // Windows already given a damage object, so that none gets two.
    std::set<Window> watched;
    // Kept so that Reset can destroy them.
    std::set<Damage> damages;

    void Watch(Window window) {
        if (!watched.insert(window).second) {
            return;
        }
        // With ReportNonEmpty the server sends one notice when the damage goes from empty to
        // non-empty. WaitForPaint subtracts the damage so that it hears of the next drawing.
        damages.insert(XDamageCreate(display, window, XDamageReportNonEmpty));
    }

    // 0 when the window has no 32-bit _NET_WM_PID; Xlib hands format-32 data back as longs, hence
    // the unsigned long read.
    pid_t PidOf(Window window) const {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        pid_t pid = 0;
        if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr && count == 1 && format == 32) {
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        }
        if (data != nullptr) {
            XFree(data);
        }
        return pid;
    }

    bool Viewable(Window window) const {
        XWindowAttributes attributes;
        // IsViewable needs the window and all its ancestors mapped; a failed query counts as not
        // viewable.
        return XGetWindowAttributes(display, window, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    }
};

PaintedWindowWatch::PaintedWindowWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

PaintedWindowWatch::~PaintedWindowWatch() {
    if (state_->display != nullptr) {
        XCloseDisplay(state_->display);
    }
}

std::unique_ptr<PaintedWindowWatch> PaintedWindowWatch::Open(const std::string& display,
                                                             std::string* error) {
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(display.c_str());
    if (state->display == nullptr) {
        *error = "cannot open the display " + display;
        return nullptr;
    }
    int damageError = 0;
    if (!XDamageQueryExtension(state->display, &state->damageEvent, &damageError)) {
        XCloseDisplay(state->display);
        *error = "the display has no DAMAGE extension";
        return nullptr;
    }
    XSetErrorHandler(IgnoreErrors);
    state->pidAtom = XInternAtom(state->display, "_NET_WM_PID", False);
    // Substructure notices on the root report each window created as its child, that is, each
    // top-level window. The sync makes the selection take effect before Open returns.
    XSelectInput(state->display, DefaultRootWindow(state->display), SubstructureNotifyMask);
    XSync(state->display, False);
    return std::unique_ptr<PaintedWindowWatch>(new PaintedWindowWatch(std::move(state)));
}

void PaintedWindowWatch::Reset() {
    XSync(state_->display, False);
    // Drains events left from the previous process so that none of them counts for the next.
    while (XPending(state_->display) > 0) {
        XEvent event;
        XNextEvent(state_->display, &event);
    }
    for (Damage damage : state_->damages) {
        XDamageDestroy(state_->display, damage);
    }
    state_->damages.clear();
    state_->watched.clear();
    XSync(state_->display, False);
}

std::optional<Clock::time_point> PaintedWindowWatch::WaitForPaint(
    pid_t pid, std::chrono::milliseconds timeout) {
    Display* display = state_->display;
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // Taken when the event is read, before the property and attribute round trips.
            const auto arrived = Clock::now();
            if (event.type == CreateNotify) {
                state_->Watch(event.xcreatewindow.window);
                // Sends the damage request at once, so that drawing right after creation is
                // reported.
                XFlush(display);
            } else if (event.type == state_->damageEvent + XDamageNotify) {
                const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
                XDamageSubtract(display, notify.damage, None, None);
                // Damage from another process's window, or from one not viewable, is cleared and
                // skipped.
                if (state_->PidOf(notify.drawable) == pid && state_->Viewable(notify.drawable)) {
                    return arrived;
                }
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        // Waits on the connection at most 100 ms and at least 1 ms. With 350 ms left it waits 100;
        // with none left it waits 1, and then the deadline ends the loop.
        poll(&p, 1, static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(left.count(), 100))));
    }
    return std::nullopt;
}

double ResidentMiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        // For example, "VmRSS:   20480 kB" gives 20480 KiB, returned as 20 MiB; 0 when the file or
        // the line is missing.
        if (line.rfind("VmRSS:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            double kib = 0;
            fields >> kib;
            return kib / 1024.0;
        }
    }
    return 0;
}

}  // namespace ql::bench
