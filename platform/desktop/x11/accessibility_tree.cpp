#include "platform/desktop/x11/accessibility_tree.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/desktop/window_search.h"

namespace ql {
namespace {

using SteadyClock = std::chrono::steady_clock;

// One call to another application; one that takes longer counts as not answering.
constexpr int kCallTimeoutMs = 400;
// A whole window's walk; a window that takes longer is reported as not found.
constexpr auto kWalkLimit = std::chrono::milliseconds(2000);
// Browsers publish whole documents; the controls that tell a window apart come first.
constexpr size_t kNodeLimit = 5000;
// Asking the session bus for the service may start it; that takes a moment.
constexpr int kBusQueryTimeoutMs = 3000;
// How long a missing service is believed missing before it is looked for again.
constexpr auto kRetryAfter = std::chrono::seconds(10);

// libatspi starts once per process and, once it failed to start, can neither start again nor be
// called at all (it ends the program when asked for a bus it has not got).
enum class LibraryState { NotStarted, Started, Failed };
LibraryState gLibrary = LibraryState::NotStarted;

struct GObjectUnref {
    void operator()(void* object) const {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};
using Accessible = std::unique_ptr<AtspiAccessible, GObjectUnref>;
using TextInterface = std::unique_ptr<AtspiText, GObjectUnref>;

// Takes a string that libatspi allocated.
std::string Take(gchar* text) {
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

// A failed call leaves its error here; the walk gives up at the first one, since an application
// that failed once (gone, or not answering) would only make every further call wait too.
class Calls {
  public:
    explicit Calls(SteadyClock::time_point deadline) : deadline_(deadline) {}
    GError** error() { return &error_; }
    // False, for good, once a call failed or the time is up.
    bool Ok() {
        if (error_ != nullptr) {
            g_clear_error(&error_);
            failed_ = true;
        }
        if (SteadyClock::now() >= deadline_) {
            failed_ = true;
        }
        return !failed_;
    }
    ~Calls() { g_clear_error(&error_); }

  private:
    GError* error_ = nullptr;
    SteadyClock::time_point deadline_;
    bool failed_ = false;
};

std::optional<std::string> RootWindowAddress(Display* display) {
    const Atom property = XInternAtom(display, "AT_SPI_BUS", True);
    if (property == None) {
        return std::nullopt;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> address;
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 4096, False, XA_STRING,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && type == XA_STRING && format == 8 && count > 0) {
        address = std::string(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return address;
}

// The session bus's answer, which starts the service where the desktop installs it to start on
// demand. Without a session bus address nothing is asked: the D-Bus library would otherwise
// start a bus of its own through X11 autolaunch.
std::optional<std::string> SessionBusAddress() {
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (session == nullptr || *session == '\0') {
        return std::nullopt;
    }
    DBusError error;
    dbus_error_init(&error);
    // The shared connection, which libatspi takes too: it must not end the program when the
    // session bus goes away, as shared connections do by default. It is never let go, so that
    // libatspi gets this one rather than a new one with the default.
    DBusConnection* bus = dbus_bus_get(DBUS_BUS_SESSION, &error);
    if (bus == nullptr) {
        dbus_error_free(&error);
        return std::nullopt;
    }
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    DBusMessage* call =
        dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    DBusMessage* reply =
        dbus_connection_send_with_reply_and_block(bus, call, kBusQueryTimeoutMs, &error);
    dbus_message_unref(call);
    std::optional<std::string> address;
    const char* text = nullptr;
    if (reply != nullptr &&
        dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) &&
        text != nullptr && *text != '\0') {
        address = text;
    }
    if (reply != nullptr) {
        dbus_message_unref(reply);
    }
    dbus_error_free(&error);
    return address;
}

// Whether a bus answers at `address`; libatspi ends the program when it cannot reach the bus it
// was told of, so it is only started on one that answered.
bool BusAnswers(const std::string& address) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
    bool ok = false;
    if (bus != nullptr) {
        ok = dbus_bus_register(bus, &error);
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }
    dbus_error_free(&error);
    return ok;
}

bool IsWindowRole(AtspiRole role) {
    return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG ||
           role == ATSPI_ROLE_FILLER || role == ATSPI_ROLE_ALERT;
}

// Roles whose text matters beyond their name: what is typed into an entry, the text of a
// paragraph or a terminal (a label's name is its text). Asking every control for its text would
// add a call or two to each control of a walk.
bool HoldsText(AtspiRole role) {
    switch (role) {
        case ATSPI_ROLE_TEXT:
        case ATSPI_ROLE_ENTRY:
        case ATSPI_ROLE_PARAGRAPH:
        case ATSPI_ROLE_TERMINAL:
        case ATSPI_ROLE_EDITBAR:
        case ATSPI_ROLE_SPIN_BUTTON:
        case ATSPI_ROLE_DOCUMENT_TEXT:
        case ATSPI_ROLE_STATIC:
        case ATSPI_ROLE_HEADING:
        case ATSPI_ROLE_SECTION:
        case ATSPI_ROLE_CAPTION:
        case ATSPI_ROLE_COMMENT:
            return true;
        default:
            return false;  // password fields among them: what they hold is never read
    }
}

std::string RoleName(AtspiRole role) {
    return Take(atspi_role_get_name(role));
}

// The window of `app` named `title`; else, when `lone` is set and the application has only one
// window, that window if `title` contains its name (toolkits may add the program's name to the
// title they give the window manager).
Accessible WindowOf(AtspiAccessible* app, const std::string& title, bool lone, Calls& calls) {
    const int count = atspi_accessible_get_child_count(app, calls.error());
    if (!calls.Ok()) {
        return nullptr;
    }
    Accessible only;
    int windows = 0;
    for (int i = 0; i < count; ++i) {
        Accessible window(atspi_accessible_get_child_at_index(app, i, calls.error()));
        if (!calls.Ok()) {
            return nullptr;
        }
        if (!window) {
            continue;
        }
        const std::string name = Take(atspi_accessible_get_name(window.get(), calls.error()));
        if (!calls.Ok()) {
            return nullptr;
        }
        if (name == title) {
            return window;
        }
        if (!name.empty() && title.find(name) != std::string::npos) {
            only = std::move(window);
            ++windows;
        } else if (IsWindowRole(atspi_accessible_get_role(window.get(), nullptr))) {
            ++windows;
        }
    }
    return lone && windows == 1 ? std::move(only) : nullptr;
}

// Adds a control's entries: its name, and the text it holds when that differs.
void AddControl(AtspiAccessible* control, std::vector<WindowInfo>& out, Calls& calls) {
    const std::string name = Take(atspi_accessible_get_name(control, calls.error()));
    if (!calls.Ok()) {
        return;
    }
    const AtspiRole role = atspi_accessible_get_role(control, calls.error());
    if (!calls.Ok()) {
        return;
    }
    const std::string className = RoleName(role);
    std::string held;
    if (HoldsText(role)) {
        if (TextInterface text{atspi_accessible_get_text_iface(control)}) {
            held = Take(atspi_text_get_text(text.get(), 0, kWindowTextLimit, calls.error()));
            if (!calls.Ok()) {
                return;
            }
        }
    }
    if (!name.empty() || held.empty()) {
        out.push_back({0, name, className});
    }
    if (!held.empty() && held != name) {
        out.push_back({0, held, className});
    }
}

void CollectControls(AtspiAccessible* parent, std::vector<WindowInfo>& out, size_t& visited,
                     Calls& calls) {
    const int count = atspi_accessible_get_child_count(parent, calls.error());
    if (!calls.Ok()) {
        return;
    }
    for (int i = 0; i < count && visited < kNodeLimit; ++i) {
        Accessible child(atspi_accessible_get_child_at_index(parent, i, calls.error()));
        if (!calls.Ok()) {
            return;
        }
        if (!child) {
            continue;
        }
        ++visited;
        AddControl(child.get(), out, calls);
        CollectControls(child.get(), out, visited, calls);
        if (!calls.Ok()) {
            return;
        }
    }
}

}  // namespace

const char* const AccessibilityTree::kNotRunning =
    "Window contents cannot be read: the desktop's accessibility service is not running.";

AccessibilityTree::AccessibilityTree(Display* display) : display_(display) {}

AccessibilityTree::~AccessibilityTree() = default;

bool AccessibilityTree::Connect() {
    if (connected_) {
        return true;
    }
    if (gLibrary == LibraryState::Started) {
        connected_ = true;
        problem_.clear();
        return true;
    }
    const auto now = SteadyClock::now();
    if (gLibrary == LibraryState::Failed || now < nextTry_) {
        return false;
    }
    nextTry_ = now + kRetryAfter;
    problem_ = kNotRunning;
    // Where libatspi looks, in its order, so that both reach the same bus.
    std::optional<std::string> address;
    if (const char* set = std::getenv("AT_SPI_BUS_ADDRESS"); set != nullptr && *set != '\0') {
        address = set;
    }
    if (!address) {
        address = RootWindowAddress(display_);
    }
    if (!address) {
        address = SessionBusAddress();
    }
    if (!address || !BusAnswers(*address)) {
        return false;
    }
    // Qt and libatspi wait up to 15 seconds on an application that registered only lately;
    // a send cannot wait that long.
    atspi_set_timeout(kCallTimeoutMs, 0);
    if (atspi_init() == 2) {
        gLibrary = LibraryState::Failed;
        return false;
    }
    gLibrary = LibraryState::Started;
    connected_ = true;
    problem_.clear();
    return true;
}

std::string AccessibilityTree::Problem() {
    Connect();
    return problem_;
}

std::vector<WindowInfo> AccessibilityTree::Controls(uint32_t pid, const std::string& title) {
    std::vector<WindowInfo> out;
    // Our own windows would answer only on the thread that is waiting here for their answer.
    if (pid == static_cast<uint32_t>(getpid()) || !Connect()) {
        return out;
    }
    Calls calls(SteadyClock::now() + kWalkLimit);
    Accessible desktop(atspi_get_desktop(0));
    if (!desktop) {
        return out;
    }
    // Names and children are read afresh: applications do not tell us when they change.
    atspi_accessible_clear_cache(desktop.get());
    const int apps = atspi_accessible_get_child_count(desktop.get(), calls.error());
    if (!calls.Ok()) {
        return out;
    }
    for (int i = 0; i < apps; ++i) {
        Accessible app(atspi_accessible_get_child_at_index(desktop.get(), i, calls.error()));
        if (!calls.Ok()) {
            return out;
        }
        if (!app) {
            continue;
        }
        if (pid != 0) {
            GError* error = nullptr;
            const guint appPid = atspi_accessible_get_process_id(app.get(), &error);
            const bool other = error != nullptr || appPid != pid;
            g_clear_error(&error);
            if (other) {
                continue;
            }
        }
        if (Accessible window = WindowOf(app.get(), title, pid != 0, calls)) {
            size_t visited = 0;
            CollectControls(window.get(), out, visited, calls);
            if (!calls.Ok()) {
                out.clear();  // half a window could match what the whole would not
            }
            return out;
        }
        if (!calls.Ok()) {
            return out;
        }
    }
    return out;
}

}  // namespace ql
