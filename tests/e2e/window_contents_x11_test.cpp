// Finding other applications' windows by the text their controls show, read through the
// desktop's accessibility service: real Qt and GTK windows under Xvfb with openbox, on a session
// bus and an accessibility bus that the test starts and ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <functional>

#include "a11y_session.h"
#include "platform/desktop/window_search.h"
#include "platform/desktop/x11/x11_desktop.h"
#include "support/child_windows.h"
#include "support/send_rig.h"
#include "support/test_application.h"

namespace ql {
namespace {

using testing::AccessibleSession;
using testing::ControlsWindow;
using testing::SendRig;
using Toolkit = ControlsWindow::Toolkit;

// One X server, one pair of buses and one desktop for the whole program.
std::unique_ptr<AccessibleSession>& Session() {
    static std::unique_ptr<AccessibleSession> session;
    return session;
}

AccessibleSession& Shared() {
    return *Session();
}

class SessionEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        Session() = std::make_unique<AccessibleSession>(AccessibleSession::Start(true));
    }
    // The windows are gone by now (each test ends its own).
    void TearDown() override { Session().reset(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SessionEnvironment);

bool Poll(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool Lists(const std::vector<WindowInfo>& list, const std::string& text) {
    return std::any_of(list.begin(), list.end(), [&](const auto& w) { return w.text == text; });
}

class WindowContents : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::TestApplication();
        ASSERT_TRUE(Shared().server && Shared().desktop) << Shared().problem;
        if (!Shared().bus) {
            GTEST_SKIP() << "no accessibility bus: " << Shared().problem;
        }
        desktop_ = Shared().desktop.get();
    }

    // Starts a window and waits until its controls are published; its top-level handle.
    WindowHandle Open(Toolkit toolkit, const std::string& title, const std::string& button,
                      std::vector<std::string> options = {}) {
        options.insert(options.end(), {"--titled", title, "--button", button});
        auto window = ControlsWindow::Start(toolkit, *Shared().server, *Shared().bus, options);
        EXPECT_NE(window, nullptr) << title;
        if (!window) {
            return 0;
        }
        windows_.push_back(std::move(window));
        WindowHandle handle = 0;
        EXPECT_TRUE(Poll(
            [&] {
                handle = FindWindowByTitle(*desktop_, "~" + title);
                return handle != 0 && Lists(testing::ReadChildWindows(*desktop_, handle), button);
            },
            20000))
            << title << " did not publish its controls";
        return handle;
    }

    X11Desktop* desktop_ = nullptr;
    std::vector<std::unique_ptr<ControlsWindow>> windows_;
};

TEST_F(WindowContents, QtAndGtkControlsAreListedWithTheirTextsAndRoles) {
    struct Case {
        Toolkit toolkit;
        const char* title;
    };
    for (const Case& c : {Case{Toolkit::Qt, "Qt Log-in"}, Case{Toolkit::Gtk, "GTK Log-in"}}) {
        SCOPED_TRACE(c.title);
        std::vector<std::string> options{"--label", "Customer number:", "--text", "jsmith"};
        if (c.toolkit == Toolkit::Qt) {
            options.insert(options.end(), {"--password", "hunter2"});
        }
        const WindowHandle window = Open(c.toolkit, c.title, "Sign In", options);
        ASSERT_NE(window, 0u);
        std::vector<WindowInfo> controls;
        const auto has = [&](const std::string& text, const std::string& role) {
            return std::any_of(controls.begin(), controls.end(), [&](const WindowInfo& w) {
                return w.text == text && w.className == role && w.handle == 0;
            });
        };
        const auto whole = [&] {
            controls = testing::ReadChildWindows(*desktop_, window);
            return has("Sign In", "push button") && has("jsmith", "text");
        };
        Poll(whole, 10000);  // a loaded machine may keep one look from reading them all
        EXPECT_TRUE(has("Sign In", "push button"));
        EXPECT_TRUE(has("Customer number:", "label"));
        EXPECT_TRUE(has("jsmith", "text"));
        // What a password field holds is never read.
        EXPECT_FALSE(Lists(controls, "hunter2"));
        EXPECT_FALSE(Lists(controls, c.title));  // the window itself is not one of its controls
    }
    EXPECT_EQ(desktop_->WindowContentsProblem(), "");
}

TEST_F(WindowContents, TitleAndContentsFindTheWindowThatShowsThem) {
    const WindowHandle qt = Open(Toolkit::Qt, "Bank Log-in (Qt)", "Sign In");
    const WindowHandle gtk = Open(Toolkit::Gtk, "Bank Log-in (GTK)", "Register");
    ASSERT_NE(qt, 0u);
    ASSERT_NE(gtk, 0u);
    const struct {
        const char* title;
        const char* contents;
        WindowHandle expected;
    } cases[] = {
        {"Bank*", "register", gtk},          {"Bank*", "SIGN IN  ", qt},      {"*(Qt)", "sign", qt},
        {"Bank Log-in (GTK)", "Regis", gtk}, {"Bank*", "Open an account", 0},  // shown by neither
        {"Bank Log-in (Qt)", "Register", 0},  // shown, but by the other window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " / " + c.contents);
        // Looked for again while the answer differs: a loaded machine may keep an application
        // from answering within the time a look allows.
        WindowHandle found = 0;
        Poll(
            [&] {
                return (found = FindTargetWindow(*desktop_, c.title, c.contents)) == c.expected;
            },
            10000);
        EXPECT_EQ(found, c.expected);
    }
}

// A stopped application's window is there but does not answer: it is not taken, and a send
// to it says so rather than that the window does not exist.
TEST_F(WindowContents, AnApplicationThatDoesNotAnswerIsNotFoundUntilItAnswersAgain) {
    const WindowHandle window = Open(Toolkit::Qt, "Frozen Log-in", "Sign In");
    ASSERT_NE(window, 0u);
    const pid_t pid = windows_.back()->pid();
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    const WindowHandle whileStopped = FindTargetWindow(*desktop_, "Frozen Log-in", "Sign In");
    const auto controlsWhileStopped = testing::ReadChildWindows(*desktop_, window);
    SendRig rig(*desktop_);
    const bool sent = rig.Send(testing::NameInto("Frozen Log-in", "Sign In"));
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_EQ(whileStopped, 0u);
    EXPECT_FALSE(Lists(controlsWhileStopped, "Sign In"));
    ASSERT_TRUE(sent);
    ASSERT_EQ(rig.messages.Shown().size(), 1u);
    EXPECT_EQ(rig.messages.Shown()[0].request.text.toStdString(),
              "The associated window does not answer (Frozen Log-in).");
    EXPECT_TRUE(Poll(
        [&] { return FindTargetWindow(*desktop_, "Frozen Log-in", "Sign In") == window; }, 20000));
}

TEST_F(WindowContents, TheSendEngineTypesIntoTheWindowWhoseContentsMatch) {
    ASSERT_NE(Open(Toolkit::Qt, "Mail Log-in", "Sign In"), 0u);
    ControlsWindow& signIn = *windows_.back();
    ASSERT_NE(Open(Toolkit::Qt, "Mail Log-in", "Register"), 0u);
    ControlsWindow& reg = *windows_.back();

    SendRig rig(*desktop_);
    // Each window gets only the name sent to it: a title-only search would take the top one.
    SendRecord record;
    record.service = "Mail";
    record.windowTitle = "Mail Log-in";
    record.paste = "[Name]";
    for (const auto& [contents, name] :
         {std::pair{"Register", "new-user"}, std::pair{"Sign In", "old-user"}}) {
        SCOPED_TRACE(contents);
        record.windowContents = contents;
        record.name = name;
        ASSERT_TRUE(rig.Send(record));
        EXPECT_TRUE(rig.messages.Shown().empty());
    }
    EXPECT_EQ(reg.WaitForText("new-user", 10000), "new-user");
    EXPECT_EQ(signIn.WaitForText("old-user", 10000), "old-user");
}

}  // namespace
}  // namespace ql
