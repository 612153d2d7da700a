// A send without a window title types into the application the user was in. The window
// manager's own windows, the desktop, docks and panels are never taken for it: a click on
// the desktop leaves the user's application where it was.
#include <gtest/gtest.h>

#include <set>

#include "platform/desktop/x11/x11_desktop.h"
#include "support/send_rig.h"
#include "support/test_application.h"
#include "support/wait_until.h"
#include "x_session.h"

// Xlib's macros must come after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace ql::testing {
namespace {

// A window of the given _NET_WM_WINDOW_TYPE ("" for an override-redirect one), mapped on its
// own connection; it goes with the connection.
class TypedWindow {
  public:
    TypedWindow(const std::string& display, const char* type, int x, int y, int w, int h)
        : dpy_(XOpenDisplay(display.c_str())) {
        XSetWindowAttributes a{};
        a.override_redirect = *type == '\0';
        a.background_pixel = WhitePixel(dpy_, DefaultScreen(dpy_));
        window_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), x, y, static_cast<unsigned>(w),
                                static_cast<unsigned>(h), 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
        if (*type != '\0') {
            const Atom atom = XInternAtom(dpy_, type, False);
            XChangeProperty(dpy_, window_, XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                            32, PropModeReplace, reinterpret_cast<const unsigned char*>(&atom), 1);
        }
        XMapWindow(dpy_, window_);
        XSync(dpy_, False);
    }
    ~TypedWindow() { XCloseDisplay(dpy_); }
    TypedWindow(const TypedWindow&) = delete;
    TypedWindow& operator=(const TypedWindow&) = delete;

  private:
    Display* dpy_;
    Window window_ = 0;
};

TEST(UserWindowX11, ABlankTitleSendAfterAClickOnTheDesktopTypesIntoTheApplication) {
    TestApplication();
    XServer& server = SharedServer(true);
    std::string error;
    auto desktop = X11Desktop::Open(server.display(), &error);
    ASSERT_NE(desktop, nullptr) << error;
    auto editor = Recorder::Start(server, "Editor");
    ASSERT_TRUE(editor);
    const struct {
        const char* what;
        const char* type;  // of a window put where the user clicks; nullptr for none
        ScreenPoint click;
    } cases[] = {
        {"the desktop's background", nullptr, {1200, 900}},
        {"a desktop window", "_NET_WM_WINDOW_TYPE_DESKTOP", {1200, 900}},
        {"a dock", "_NET_WM_WINDOW_TYPE_DOCK", {1200, 1010}},
        {"an override-redirect window", "", {1200, 900}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TypedWindow> clicked;
        if (c.type != nullptr) {
            const bool dock = std::string(c.type).ends_with("DOCK");
            clicked = std::make_unique<TypedWindow>(server.display(), c.type, 0, dock ? 994 : 0,
                                                    1280, dock ? 30 : 1024);
        }
        ASSERT_TRUE(desktop->ActivateAndWait(editor->window(), 5000));
        SendRig rig(*desktop);
        rig.engine.NoteForegroundWindow();  // as the program's timer does

        desktop->MoveMouse(c.click);
        desktop->PressButton(MouseButton::Left);
        desktop->ReleaseButton(MouseButton::Left);
        // While the window manager takes in the click, the foreground is the application or none.
        std::set<WindowHandle> others;
        WaitUntil(
            [&] {
                rig.engine.NoteForegroundWindow();
                const WindowHandle foreground = desktop->ForegroundWindow();
                if (foreground != 0 && foreground != editor->window()) {
                    others.insert(foreground);
                }
                return false;
            },
            1000);
        EXPECT_TRUE(others.empty()) << desktop->DescribeWindow(*others.begin()).text;

        editor->Clear();
        SendRecord record = NameInto("", "", "jsmith");
        ASSERT_TRUE(rig.Send(record));
        EXPECT_TRUE(rig.messages.Shown().empty())
            << rig.messages.Shown().front().request.text.toStdString();
        EXPECT_EQ(editor->WaitForText(6, 10000), "jsmith");
    }
}

}  // namespace
}  // namespace ql::testing
