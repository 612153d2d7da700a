#include "platform/desktop/x11/x11_desktop.h"

// Qt's headers must come before Xlib's, whose macros clash with Qt's names.
#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <mutex>
#include <set>

#include "platform/desktop/typed_text.h"
#include "platform/desktop/x11/accessibility_tree.h"
#include "platform/desktop/x11/key_codes.h"
#include "platform/desktop/x11/virtual_keys.h"

namespace ql {
namespace {

// Xlib reports errors through one process-wide handler. Errors on our own connections are
// expected (a window may vanish while we look at it) and are recorded instead of ending the
// program; errors on other connections go to whichever handler was there before us.
std::mutex gErrorMutex;
std::map<Display*, unsigned long*> gLastErrorSerial;
XErrorHandler gPreviousHandler = nullptr;

int RecordXError(Display* display, XErrorEvent* error) {
    XErrorHandler previous = nullptr;
    {
        std::lock_guard lock(gErrorMutex);
        auto it = gLastErrorSerial.find(display);
        if (it != gLastErrorSerial.end()) {
            *it->second = error->serial;
            return 0;
        }
        previous = gPreviousHandler;
    }
    return previous ? previous(display, error) : 0;
}

std::string Latin1ToUtf8(const unsigned char* text, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = text[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// How long the end of the program waits for windows to read the keys typed through key codes
// bound for missing characters, before it puts the codes back; after a send, the wait for
// windows that cannot tell.
constexpr std::chrono::seconds kReadAtTheEndLimit(3);
// How often the codes of a text done with are looked at until they have all gone back.
constexpr std::chrono::milliseconds kReleasePoll(20);

}  // namespace

struct X11Desktop::Impl {
    Display* dpy = nullptr;
    Window root = 0;
    std::unique_ptr<AccessibilityTree> accessibility;
    unsigned long lastErrorSerial = 0;

    // Readings of child windows under way: the X child windows, read at once, and the
    // accessibility service's request for the controls (0 for none).
    struct PendingReading {
        std::vector<WindowInfo> windows;
        uint64_t controls = 0;
    };
    std::map<ReadingId, PendingReading> readings;
    ReadingId nextReading = 1;

    Atom netClientListStacking = 0, netActiveWindow = 0, netWmName = 0, utf8String = 0, wmState = 0,
         netSupportingWmCheck = 0, netSupported = 0, netWmPid = 0, netClientList = 0,
         netWmWindowType = 0, netWmWindowTypeDesktop = 0, netWmWindowTypeDock = 0;

    // The keyboard map and the key codes bound in it for characters it lacks, and the timer
    // that gives them back once read.
    std::unique_ptr<KeyCodes> keys;
    QTimer release;

    // True when a request sent at or after `serial` failed. Waits for the server's answer.
    bool FailedSince(unsigned long serial) {
        XSync(dpy, False);
        return lastErrorSerial >= serial;
    }

    std::vector<unsigned char> Property(Window w, Atom property, Atom type, int format,
                                        unsigned long* items) {
        Atom actualType = None;
        int actualFormat = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned char> out;
        *items = 0;
        if (XGetWindowProperty(dpy, w, property, 0, 1L << 24, False, type, &actualType,
                               &actualFormat, &count, &after, &data) == Success &&
            data != nullptr && actualType == type && actualFormat == format) {
            const size_t unit = format == 32 ? sizeof(long) : format / 8;
            out.assign(data, data + count * unit);
            *items = count;
        }
        if (data != nullptr) {
            XFree(data);
        }
        return out;
    }

    std::vector<Window> WindowsProperty(Window w, Atom property) {
        unsigned long count = 0;
        const auto raw = Property(w, property, XA_WINDOW, 32, &count);
        std::vector<Window> out(count);
        for (unsigned long i = 0; i < count; ++i) {
            out[i] = reinterpret_cast<const long*>(raw.data())[i];
        }
        return out;
    }

    bool HasProperty(Window w, Atom property) {
        Atom actualType = None;
        int actualFormat = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool ok =
            XGetWindowProperty(dpy, w, property, 0, 0, False, AnyPropertyType, &actualType,
                               &actualFormat, &count, &after, &data) == Success &&
            actualType != None;
        if (data != nullptr) {
            XFree(data);
        }
        return ok;
    }

    // A window manager is running when the root names a check window that names itself.
    bool WindowManagerRunning() {
        const auto check = WindowsProperty(root, netSupportingWmCheck);
        if (check.size() != 1) {
            return false;
        }
        const auto self = WindowsProperty(check[0], netSupportingWmCheck);
        return self.size() == 1 && self[0] == check[0];
    }

    bool WindowManagerSupports(Atom feature) {
        if (!WindowManagerRunning()) {
            return false;
        }
        unsigned long count = 0;
        const auto raw = Property(root, netSupported, XA_ATOM, 32, &count);
        const long* atoms = reinterpret_cast<const long*>(raw.data());
        return std::find(atoms, atoms + count, static_cast<long>(feature)) != atoms + count;
    }

    std::string Text(Window w) {
        unsigned long count = 0;
        const auto utf8 = Property(w, netWmName, utf8String, 8, &count);
        if (count > 0) {
            return std::string(utf8.begin(), utf8.end());
        }
        XTextProperty tp{};
        if (XGetWMName(dpy, w, &tp) == 0 || tp.value == nullptr) {
            return {};
        }
        std::string text;
        if (tp.encoding == XA_STRING) {
            text = Latin1ToUtf8(tp.value, tp.nitems);
        } else if (tp.encoding == utf8String) {
            text.assign(reinterpret_cast<const char*>(tp.value), tp.nitems);
        } else {
            char** list = nullptr;
            int n = 0;
            if (Xutf8TextPropertyToTextList(dpy, &tp, &list, &n) >= Success && n > 0) {
                text = list[0];
            }
            if (list != nullptr) {
                XFreeStringList(list);
            }
        }
        XFree(tp.value);
        return text;
    }

    std::string ClassName(Window w) {
        XClassHint hint{};
        if (XGetClassHint(dpy, w, &hint) == 0) {
            return {};
        }
        std::string name = hint.res_class != nullptr ? hint.res_class : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
        return name;
    }

    uint32_t ProcessId(Window w) {
        unsigned long count = 0;
        const auto raw = Property(w, netWmPid, XA_CARDINAL, 32, &count);
        return count == 1 ? static_cast<uint32_t>(*reinterpret_cast<const long*>(raw.data())) : 0;
    }

    WindowInfo Info(Window w) { return {static_cast<WindowHandle>(w), Text(w), ClassName(w)}; }

    WindowInfo TopLevelInfo(Window w) {
        WindowInfo info = Info(w);
        info.processId = ProcessId(w);
        return info;
    }

    // Children top-most first; the parent through `parent` when asked.
    std::vector<Window> Children(Window w, Window* parent = nullptr) {
        Window rootReturn = 0, parentReturn = 0;
        Window* children = nullptr;
        unsigned int n = 0;
        std::vector<Window> out;
        if (XQueryTree(dpy, w, &rootReturn, &parentReturn, &children, &n) != 0) {
            out.assign(children, children + n);
            std::reverse(out.begin(), out.end());
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent != nullptr) {
            *parent = parentReturn;
        }
        return out;
    }

    Window Parent(Window w) {
        Window parent = 0;
        Children(w, &parent);
        return parent;
    }

    // The application window inside a window manager's frame: the first that carries WM_STATE.
    Window ClientIn(Window w) {
        if (HasProperty(w, wmState)) {
            return w;
        }
        for (Window c : Children(w)) {
            if (Window client = ClientIn(c)) {
                return client;
            }
        }
        return 0;
    }

    bool Viewable(Window w) {
        XWindowAttributes a{};
        return XGetWindowAttributes(dpy, w, &a) != 0 && a.map_state == IsViewable;
    }

    void CollectChildren(Window w, std::vector<WindowInfo>& out) {
        for (Window c : Children(w)) {
            out.push_back(Info(c));
            CollectChildren(c, out);
        }
    }

    // The top-level window that holds `w`: its nearest ancestor (or itself) with WM_STATE, else
    // the child of the root it lies in.
    Window TopLevelOf(Window w) {
        Window topmost = 0;
        Window client = 0;
        while (w != 0 && w != root) {
            if (client == 0 && HasProperty(w, wmState)) {
                client = w;
            }
            topmost = w;
            w = Parent(w);
        }
        return client != 0 ? client : topmost;
    }

    Window FocusedWindow() {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(dpy, &focus, &revert);
        return focus == None || focus == PointerRoot ? 0 : focus;
    }

    // The top-level window that reads the keys sent now, or 0 when no window has the focus.
    Window Reader() {
        const Window focus = FocusedWindow();
        return focus == 0 ? 0 : TopLevelOf(focus);
    }

    // A window the user works in: none of the window manager's own (its focus and check
    // windows, which are not among its clients; override-redirect windows), nor the desktop, a
    // dock or a panel.
    bool ApplicationWindow(Window w) {
        XWindowAttributes a{};
        const unsigned long serial = NextRequest(dpy);
        if (w == 0 || w == root || XGetWindowAttributes(dpy, w, &a) == 0 || FailedSince(serial) ||
            a.override_redirect) {
            return false;
        }
        if (WindowManagerRunning()) {
            const auto clients = WindowsProperty(root, netClientList);
            if (std::find(clients.begin(), clients.end(), w) == clients.end()) {
                return false;
            }
        }
        unsigned long count = 0;
        const auto raw = Property(w, netWmWindowType, XA_ATOM, 32, &count);
        const long* types = reinterpret_cast<const long*>(raw.data());
        return std::none_of(types, types + count, [this](long type) {
            return type == static_cast<long>(netWmWindowTypeDesktop) ||
                   type == static_cast<long>(netWmWindowTypeDock);
        });
    }

    bool CapsLocked() {
        XkbStateRec state{};
        return XkbGetState(dpy, XkbUseCoreKbd, &state) == Success && (state.locked_mods & LockMask);
    }
};

X11Desktop::X11Desktop(Display* display) : d_(std::make_unique<Impl>()) {
    d_->dpy = display;
    d_->root = DefaultRootWindow(display);
    d_->keys = std::make_unique<KeyCodes>(display, DisplayString(display));
    {
        std::lock_guard lock(gErrorMutex);
        if (gLastErrorSerial.empty()) {
            gPreviousHandler = XSetErrorHandler(RecordXError);
        }
        gLastErrorSerial[display] = &d_->lastErrorSerial;
    }
    const auto atom = [&](const char* name) { return XInternAtom(display, name, False); };
    d_->netClientListStacking = atom("_NET_CLIENT_LIST_STACKING");
    d_->netActiveWindow = atom("_NET_ACTIVE_WINDOW");
    d_->netWmName = atom("_NET_WM_NAME");
    d_->utf8String = atom("UTF8_STRING");
    d_->wmState = atom("WM_STATE");
    d_->netSupportingWmCheck = atom("_NET_SUPPORTING_WM_CHECK");
    d_->netSupported = atom("_NET_SUPPORTED");
    d_->netWmPid = atom("_NET_WM_PID");
    d_->netClientList = atom("_NET_CLIENT_LIST");
    d_->netWmWindowType = atom("_NET_WM_WINDOW_TYPE");
    d_->netWmWindowTypeDesktop = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    d_->netWmWindowTypeDock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    d_->accessibility = std::make_unique<AccessibilityTree>(DisplayString(display));
    d_->release.setInterval(kReleasePoll);
    QObject::connect(&d_->release, &QTimer::timeout, [this] {
        if (!d_->keys->ReleaseRead()) {
            d_->release.stop();
        }
    });
    d_->keys->TakeBackOrphans();
}

std::unique_ptr<X11Desktop> X11Desktop::Open(const std::string& displayName, std::string* error) {
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (display == nullptr) {
        *error = "Cannot open the X display " + displayName;
        return nullptr;
    }
    int event = 0, errorBase = 0, major = 0, minor = 0, opcode = 0;
    if (!XTestQueryExtension(display, &event, &errorBase, &major, &minor)) {
        *error = "The X server has no XTest extension";
        XCloseDisplay(display);
        return nullptr;
    }
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &event, &errorBase, &major, &minor)) {
        *error = "The X server has no XKB extension";
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<X11Desktop>(new X11Desktop(display));
}

X11Desktop::~X11Desktop() {
    d_->release.stop();
    RestoreKeyboardMap();
    d_->keys.reset();
    {
        std::lock_guard lock(gErrorMutex);
        gLastErrorSerial.erase(d_->dpy);
        if (gLastErrorSerial.empty()) {
            const XErrorHandler current = XSetErrorHandler(gPreviousHandler);
            if (current != RecordXError) {
                XSetErrorHandler(current);  // someone installed theirs after us: keep it
            }
        }
    }
    XCloseDisplay(d_->dpy);
}

std::vector<WindowInfo> X11Desktop::TopLevelWindows() {
    std::vector<WindowInfo> out;
    if (d_->WindowManagerRunning() && d_->HasProperty(d_->root, d_->netClientListStacking)) {
        auto clients = d_->WindowsProperty(d_->root, d_->netClientListStacking);
        for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
            out.push_back(d_->TopLevelInfo(*it));
        }
        return out;
    }
    for (Window w : d_->Children(d_->root)) {
        if (Window client = d_->ClientIn(w)) {
            out.push_back(d_->TopLevelInfo(client));
        } else if (d_->Viewable(w)) {
            WindowInfo info = d_->TopLevelInfo(w);
            if (!info.text.empty()) {
                out.push_back(std::move(info));
            }
        }
    }
    return out;
}

WindowInfo X11Desktop::DescribeWindow(WindowHandle window) {
    const unsigned long serial = NextRequest(d_->dpy);
    WindowInfo info = d_->TopLevelInfo(window);
    if (window == 0 || d_->FailedSince(serial)) {
        return {};
    }
    return info;
}

ReadingId X11Desktop::StartReadingChildWindows(WindowHandle parent) {
    Impl::PendingReading pending;
    if (parent != 0) {
        d_->CollectChildren(parent, pending.windows);
        pending.controls = d_->accessibility->Request(d_->ProcessId(parent), d_->Text(parent));
    }
    const ReadingId id = d_->nextReading++;
    d_->readings[id] = std::move(pending);
    return id;
}

std::optional<ChildWindowsReading> X11Desktop::TakeChildWindows(ReadingId reading) {
    auto it = d_->readings.find(reading);
    if (it == d_->readings.end()) {
        return ChildWindowsReading{};
    }
    ChildWindowsReading out;
    if (it->second.controls != 0) {
        std::optional<AccessibilityTree::Reading> controls =
            d_->accessibility->Take(it->second.controls);
        if (!controls) {
            return std::nullopt;
        }
        out.outcome = controls->outcome;
        out.windows = std::move(controls->controls);
    }
    // The controls a toolkit draws itself come first, then the X child windows of toolkits
    // that still have them.
    std::move(it->second.windows.begin(), it->second.windows.end(),
              std::back_inserter(out.windows));
    d_->readings.erase(it);
    return out;
}

void X11Desktop::DropReading(ReadingId reading) {
    auto it = d_->readings.find(reading);
    if (it != d_->readings.end()) {
        if (it->second.controls != 0) {
            d_->accessibility->Drop(it->second.controls);
        }
        d_->readings.erase(it);
    }
}

std::string X11Desktop::WindowContentsProblem() {
    return d_->accessibility->Problem();
}

WindowHandle X11Desktop::ForegroundWindow() {
    // Both programs look at the foreground on every tick.
    d_->keys->TakeInWindowChanges();
    Window foreground = 0;
    if (d_->WindowManagerRunning()) {
        const auto active = d_->WindowsProperty(d_->root, d_->netActiveWindow);
        if (active.size() == 1) {
            foreground = active[0];
        }
    }
    // Without the window manager's word, the window the keys go to is the one in front.
    if (foreground == 0) {
        foreground = d_->Reader();
    }
    return d_->ApplicationWindow(foreground) ? static_cast<WindowHandle>(foreground) : 0;
}

bool X11Desktop::Activate(WindowHandle window) {
    if (window == 0) {
        return false;
    }
    const unsigned long serial = NextRequest(d_->dpy);
    XWindowAttributes a{};
    if (XGetWindowAttributes(d_->dpy, window, &a) == 0) {
        return false;
    }
    if (d_->WindowManagerSupports(d_->netActiveWindow)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = d_->netActiveWindow;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // asked for by a pager: not subject to focus-stealing rules
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(d_->dpy, d_->root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XRaiseWindow(d_->dpy, window);
    } else {
        if (a.map_state != IsViewable) {
            XMapRaised(d_->dpy, window);
        } else {
            XRaiseWindow(d_->dpy, window);
        }
        XSetInputFocus(d_->dpy, window, RevertToParent, CurrentTime);
    }
    return !d_->FailedSince(serial);
}

bool X11Desktop::IsActive(WindowHandle window) {
    if (window == 0) {
        return false;
    }
    // Under a window manager the switch is complete only once it has also published the
    // window as active; until then ForegroundWindow() would still name the old one.
    if (d_->WindowManagerRunning()) {
        const auto active = d_->WindowsProperty(d_->root, d_->netActiveWindow);
        if (active.size() != 1 || active[0] != window) {
            return false;
        }
    }
    for (Window w = d_->FocusedWindow(); w != 0 && w != d_->root; w = d_->Parent(w)) {
        if (w == window) {
            return true;
        }
    }
    return false;
}

bool X11Desktop::PressKey(uint8_t virtualKey) {
    const KeyCode code = d_->keys->ForSymbol(KeysymForVirtualKey(virtualKey));
    if (code == 0) {
        return false;
    }
    XTestFakeKeyEvent(d_->dpy, code, True, CurrentTime);
    XFlush(d_->dpy);
    return true;
}

bool X11Desktop::ReleaseKey(uint8_t virtualKey) {
    const KeyCode code = d_->keys->ForSymbol(KeysymForVirtualKey(virtualKey));
    if (code == 0) {
        return false;
    }
    XTestFakeKeyEvent(d_->dpy, code, False, CurrentTime);
    XFlush(d_->dpy);
    return true;
}

TypedText X11Desktop::TypeText(std::string_view utf8) {
    const auto characters = TypeableCharacters(utf8);
    if (!characters) {
        return {0, TypedText::Stop::Untypeable};
    }
    if (characters->empty()) {
        return {};
    }
    // Characters are chosen by their symbols and shift level, so Caps Lock must not turn them
    // round; it is switched back on at the end when it was on.
    const bool caps = d_->CapsLocked();
    if (caps) {
        XkbLockModifiers(d_->dpy, XkbUseCoreKbd, LockMask, 0);
    }
    const TypedText typed = d_->keys->Type(*characters, [this] { return d_->Reader(); });
    if (caps) {
        XkbLockModifiers(d_->dpy, XkbUseCoreKbd, LockMask, LockMask);
        XFlush(d_->dpy);
    }
    return typed;
}

bool X11Desktop::PrepareText(std::string_view utf8) {
    const auto characters = TypeableCharacters(utf8);
    if (!characters) {
        return false;
    }
    d_->keys->Prepare(*characters);
    return true;
}

bool X11Desktop::CanTypeExactly(std::string_view utf8, WindowHandle window) {
    const auto characters = TypeableCharacters(utf8);
    // Every send asks this first: the codes of programs that have ended are free again.
    d_->keys->TakeBackOrphans();
    return characters && d_->keys->CanTypeExactly(*characters, window);
}

bool X11Desktop::KeysRead() {
    return d_->keys->KeysRead();
}

void X11Desktop::RestoreKeyboardMap() {
    d_->keys->Restore(kReadAtTheEndLimit);
}

void X11Desktop::ReleaseKeys() {
    d_->keys->ReleaseWhenRead(kReadAtTheEndLimit);
    if (d_->keys->ReleaseRead()) {
        d_->release.start();
    }
}

bool X11Desktop::CapsLockOn() {
    return d_->CapsLocked();
}

void X11Desktop::SetCapsLock(bool on) {
    XkbLockModifiers(d_->dpy, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    XFlush(d_->dpy);
}

ScreenPoint X11Desktop::MousePosition() {
    Window rootReturn = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(d_->dpy, d_->root, &rootReturn, &child, &x, &y, &wx, &wy, &mask);
    return {x, y};
}

void X11Desktop::MoveMouse(ScreenPoint to) {
    XTestFakeMotionEvent(d_->dpy, -1, to.x, to.y, CurrentTime);
    XFlush(d_->dpy);
}

namespace {
unsigned int XButton(MouseButton button) {
    switch (button) {
        case MouseButton::Left:
            return Button1;
        case MouseButton::Middle:
            return Button2;
        case MouseButton::Right:
            return Button3;
    }
    return Button1;
}
}  // namespace

void X11Desktop::PressButton(MouseButton button) {
    XTestFakeButtonEvent(d_->dpy, XButton(button), True, CurrentTime);
    XFlush(d_->dpy);
}

void X11Desktop::ReleaseButton(MouseButton button) {
    XTestFakeButtonEvent(d_->dpy, XButton(button), False, CurrentTime);
    XFlush(d_->dpy);
}

std::optional<ScreenRect> X11Desktop::ClientArea(WindowHandle window) {
    XWindowAttributes a{};
    Window child = 0;
    int x = 0, y = 0;
    if (window == 0 || XGetWindowAttributes(d_->dpy, window, &a) == 0 ||
        !XTranslateCoordinates(d_->dpy, window, d_->root, 0, 0, &x, &y, &child)) {
        return std::nullopt;
    }
    return ScreenRect{x, y, a.width, a.height};
}

}  // namespace ql
