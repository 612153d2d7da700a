// The qlmon program in a real tray: Xvfb, openbox and the trayer tray host. Every item of the
// tray menu is chosen as a user chooses it (right click on the icon, the keyboard in the menu),
// and the program must still answer afterwards, or end cleanly for Exit.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/cipher/cipher_key.h"
#include "core/dictionary/dictionary.h"
#include "platform/desktop/x11/x11_desktop.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/scripted_message_service.h"
#include "support/sample_data.h"
#include "support/stored_user.h"
#include "x_session.h"

// Last: Xlib's macros (Status, None) break Qt's and GoogleTest's headers.
#include <QFile>
#include <QTemporaryDir>
#include "x_look.h"

namespace ql::testing {
namespace {

using std::chrono::steady_clock;

constexpr uint8_t kAlt = 18;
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
        data_ = QuillockHasRun().release();
        ASSERT_NE(data_, nullptr);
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

    // A new data folder in which quillock has run once, as the monitor needs; nullptr when
    // quillock did not run (the failure is added).
    static std::unique_ptr<QTemporaryDir> QuillockHasRun() {
        auto data = std::make_unique<QTemporaryDir>();
        if (!data->isValid()) {
            ADD_FAILURE() << "no data folder";
            return nullptr;
        }
        auto quillock = ChildProcess::Start(
            {QL_QUILLOCK_PATH, "Data=" + data->path().toStdString()}, server_->display(), false);
        std::string problem;
        auto desktop = X11Desktop::Open(server_->display(), &problem);
        if (quillock == nullptr || desktop == nullptr) {
            ADD_FAILURE() << "cannot start quillock " << problem;
            return nullptr;
        }
        const auto frame = WaitFor<WindowHandle>([&]() -> std::optional<WindowHandle> {
            for (const WindowInfo& w : desktop->TopLevelWindows()) {
                if (w.text == "Quillock") {
                    return w.handle;
                }
            }
            return std::nullopt;
        });
        if (!frame) {
            ADD_FAILURE() << "quillock did not open";
            return nullptr;
        }
        XLook look(server_->display());
        XEvent close = {};
        close.xclient.type = ClientMessage;
        close.xclient.window = *frame;
        close.xclient.message_type = XInternAtom(look.dpy(), "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] =
            static_cast<long>(XInternAtom(look.dpy(), "WM_DELETE_WINDOW", False));
        XSendEvent(look.dpy(), *frame, False, NoEventMask, &close);
        XFlush(look.dpy());
        if (!quillock->WaitForExit(20000)) {
            ADD_FAILURE() << "quillock did not end";
            return nullptr;
        }
        return data;
    }

    // Writes into a data folder while no program has it open, as quillock would.
    static void Write(const QTemporaryDir& data, const std::function<void(Dictionary&)>& write) {
        ScriptedMessageService messages;
        ScopedMessageService useMessages(messages);
        ErrorManager errors;
        errors.Initialize();
        SystemClock clock;
        DataFileSettings files;
        files.folder = data.path().toStdString();
        files.cipherKey = PrepareCipherKey();
        Dictionary dictionary(DictionaryProgram::Monitor);
        dictionary.Initialize(errors, files, clock);
        write(dictionary);
        dictionary.Shutdown();
        EXPECT_TRUE(messages.Shown().empty())
            << messages.Shown().front().request.text.toStdString();
    }
    void SetUp() override {
        ASSERT_NE(server_, nullptr);
        ASSERT_NE(data_, nullptr);
        std::string problem;
        desktop_ = X11Desktop::Open(server_->display(), &problem);
        ASSERT_NE(desktop_, nullptr) << problem;
        look_ = std::make_unique<XLook>(server_->display());
    }

    void StartMonitor(const std::string& data = Data()) {
        monitor_ = ChildProcess::Start({QL_QLMON_PATH, "Data=" + data}, server_->display(), false);
        ASSERT_NE(monitor_, nullptr);
    }

    // The monitor's icon in the tray, once it is there and the tray has laid it out: it has kept
    // its place and size for a moment (a click on a place it is leaving is lost).
    std::optional<XWindow> TrayIcon() {
        std::optional<XWindow> seen;
        auto since = steady_clock::now();
        return WaitFor<XWindow>([&]() -> std::optional<XWindow> {
            std::optional<XWindow> now;
            for (const XWindow& w : look_->WindowsOf("qlmon")) {
                if (w.embedded && w.viewable && w.width > 0 && w.width < 64) {
                    now = w;
                }
            }
            if (!now || !seen || now->id != seen->id || now->x != seen->x || now->y != seen->y ||
                now->width != seen->width || now->height != seen->height) {
                seen = now;
                since = steady_clock::now();
                return std::nullopt;
            }
            return steady_clock::now() - since >= std::chrono::milliseconds(300) ? now
                                                                                 : std::nullopt;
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
    // Clicks the monitor's icon as a user does, on the icon where it is when the button goes
    // down: the tray may still be moving it into place, and a click on the place it has left
    // is lost. False when there is no icon to click.
    bool ClickIcon(MouseButton button, int times = 1) {
        // Two single clicks on one place within the double-click time would read as one
        // double click; a user's clicks on the icon lie further apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        const auto deadline = steady_clock::now() + std::chrono::seconds(20);
        while (steady_clock::now() < deadline) {
            const auto icon = TrayIcon();
            if (!icon) {
                return false;
            }
            desktop_->MoveMouse({icon->x + icon->width / 2, icon->y + icon->height / 2});
            const auto over = WaitFor<bool>(
                [&]() -> std::optional<bool> {
                    if (!look_->PointerIn(icon->id)) {
                        return std::nullopt;
                    }
                    return true;
                },
                std::chrono::milliseconds(500));
            if (over) {
                for (int i = 0; i < times; ++i) {
                    desktop_->PressButton(button);
                    desktop_->ReleaseButton(button);
                }
                return true;
            }
        }
        return false;
    }
    // Minimises a window as a user does, once it has come up: a restored window asks to be
    // activated, and a minimise that the window manager handles before the program's request
    // is undone by it; a user whose window came back minimises it again.
    void Minimise(const XWindow& window) {
        const auto gone = WaitFor<bool>([&]() -> std::optional<bool> {
            if (look_->ActiveWindow() != window.id) {
                return std::nullopt;
            }
            look_->Iconify(window.id);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            if (Viewable(window.id)) {
                return std::nullopt;
            }
            return true;
        });
        EXPECT_TRUE(gone) << "the window did not go to the tray";
    }
    // Whether a window of the monitor is in sight.
    bool Viewable(Window id) {
        for (const XWindow& w : look_->WindowsOf("qlmon")) {
            if (w.id == id) {
                return w.viewable;
            }
        }
        return false;
    }
    void Key(uint8_t key) {
        desktop_->PressKey(key);
        desktop_->ReleaseKey(key);
    }
    // Whether the monitor still answers its user: its tray menu opens and closes again.
    bool Answers() {
        if (!ClickIcon(MouseButton::Right)) {
            ADD_FAILURE() << "no icon";
            return false;
        }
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
    StartMonitor();
    const TrayItem items[] = {
        {"Turn Monitor Off", 1, nullptr},   {"Refresh", 2, nullptr},
        {"Preferences", 4, "Options"},      {"About", 5, "About"},
        {"Restore", 3, "Quillock Monitor"},
    };
    for (const TrayItem& row : items) {
        SCOPED_TRACE(row.item);
        ASSERT_TRUE(ClickIcon(MouseButton::Right)) << "no tray icon";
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
                Minimise(*window);
            } else {
                Key(kEscape);
            }
        }
        EXPECT_TRUE(Answers()) << "the monitor ended after " << row.item << ", status "
                               << monitor_->ExitStatus();
    }
}

TEST_F(MonitorTray, ExitFromTheTrayMenuEndsTheProgramCleanly) {
    StartMonitor();
    ASSERT_TRUE(ClickIcon(MouseButton::Right)) << "no tray icon";
    ASSERT_TRUE(Popup().has_value()) << "no tray menu";
    for (int i = 0; i < 6; ++i) {
        Key(kDown);
    }
    Key(kEnter);
    ASSERT_TRUE(monitor_->WaitForExit(20000));
    EXPECT_EQ(monitor_->ExitStatus(), 0);
}

TEST_F(MonitorTray, ADoubleClickOnTheIconRestoresTheWindow) {
    StartMonitor();
    ASSERT_TRUE(ClickIcon(MouseButton::Left, 2)) << "no tray icon";
    const auto window = Shown("Quillock Monitor");
    ASSERT_TRUE(window.has_value());
    Minimise(*window);
    EXPECT_TRUE(Answers()) << "status " << monitor_->ExitStatus();
}

// Whether the user can still reach the monitor, once it has had a moment to act: its window
// shows, or its icon is in the tray.
bool Reachable(XLook& look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (const XWindow& w : look.WindowsOf("qlmon")) {
        const bool icon = w.embedded && w.width > 0 && w.width < 64;
        if (w.viewable && (icon || w.name == "Quillock Monitor")) {
            return true;
        }
    }
    return false;
}

// "Stay on top when not minimized" stored on: the first double-click on the icon shows the
// window above the others, and the window's Options with OK leave it so. Neither may take the
// window away while its icon is out of the tray. Minimised and restored, it is above again.
TEST_F(MonitorTray, StayOnTopShowsTheWindowAboveTheOthersAndKeepsItInSight) {
    const auto data = QuillockHasRun();
    ASSERT_NE(data, nullptr);
    Write(*data, [](Dictionary& dictionary) {
        StoreUser(dictionary.Access(DataFileId::Users), "alice");
        PutSetting(dictionary, "QL_SOT", "1");
    });
    // Where the window was left last time.
    QFile ini(data->filePath("QLMON.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Main]\nXPos=200\nYPos=150\nWidth=540\nHeight=280\nMaximized=0\n");
    ini.close();
    StartMonitor(data->path().toStdString());
    ASSERT_TRUE(ClickIcon(MouseButton::Left, 2)) << "no tray icon";
    auto window = Shown("Quillock Monitor");
    ASSERT_TRUE(window.has_value()) << "the window did not show";
    EXPECT_TRUE(Reachable(*look_));
    window = Shown("Quillock Monitor");
    ASSERT_TRUE(window.has_value()) << "the restored window went away";
    EXPECT_TRUE(look_->KeptAbove(window->id));
    // Put on top, it stays where it was left, not a title bar lower.
    EXPECT_EQ(std::make_pair(window->x, window->y), std::make_pair(200, 150));

    // The window's "&Options" button, then OK, the Options window's default button.
    desktop_->PressKey(kAlt);
    Key('O');
    desktop_->ReleaseKey(kAlt);
    ASSERT_TRUE(Shown("Options").has_value());
    Key(kEnter);
    EXPECT_TRUE(Reachable(*look_)) << "neither the window nor its icon after Options";
    window = Shown("Quillock Monitor");
    ASSERT_TRUE(window.has_value()) << "the window went away after Options";
    EXPECT_TRUE(look_->KeptAbove(window->id));

    // Minimised with the title bar's button, and restored from the tray, each way, twice: the
    // window manager forgets the state of a window that goes to the tray, and a busy one may do
    // so only once it is back.
    for (int round = 0; round < 4; ++round) {
        const bool doubleClick = round % 2 == 0;
        SCOPED_TRACE(doubleClick ? "restored by a double click" : "restored by the tray menu");
        const auto button = look_->MinimiseButton(window->id);
        ASSERT_TRUE(button.has_value()) << "no minimise button";
        desktop_->MoveMouse(*button);
        desktop_->PressButton(MouseButton::Left);
        desktop_->ReleaseButton(MouseButton::Left);
        ASSERT_TRUE(WaitFor<bool>([&]() -> std::optional<bool> {
            return Viewable(window->id) ? std::nullopt : std::optional<bool>(true);
        })) << "the window did not go to the tray";
        if (doubleClick) {
            ASSERT_TRUE(ClickIcon(MouseButton::Left, 2)) << "no tray icon";
        } else {
            ASSERT_TRUE(ClickIcon(MouseButton::Right)) << "no tray icon";
            ASSERT_TRUE(Popup().has_value()) << "no tray menu";
            for (int i = 0; i < 3; ++i) {  // Restore
                Key(kDown);
            }
            Key(kEnter);
        }
        window = Shown("Quillock Monitor");
        ASSERT_TRUE(window.has_value()) << "the window did not come back";
        EXPECT_TRUE(Reachable(*look_));
        window = Shown("Quillock Monitor");
        ASSERT_TRUE(window.has_value());
        EXPECT_TRUE(look_->KeptAbove(window->id));
    }
    EXPECT_TRUE(monitor_->Running());
}

// Ended with SIGTERM in the middle of a send that bound key codes for characters the keyboard
// lacks: the program closes as Exit does, so its list layout is saved and the keyboard map is
// as it was before the program started.
TEST_F(MonitorTray, SigtermDuringASendSavesTheLayoutAndPutsTheKeyboardMapBack) {
    const auto data = QuillockHasRun();
    ASSERT_NE(data, nullptr);
    Write(*data, [](Dictionary& dictionary) {
        StoreUser(dictionary.Access(DataFileId::Users), "alice");
        PutSetting(dictionary, "EncType", "0");
        // The name, then half a minute's wait inside the send before its last key.
        AddPasswordRecord(dictionary, {.service = "Mail",
                                       .name = "Жλ",
                                       .windowTitle = "Mail log-in",
                                       .paste = "[NAME][WAIT=3000]x",
                                       .monitor = true,
                                       .secondsToWait = 0});
    });
    const std::vector<unsigned long> mapBefore = KeyboardMap(server_->display());
    ASSERT_FALSE(mapBefore.empty());
    auto recorder = Recorder::Start(*server_, "Mail log-in");
    ASSERT_NE(recorder, nullptr);
    StartMonitor(data->path().toStdString());
    ASSERT_EQ(recorder->WaitForText(2, 30000), "Жλ") << "the watched record was not typed";
    ASSERT_NE(KeyboardMap(server_->display()), mapBefore) << "no key code was borrowed";
    QFile ini(data->filePath("QLMON.INI"));
    const auto layoutSaved = [&ini] {
        if (!ini.open(QIODevice::ReadOnly)) {
            return false;
        }
        const bool saved = ini.readAll().contains("?List");
        ini.close();
        return saved;
    };
    EXPECT_FALSE(layoutSaved());

    kill(monitor_->pid(), SIGTERM);
    ASSERT_TRUE(monitor_->WaitForExit(20000));
    EXPECT_EQ(monitor_->ExitStatus(), 0);
    EXPECT_TRUE(layoutSaved());
    EXPECT_EQ(KeyboardMap(server_->display()), mapBefore);
    EXPECT_EQ(recorder->WaitForText(3, 500), "Жλ") << "the send went on after the signal";
}

}  // namespace
}  // namespace ql::testing
