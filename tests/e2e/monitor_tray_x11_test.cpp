// The qlmon program in a real tray: Xvfb, openbox and the trayer tray host. Every item of the
// tray menu is chosen as a user chooses it (right click on the icon, the keyboard in the menu),
// and the program must still answer afterwards, or end cleanly for Exit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/x11/x11_desktop.h"
#include "x_session.h"

// Last: Xlib's macros (Status, None) break Qt's and GoogleTest's headers.
#include <QTemporaryDir>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// clang-format on

namespace ql::testing {
namespace {

using std::chrono::steady_clock;

constexpr uint8_t kDown = 40;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEscape = 27;

// Waits up to `limit` for `found` to answer something.
template <typename T>
std::optional<T> WaitFor(const std::function<std::optional<T>()>& found,
                         std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = steady_clock::now() + limit;
    do {
        if (auto value = found()) {
            return value;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (steady_clock::now() < deadline);
    return std::nullopt;
}

// One window of the X server as the test looks at it.
struct XWindow {
    Window id = 0;
    std::string name;
    std::string instance;  // WM_CLASS's instance: the program's name
    bool viewable = false;
    bool overrideRedirect = false;
    bool tooltip = false;
    bool embedded = false;  // somewhere below another client's window, as in a tray
    int x = 0, y = 0, width = 0, height = 0;  // on the screen
};

// Windows come and go while the test walks the tree; a vanished one is simply passed over.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

class XLook {
  public:
    explicit XLook(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
        XSetErrorHandler(IgnoreXError);
    }
    ~XLook() {
        if (dpy_ != nullptr) {
            XCloseDisplay(dpy_);
        }
    }
    Display* dpy() const { return dpy_; }

    // Every window of the program `instance`, in the whole tree.
    std::vector<XWindow> WindowsOf(const std::string& instance) {
        std::vector<XWindow> found;
        Walk(DefaultRootWindow(dpy_), 0, instance, found);
        return found;
    }

    // What the window manager does when the user minimises a window.
    void Iconify(Window window) {
        XIconifyWindow(dpy_, window, DefaultScreen(dpy_));
        XFlush(dpy_);
    }

  private:
    bool IsTooltip(Window window) {
        const Atom type = XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE", False);
        const Atom tooltip = XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(dpy_, window, type, 0, 8, False, XA_ATOM, &actual, &format, &count,
                               &after, &data) == Success &&
            data != nullptr) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                found |= atoms[i] == tooltip;
            }
        }
        if (data != nullptr) {
            XFree(data);
        }
        return found;
    }

    void Walk(Window window, int depth, const std::string& instance, std::vector<XWindow>& found) {
        XClassHint hint = {};
        if (XGetClassHint(dpy_, window, &hint) != 0) {
            const bool ours = hint.res_name != nullptr && instance == hint.res_name;
            if (hint.res_name != nullptr) {
                XFree(hint.res_name);
            }
            if (hint.res_class != nullptr) {
                XFree(hint.res_class);
            }
            XWindowAttributes attributes;
            if (ours && XGetWindowAttributes(dpy_, window, &attributes) != 0) {
                XWindow w;
                w.id = window;
                char* name = nullptr;
                if (XFetchName(dpy_, window, &name) != 0 && name != nullptr) {
                    w.name = name;
                    XFree(name);
                }
                w.instance = instance;
                w.viewable = attributes.map_state == IsViewable;
                w.overrideRedirect = attributes.override_redirect != 0;
                w.tooltip = IsTooltip(window);
                // Below the root a window manager puts a frame; below that, a tray its icons.
                w.embedded = depth > 2;
                Window child = 0;
                XTranslateCoordinates(dpy_, window, DefaultRootWindow(dpy_), 0, 0, &w.x, &w.y,
                                      &child);
                w.width = attributes.width;
                w.height = attributes.height;
                found.push_back(w);
            }
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(dpy_, window, &root, &parent, &children, &count) == 0) {
            return;
        }
        for (unsigned int i = 0; i < count; ++i) {
            Walk(children[i], depth + 1, instance, found);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }

    Display* dpy_;
};

// A shown menu: an override-redirect window that is neither a tooltip nor the tray icon.
bool IsPopupMenu(const XWindow& w) {
    return w.viewable && w.overrideRedirect && !w.embedded && !w.tooltip;
}

class MonitorTray : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string error;
        server_ = XServer::Start(true, &error).release();
        ASSERT_NE(server_, nullptr) << error;
        // The programs run on the X server, not offscreen.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        unsetenv("SESSION_MANAGER");
        tray_ = ChildProcess::Start({"trayer", "--edge", "top", "--align", "right", "--widthtype",
                                     "pixel", "--width", "120", "--height", "28"},
                                    server_->display(), false)
                    .release();
        ASSERT_NE(tray_, nullptr) << "cannot start trayer";
        XLook look(server_->display());
        const Atom selection = XInternAtom(look.dpy(), "_NET_SYSTEM_TRAY_S0", False);
        ASSERT_TRUE(WaitFor<bool>([&]() -> std::optional<bool> {
            if (XGetSelectionOwner(look.dpy(), selection) == 0) {
                return std::nullopt;
            }
            return true;
        })) << "trayer did not take the tray";
        data_ = new QTemporaryDir;
        ASSERT_TRUE(data_->isValid());
        // The monitor runs only where quillock has run once.
        auto quillock =
            ChildProcess::Start({QL_QUILLOCK_PATH, "Data=" + Data()}, server_->display(), false);
        ASSERT_NE(quillock, nullptr);
        std::string problem;
        auto desktop = X11Desktop::Open(server_->display(), &problem);
        ASSERT_NE(desktop, nullptr) << problem;
        const auto frame = WaitFor<WindowHandle>([&]() -> std::optional<WindowHandle> {
            for (const WindowInfo& w : desktop->TopLevelWindows()) {
                if (w.text == "Quillock") {
                    return w.handle;
                }
            }
            return std::nullopt;
        });
        ASSERT_TRUE(frame.has_value()) << "quillock did not open";
        XEvent close = {};
        close.xclient.type = ClientMessage;
        close.xclient.window = *frame;
        close.xclient.message_type = XInternAtom(look.dpy(), "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] =
            static_cast<long>(XInternAtom(look.dpy(), "WM_DELETE_WINDOW", False));
        XSendEvent(look.dpy(), *frame, False, NoEventMask, &close);
        XFlush(look.dpy());
        ASSERT_TRUE(quillock->WaitForExit(20000));
    }
    static void TearDownTestSuite() {
        delete data_;
        delete tray_;
        delete server_;
        data_ = nullptr;
        tray_ = nullptr;
        server_ = nullptr;
    }
    static std::string Data() { return data_->path().toStdString(); }

    void SetUp() override {
        ASSERT_NE(server_, nullptr);
        ASSERT_NE(data_, nullptr);
        std::string problem;
        desktop_ = X11Desktop::Open(server_->display(), &problem);
        ASSERT_NE(desktop_, nullptr) << problem;
        look_ = std::make_unique<XLook>(server_->display());
        monitor_ =
            ChildProcess::Start({QL_QLMON_PATH, "Data=" + Data()}, server_->display(), false);
        ASSERT_NE(monitor_, nullptr);
    }

    // The monitor's icon in the tray, once it is there.
    std::optional<XWindow> TrayIcon() {
        return WaitFor<XWindow>([&]() -> std::optional<XWindow> {
            for (const XWindow& w : look_->WindowsOf("qlmon")) {
                if (w.embedded && w.viewable && w.width > 0 && w.width < 64) {
                    return w;
                }
            }
            return std::nullopt;
        });
    }
    // A menu of the monitor, once one shows.
    std::optional<XWindow> Popup() {
        return WaitFor<XWindow>([&]() -> std::optional<XWindow> {
            for (const XWindow& w : look_->WindowsOf("qlmon")) {
                if (IsPopupMenu(w)) {
                    return w;
                }
            }
            return std::nullopt;
        });
    }
    // A shown top-level window of the monitor with this title.
    std::optional<XWindow> Shown(const std::string& title) {
        return WaitFor<XWindow>([&]() -> std::optional<XWindow> {
            for (const XWindow& w : look_->WindowsOf("qlmon")) {
                if (w.viewable && !w.embedded && w.name == title) {
                    return w;
                }
            }
            return std::nullopt;
        });
    }
    void Click(const XWindow& w, MouseButton button, int times = 1) {
        // Two single clicks on one place within the double-click time would read as one
        // double click; a user's clicks on the icon lie further apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        desktop_->MoveMouse({w.x + w.width / 2, w.y + w.height / 2});
        for (int i = 0; i < times; ++i) {
            desktop_->PressButton(button);
            desktop_->ReleaseButton(button);
        }
    }
    void Key(uint8_t key) {
        desktop_->PressKey(key);
        desktop_->ReleaseKey(key);
    }
    // Whether the monitor still answers its user: its tray menu opens and closes again.
    bool Answers() {
        const auto icon = TrayIcon();
        if (!icon) {
            ADD_FAILURE() << "no icon";
            return false;
        }
        Click(*icon, MouseButton::Right);
        if (!Popup()) {
            ADD_FAILURE() << "no popup";
            return false;
        }
        Key(kEscape);
        return MenuClosed() && monitor_->Running();
    }
    // Waits until no menu of the monitor shows.
    bool MenuClosed() {
        return WaitFor<bool>([&]() -> std::optional<bool> {
                   for (const XWindow& w : look_->WindowsOf("qlmon")) {
                       if (IsPopupMenu(w)) {
                           return std::nullopt;
                       }
                   }
                   return true;
               })
            .has_value();
    }

    static XServer* server_;
    static ChildProcess* tray_;
    static QTemporaryDir* data_;
    std::unique_ptr<X11Desktop> desktop_;
    std::unique_ptr<XLook> look_;
    std::unique_ptr<ChildProcess> monitor_;
};

XServer* MonitorTray::server_ = nullptr;
ChildProcess* MonitorTray::tray_ = nullptr;
QTemporaryDir* MonitorTray::data_ = nullptr;

// The menu in the tray, for a user without QL_ASK: Turn Monitor Off, Refresh, Restore,
// Preferences, About, Exit Quillock Monitor. Each row: the item's place (Down presses) and the
// window it opens, if any.
struct TrayItem {
    const char* item;
    int place;
    const char* opens;
};

TEST_F(MonitorTray, EveryTrayMenuItemWorksAndTheProgramLivesOn) {
    const TrayItem items[] = {
        {"Turn Monitor Off", 1, nullptr},   {"Refresh", 2, nullptr},
        {"Preferences", 4, "Options"},      {"About", 5, "About"},
        {"Restore", 3, "Quillock Monitor"},
    };
    for (const TrayItem& row : items) {
        SCOPED_TRACE(row.item);
        const auto icon = TrayIcon();
        ASSERT_TRUE(icon.has_value()) << "no tray icon";
        Click(*icon, MouseButton::Right);
        ASSERT_TRUE(Popup().has_value()) << "no tray menu";
        for (int i = 0; i < row.place; ++i) {
            Key(kDown);
        }
        Key(kEnter);
        ASSERT_TRUE(MenuClosed());
        if (row.opens != nullptr) {
            const auto window = Shown(row.opens);
            ASSERT_TRUE(window.has_value()) << "nothing titled " << row.opens;
            if (std::string(row.opens) == "Quillock Monitor") {
                // Minimised, the restored window goes back to the tray.
                look_->Iconify(window->id);
            } else {
                Key(kEscape);
            }
        }
        EXPECT_TRUE(Answers()) << "the monitor ended after " << row.item << ", status "
                               << monitor_->ExitStatus();
    }
}

TEST_F(MonitorTray, ExitFromTheTrayMenuEndsTheProgramCleanly) {
    const auto icon = TrayIcon();
    ASSERT_TRUE(icon.has_value()) << "no tray icon";
    Click(*icon, MouseButton::Right);
    ASSERT_TRUE(Popup().has_value()) << "no tray menu";
    for (int i = 0; i < 6; ++i) {
        Key(kDown);
    }
    Key(kEnter);
    ASSERT_TRUE(monitor_->WaitForExit(20000));
    EXPECT_EQ(monitor_->ExitStatus(), 0);
}

TEST_F(MonitorTray, ADoubleClickOnTheIconRestoresTheWindow) {
    const auto icon = TrayIcon();
    ASSERT_TRUE(icon.has_value()) << "no tray icon";
    Click(*icon, MouseButton::Left, 2);
    const auto window = Shown("Quillock Monitor");
    ASSERT_TRUE(window.has_value());
    look_->Iconify(window->id);
    EXPECT_TRUE(Answers()) << "status " << monitor_->ExitStatus();
}

}  // namespace
}  // namespace ql::testing
