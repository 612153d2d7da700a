#include "platform/desktop/x11/accessibility_tree.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/desktop/window_search.h"

namespace ql {
namespace {

using SteadyClock = std::chrono::steady_clock;
using Outcome = ChildWindowsReading::Outcome;

// One call to another application; one that takes longer counts as not answering.
constexpr int kCallTimeoutMs = 400;
// A whole window's reading; a window that takes longer did not answer.
constexpr auto kReadingLimit = std::chrono::milliseconds(2000);
// Browsers publish whole documents; the controls that tell a window apart come first.
constexpr size_t kNodeLimit = 5000;
// Asking the session bus for the service may start it; that takes a moment.
constexpr int kBusQueryTimeoutMs = 3000;
// How long a missing service is believed missing before it is looked for again.
constexpr auto kRetryAfter = std::chrono::seconds(10);

constexpr char kAccessible[] = "org.a11y.atspi.Accessible";
constexpr char kRegistry[] = "org.a11y.atspi.Registry";
constexpr char kRootPath[] = "/org/a11y/atspi/accessible/root";

struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// An object of the tree: the bus name of its application and its path there.
struct ObjectRef {
    std::string bus;
    std::string path;
};

// The calls of one reading, all bounded by its deadline. An application that fails to answer
// once (gone, or hung) would only make every further call wait too, so the reading ends at the
// first call that goes unanswered; a call answered with an error (a method the object lacks)
// only skips what it asked for.
class Calls {
  public:
    Calls(DBusConnection* bus, SteadyClock::time_point deadline) : bus_(bus), deadline_(deadline) {}

    // False, for good, once a call went unanswered or the time is up.
    bool Ok() const { return !silent_; }
    // The service's bus itself went away.
    bool Disconnected() const { return disconnected_; }

    // The reply, or nullptr when the call was refused or unanswered (Ok() tells which).
    Message Call(const ObjectRef& to, const char* interface, const char* method,
                 const std::function<void(DBusMessageIter&)>& arguments = {}) {
        if (silent_) {
            return nullptr;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - SteadyClock::now())
                .count();
        if (left <= 0) {
            silent_ = true;
            return nullptr;
        }
        Message call(
            dbus_message_new_method_call(to.bus.c_str(), to.path.c_str(), interface, method));
        if (!call) {
            return nullptr;
        }
        if (arguments) {
            DBusMessageIter in;
            dbus_message_iter_init_append(call.get(), &in);
            arguments(in);
        }
        DBusError error;
        dbus_error_init(&error);
        Message reply(dbus_connection_send_with_reply_and_block(
            bus_, call.get(), static_cast<int>(std::min<long long>(left, kCallTimeoutMs)), &error));
        if (!reply) {
            const bool unanswered = dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY) ||
                                    dbus_error_has_name(&error, DBUS_ERROR_TIMEOUT) ||
                                    dbus_error_has_name(&error, DBUS_ERROR_TIMED_OUT);
            disconnected_ = disconnected_ || dbus_error_has_name(&error, DBUS_ERROR_DISCONNECTED) ||
                            !dbus_connection_get_is_connected(bus_);
            silent_ = unanswered || disconnected_;
        }
        dbus_error_free(&error);
        return reply;
    }

  private:
    DBusConnection* bus_;
    SteadyClock::time_point deadline_;
    bool silent_ = false;
    bool disconnected_ = false;
};

// The reply's first argument, when it has the type asked for.
bool FirstArgument(DBusMessage* reply, int type, DBusMessageIter* out) {
    return reply != nullptr && dbus_message_iter_init(reply, out) &&
           dbus_message_iter_get_arg_type(out) == type;
}

std::optional<std::string> StringIn(DBusMessageIter* it) {
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_STRING) {
        return std::nullopt;
    }
    const char* text = nullptr;
    dbus_message_iter_get_basic(it, &text);
    return std::string(text != nullptr ? text : "");
}

std::optional<uint32_t> Uint32Of(const Message& reply) {
    DBusMessageIter it;
    if (!FirstArgument(reply.get(), DBUS_TYPE_UINT32, &it)) {
        return std::nullopt;
    }
    dbus_uint32_t value = 0;
    dbus_message_iter_get_basic(&it, &value);
    return value;
}

std::vector<ObjectRef> Children(Calls& calls, const ObjectRef& object) {
    std::vector<ObjectRef> out;
    const Message reply = calls.Call(object, kAccessible, "GetChildren");
    DBusMessageIter array;
    if (!FirstArgument(reply.get(), DBUS_TYPE_ARRAY, &array)) {
        return out;
    }
    DBusMessageIter element;
    for (dbus_message_iter_recurse(&array, &element);
         dbus_message_iter_get_arg_type(&element) == DBUS_TYPE_STRUCT;
         dbus_message_iter_next(&element)) {
        DBusMessageIter field;
        dbus_message_iter_recurse(&element, &field);
        const auto bus = StringIn(&field);
        dbus_message_iter_next(&field);
        if (bus && dbus_message_iter_get_arg_type(&field) == DBUS_TYPE_OBJECT_PATH) {
            const char* path = nullptr;
            dbus_message_iter_get_basic(&field, &path);
            out.push_back({*bus, path});
        }
    }
    return out;
}

std::optional<std::string> Name(Calls& calls, const ObjectRef& object) {
    const Message reply =
        calls.Call(object, DBUS_INTERFACE_PROPERTIES, "Get", [](DBusMessageIter& in) {
            const char* interface = kAccessible;
            const char* property = "Name";
            dbus_message_iter_append_basic(&in, DBUS_TYPE_STRING, &interface);
            dbus_message_iter_append_basic(&in, DBUS_TYPE_STRING, &property);
        });
    DBusMessageIter variant;
    if (!FirstArgument(reply.get(), DBUS_TYPE_VARIANT, &variant)) {
        return std::nullopt;
    }
    DBusMessageIter value;
    dbus_message_iter_recurse(&variant, &value);
    return StringIn(&value);
}

std::optional<uint32_t> Role(Calls& calls, const ObjectRef& object) {
    return Uint32Of(calls.Call(object, kAccessible, "GetRole"));
}

std::string HeldText(Calls& calls, const ObjectRef& object) {
    const Message reply =
        calls.Call(object, "org.a11y.atspi.Text", "GetText", [](DBusMessageIter& in) {
            const dbus_int32_t start = 0;
            const dbus_int32_t end = kWindowTextLimit;
            dbus_message_iter_append_basic(&in, DBUS_TYPE_INT32, &start);
            dbus_message_iter_append_basic(&in, DBUS_TYPE_INT32, &end);
        });
    DBusMessageIter it;
    if (!FirstArgument(reply.get(), DBUS_TYPE_STRING, &it)) {
        return {};
    }
    return StringIn(&it).value_or("");
}

// The process on the other end of an application's bus name, as the bus knows it.
std::optional<uint32_t> ProcessOf(Calls& calls, const std::string& busName) {
    const Message reply =
        calls.Call({DBUS_SERVICE_DBUS, DBUS_PATH_DBUS}, DBUS_INTERFACE_DBUS,
                   "GetConnectionUnixProcessID", [&](DBusMessageIter& in) {
                       const char* name = busName.c_str();
                       dbus_message_iter_append_basic(&in, DBUS_TYPE_STRING, &name);
                   });
    return Uint32Of(reply);
}

bool IsWindowRole(uint32_t role) {
    return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG ||
           role == ATSPI_ROLE_FILLER || role == ATSPI_ROLE_ALERT;
}

// Roles whose text matters beyond their name: what is typed into an entry, the text of a
// paragraph or a terminal (a label's name is its text). Asking every control for its text would
// add a call to each control of a reading.
bool HoldsText(uint32_t role) {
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

std::string RoleName(uint32_t role) {
    gchar* name = atspi_role_get_name(static_cast<AtspiRole>(role));
    std::string out = name != nullptr ? name : "";
    g_free(name);
    return out;
}

// The window of `app` named `title`; else, when `lone` is set and the application has only one
// window, that window if `title` contains its name (toolkits may add the program's name to the
// title they give the window manager).
std::optional<ObjectRef> WindowOf(Calls& calls, const ObjectRef& app, const std::string& title,
                                  bool lone) {
    std::optional<ObjectRef> only;
    int windows = 0;
    for (const ObjectRef& window : Children(calls, app)) {
        const std::optional<std::string> name = Name(calls, window);
        if (!calls.Ok()) {
            return std::nullopt;
        }
        if (name && *name == title) {
            return window;
        }
        if (name && !name->empty() && title.find(*name) != std::string::npos) {
            only = window;
            ++windows;
        } else if (const auto role = Role(calls, window); role && IsWindowRole(*role)) {
            ++windows;
        }
    }
    return lone && windows == 1 ? only : std::nullopt;
}

// Adds a control's entries: its name, and the text it holds when that differs.
void AddControl(Calls& calls, const ObjectRef& control, std::vector<WindowInfo>& out) {
    const std::string name = Name(calls, control).value_or("");
    const std::optional<uint32_t> role = Role(calls, control);
    const std::string held = role && HoldsText(*role) ? HeldText(calls, control) : "";
    if (!calls.Ok()) {
        return;
    }
    const std::string className = role ? RoleName(*role) : "";
    if (!name.empty() || held.empty()) {
        out.push_back({0, name, className});
    }
    if (!held.empty() && held != name) {
        out.push_back({0, held, className});
    }
}

void CollectControls(Calls& calls, const ObjectRef& parent, std::vector<WindowInfo>& out,
                     size_t& visited) {
    for (const ObjectRef& child : Children(calls, parent)) {
        if (!calls.Ok() || visited >= kNodeLimit) {
            return;
        }
        ++visited;
        AddControl(calls, child, out);
        CollectControls(calls, child, out, visited);
    }
}

std::optional<std::string> RootWindowAddress(const std::string& displayName) {
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (display == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> address;
    const Atom property = XInternAtom(display, "AT_SPI_BUS", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (property != None &&
        XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 4096, False, XA_STRING,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && type == XA_STRING && format == 8 && count > 0) {
        address = std::string(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    XCloseDisplay(display);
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
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (bus == nullptr) {
        dbus_error_free(&error);
        return std::nullopt;
    }
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    Message call(dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                              "GetAddress"));
    Message reply(
        dbus_connection_send_with_reply_and_block(bus, call.get(), kBusQueryTimeoutMs, &error));
    std::optional<std::string> address;
    DBusMessageIter it;
    if (FirstArgument(reply.get(), DBUS_TYPE_STRING, &it)) {
        address = StringIn(&it);
        if (address && address->empty()) {
            address.reset();
        }
    }
    dbus_error_free(&error);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return address;
}

}  // namespace

// The service's bus, and when it may be looked for again after it was not found.
struct AccessibilityTree::Connection {
    DBusConnection* bus = nullptr;
    SteadyClock::time_point nextTry{};

    ~Connection() { Close(); }
    void Close() {
        if (bus != nullptr) {
            dbus_connection_close(bus);
            dbus_connection_unref(bus);
            bus = nullptr;
        }
    }
    // Nothing is listened for on this bus; whatever arrives unasked is let go.
    void Drain() {
        dbus_connection_read_write(bus, 0);
        while (DBusMessage* message = dbus_connection_pop_message(bus)) {
            dbus_message_unref(message);
        }
    }
};

const char* const AccessibilityTree::kNotRunning =
    "Window contents cannot be read: the desktop's accessibility service is not running.";

AccessibilityTree::AccessibilityTree(std::string displayName)
    : displayName_(std::move(displayName)), connection_(std::make_unique<Connection>()) {
    thread_ = std::thread([this] { Run(); });
}

AccessibilityTree::~AccessibilityTree() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

uint64_t AccessibilityTree::Request(uint32_t pid, std::string title) {
    std::lock_guard lock(mutex_);
    const uint64_t id = nextId_++;
    jobs_.push_back({id, pid, std::move(title)});
    wake_.notify_all();
    return id;
}

std::optional<AccessibilityTree::Reading> AccessibilityTree::Take(uint64_t request) {
    std::lock_guard lock(mutex_);
    auto it = answers_.find(request);
    if (it == answers_.end()) {
        return std::nullopt;
    }
    Reading reading = std::move(it->second);
    answers_.erase(it);
    return reading;
}

void AccessibilityTree::Drop(uint64_t request) {
    std::lock_guard lock(mutex_);
    std::erase_if(jobs_, [request](const Job& job) { return job.id == request; });
    answers_.erase(request);
    if (reading_ == request) {
        reading_ = 0;
    }
}

std::string AccessibilityTree::Problem() {
    std::lock_guard lock(mutex_);
    if (!lookedForService_) {
        lookForService_ = true;
        wake_.notify_all();
    }
    return problem_;
}

void AccessibilityTree::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty() || lookForService_; });
        if (stop_) {
            return;
        }
        if (jobs_.empty()) {
            lookForService_ = false;
            lock.unlock();
            Connect();
            lock.lock();
            continue;
        }
        const Job job = jobs_.front();
        jobs_.pop_front();
        reading_ = job.id;
        lock.unlock();
        Reading reading = Read(job.pid, job.title);
        lock.lock();
        if (reading_ == job.id) {
            answers_[job.id] = std::move(reading);
        }
        reading_ = 0;
    }
}

bool AccessibilityTree::Connect() {
    Connection& c = *connection_;
    if (c.bus != nullptr && dbus_connection_get_is_connected(c.bus)) {
        return true;
    }
    c.Close();
    const auto now = SteadyClock::now();
    if (now < c.nextTry) {
        return false;
    }
    // Where the service's own library looks, in its order, so that both reach the same bus.
    std::optional<std::string> address;
    if (const char* set = std::getenv("AT_SPI_BUS_ADDRESS"); set != nullptr && *set != '\0') {
        address = set;
    }
    if (!address) {
        address = RootWindowAddress(displayName_);
    }
    if (!address) {
        address = SessionBusAddress();
    }
    if (address) {
        DBusError error;
        dbus_error_init(&error);
        c.bus = dbus_connection_open_private(address->c_str(), &error);
        if (c.bus != nullptr) {
            dbus_connection_set_exit_on_disconnect(c.bus, FALSE);
            if (!dbus_bus_register(c.bus, &error)) {
                c.Close();
            }
        }
        dbus_error_free(&error);
    }
    const bool connected = c.bus != nullptr;
    c.nextTry = connected ? SteadyClock::time_point{} : now + kRetryAfter;
    std::lock_guard lock(mutex_);
    lookedForService_ = true;
    problem_ = connected ? "" : kNotRunning;
    return connected;
}

AccessibilityTree::Reading AccessibilityTree::Read(uint32_t pid, const std::string& title) {
    Reading out;
    // Our own windows answer on the program's own thread, which nothing here may wait for.
    if (pid == static_cast<uint32_t>(getpid())) {
        return out;
    }
    if (!Connect()) {
        out.outcome = Outcome::Unreadable;
        return out;
    }
    Connection& c = *connection_;
    Calls calls(c.bus, SteadyClock::now() + kReadingLimit);
    const auto finish = [&](Outcome outcome) {
        if (calls.Disconnected()) {
            c.Close();
        } else {
            c.Drain();
        }
        out.outcome = outcome;
        if (outcome != Outcome::Read) {
            out.controls.clear();  // half a window could match what the whole would not
        }
        return std::move(out);
    };
    for (const ObjectRef& app : Children(calls, {kRegistry, kRootPath})) {
        if (pid != 0) {
            const std::optional<uint32_t> appPid = ProcessOf(calls, app.bus);
            if (!calls.Ok()) {
                return finish(Outcome::NoAnswer);
            }
            if (appPid != pid) {
                continue;
            }
        }
        const std::optional<ObjectRef> window = WindowOf(calls, app, title, pid != 0);
        if (!calls.Ok()) {
            return finish(Outcome::NoAnswer);
        }
        if (window) {
            size_t visited = 0;
            CollectControls(calls, *window, out.controls, visited);
            return finish(calls.Ok() ? Outcome::Read : Outcome::NoAnswer);
        }
    }
    return finish(calls.Ok() ? Outcome::Read : Outcome::NoAnswer);
}

}  // namespace ql
