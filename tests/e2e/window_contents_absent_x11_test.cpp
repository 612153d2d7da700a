// A desktop without the accessibility service: the X child windows are still read, the user is
// told that a window's contents cannot be read, and why, and records without contents still send.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/desktop/window_search.h"
#include "platform/desktop/x11/x11_desktop.h"
#include "support/child_windows.h"
#include "support/send_rig.h"
#include "support/test_application.h"
#include "x_session.h"

namespace ql {
namespace {

using testing::Recorder;
using testing::SendRig;
using testing::XServer;

constexpr const char* kNotRunning =
    "Window contents cannot be read: the desktop's accessibility service is not running.";

XServer& Server() {
    static std::unique_ptr<XServer> server = [] {
        // Nothing may lead to a bus: neither the environment nor a desktop session around us.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("AT_SPI_BUS_ADDRESS");
        std::string error;
        auto s = XServer::Start(false, &error);
        EXPECT_NE(s, nullptr) << error;
        if (s) {
            setenv("DISPLAY", s->display().c_str(), 1);
        }
        return s;
    }();
    return *server;
}

class WithoutAccessibility : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::TestApplication();
        std::string error;
        desktop_ = X11Desktop::Open(Server().display(), &error);
        ASSERT_NE(desktop_, nullptr) << error;
    }
    std::unique_ptr<X11Desktop> desktop_;
};

TEST_F(WithoutAccessibility, XChildWindowsAreStillReadAndTheReasonIsGiven) {
    auto recorder = Recorder::Start(Server(), "Legacy Log-in", "Recorder", "Customer number");
    ASSERT_TRUE(recorder);
    const auto children = testing::ReadChildWindows(*desktop_, recorder->window());
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].text, "Customer number");
    EXPECT_EQ(children[0].handle, recorder->child());
    EXPECT_EQ(desktop_->WindowContentsProblem(), kNotRunning);
    EXPECT_EQ(FindTargetWindow(*desktop_, "Legacy*", "customer"), recorder->window());
    EXPECT_EQ(FindTargetWindow(*desktop_, "Legacy*", "Sign In"), 0u);
}

// The window is there: a send that must find a text in it says that its contents cannot be
// read, and why, never that it does not exist.
TEST_F(WithoutAccessibility, ASendSaysTheContentsCannotBeReadAndRecordsWithoutContentsStillSend) {
    auto recorder = Recorder::Start(Server(), "Bank Log-in");
    ASSERT_TRUE(recorder);
    SendRig rig(*desktop_);
    SendRecord record = testing::NameInto("Bank Log-in", "Sign In");
    ASSERT_TRUE(rig.Send(record));
    ASSERT_TRUE(rig.Send(record));
    std::vector<std::string> texts;
    for (const auto& shown : rig.messages.Shown()) {
        texts.push_back(shown.request.text.toStdString());
    }
    const std::string cannotBeRead =
        std::string("The contents of the associated window cannot be read (Bank Log-in).\n") +
        kNotRunning;
    EXPECT_EQ(texts, (std::vector<std::string>{cannotBeRead, cannotBeRead}));
    EXPECT_EQ(recorder->WaitForText(1, 500), "");  // nothing was typed anywhere

    record.windowContents = "";
    ASSERT_TRUE(rig.Send(record));
    EXPECT_EQ(rig.messages.Shown().size(), 2u);
    EXPECT_EQ(recorder->WaitForText(6, 10000), "jsmith");
}

}  // namespace
}  // namespace ql
