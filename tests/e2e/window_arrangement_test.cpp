// Window arrangement of the real program under a window manager, as users have one: the
// Window menu's Tile and Cascade move two open windows, and the loading splash of the first
// start shows above the frame that opens with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/x11/x11_desktop.h"
#include "x_session.h"

// Last: Xlib's macros (Status, None) break Qt's and GoogleTest's headers.
#include <QTemporaryDir>
#include "x_look.h"

namespace ql::testing {
namespace {

using std::chrono::steady_clock;

constexpr uint8_t kAlt = 18;
constexpr uint8_t kF9 = 120;
constexpr uint8_t kF12 = 123;

class WindowArrangement : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        server_ = XServer::Start(true, &error);
        ASSERT_NE(server_, nullptr) << error;
        desktop_ = X11Desktop::Open(server_->display(), &error);
        ASSERT_NE(desktop_, nullptr) << error;
        ASSERT_TRUE(data_.isValid());
        // The program draws on the server; the test process itself shows nothing.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        unsetenv("SESSION_MANAGER");
        program_ = ChildProcess::Start({QL_QUILLOCK_PATH, "Data=" + data_.path().toStdString()},
                                       server_->display(), false);
        ASSERT_NE(program_, nullptr);
    }

    WindowHandle WaitForWindow(const std::string& title) {
        const auto deadline = steady_clock::now() + std::chrono::seconds(30);
        while (steady_clock::now() < deadline) {
            for (const WindowInfo& w : desktop_->TopLevelWindows()) {
                if (w.text == title) {
                    return w.handle;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    }

    // Presses the key while the frame has the focus.
    void Press(WindowHandle frame, uint8_t key) {
        ASSERT_TRUE(desktop_->ActivateAndWait(frame, 10000));
        desktop_->PressKey(key);
        desktop_->ReleaseKey(key);
    }

    // Chooses an item of the frame's Window menu by its mnemonic.
    void WindowMenu(WindowHandle frame, uint8_t item) {
        ASSERT_TRUE(desktop_->ActivateAndWait(frame, 10000));
        desktop_->PressKey(kAlt);
        desktop_->PressKey('W');
        desktop_->ReleaseKey('W');
        desktop_->ReleaseKey(kAlt);
        desktop_->PressKey(item);
        desktop_->ReleaseKey(item);
    }

    // Waits until both windows have left the places they had.
    bool WaitUntilMoved(WindowHandle a, const ScreenRect& wasA, WindowHandle b,
                        const ScreenRect& wasB) {
        const auto deadline = steady_clock::now() + std::chrono::seconds(20);
        while (steady_clock::now() < deadline) {
            const std::optional<ScreenRect> nowA = desktop_->ClientArea(a);
            const std::optional<ScreenRect> nowB = desktop_->ClientArea(b);
            if (nowA && nowB && !(*nowA == wasA) && !(*nowB == wasB)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    std::unique_ptr<XServer> server_;
    std::unique_ptr<X11Desktop> desktop_;
    QTemporaryDir data_;
    std::unique_ptr<ChildProcess> program_;
};

bool OnScreen(const ScreenRect& r) {
    return r.left >= 0 && r.top >= 0 && r.left + r.width <= 1280 && r.top + r.height <= 1024;
}

TEST_F(WindowArrangement, TileAndCascadeMoveTheOpenWindows) {
    const WindowHandle frame = WaitForWindow("Quillock");
    ASSERT_NE(frame, 0u);
    Press(frame, kF9);
    const WindowHandle options = WaitForWindow("Quillock Options");
    ASSERT_NE(options, 0u);
    Press(frame, kF12);
    const WindowHandle about = WaitForWindow("About Quillock");
    ASSERT_NE(about, 0u);

    std::optional<ScreenRect> a = desktop_->ClientArea(options);
    std::optional<ScreenRect> b = desktop_->ClientArea(about);
    ASSERT_TRUE(a && b);
    WindowMenu(frame, 'I');
    ASSERT_TRUE(WaitUntilMoved(options, *a, about, *b)) << "Tile moved nothing";
    a = desktop_->ClientArea(options);
    b = desktop_->ClientArea(about);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(Overlap(*a, *b));
    EXPECT_TRUE(OnScreen(*a) && OnScreen(*b));

    WindowMenu(frame, 'C');
    ASSERT_TRUE(WaitUntilMoved(options, *a, about, *b)) << "Cascade moved nothing";
    a = desktop_->ClientArea(options);
    b = desktop_->ClientArea(about);
    ASSERT_TRUE(a && b);
    // Stacked: the same size, each one step further down and to the right.
    EXPECT_EQ(a->width, b->width);
    EXPECT_NE(a->left, b->left);
    EXPECT_NE(a->top, b->top);
    EXPECT_TRUE(OnScreen(*a) && OnScreen(*b));
}

// The splash's background (passwords/splash.cpp).
constexpr unsigned long kSplashBackground = 0x1f4e8c;

// At the first start the frame opens centred on the screen, and so does the loading splash it
// shows: the splash must stay above the frame, its whole area in sight, for as long as it shows.
TEST_F(WindowArrangement, FirstStartSplashShowsAboveTheFrame) {
    const WindowHandle frame = WaitForWindow("Quillock");
    ASSERT_NE(frame, 0u);
    const WindowHandle splash = WaitForWindow("Quillock Loading");
    ASSERT_NE(splash, 0u);
    XLook look(server_->display());
    ASSERT_TRUE(look.open());
    const std::optional<ScreenRect> frameArea = desktop_->ClientArea(frame);
    const std::optional<ScreenRect> splashArea = desktop_->ClientArea(splash);
    ASSERT_TRUE(frameArea && splashArea);
    // Otherwise there would be nothing the frame could cover.
    ASSERT_TRUE(Overlap(*frameArea, *splashArea));

    // The frame takes the focus after the splash has come up; a second settles what the window
    // manager does about it (the splash lasts five).
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Looked at for another second, each time as long as the splash is still there.
    for (int sample = 0; sample < 10; ++sample) {
        const std::vector<WindowInfo> windows = desktop_->TopLevelWindows();  // the top first
        const auto position = [&](WindowHandle w) {
            return std::find_if(windows.begin(), windows.end(),
                                [&](const WindowInfo& i) { return i.handle == w; }) -
                   windows.begin();
        };
        const auto splashAt = position(splash);
        if (splashAt == static_cast<long>(windows.size())) {
            ASSERT_GT(sample, 0) << "the splash was gone before it was looked at";
            break;
        }
        ASSERT_LT(position(frame), static_cast<long>(windows.size()));
        EXPECT_LT(splashAt, position(frame))
            << "the window manager stacks the frame above the splash";
        EXPECT_TRUE(look.CoveringWindows(splash, *splashArea).empty())
            << "a window covers the splash";
        // Its own background shows, not the frame's: most of the area but the logo and name.
        EXPECT_GT(look.ShareOfColour(*splashArea, kSplashBackground), 0.5)
            << "the splash's area does not show the splash";
        if (HasFailure()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace
}  // namespace ql::testing
