// A desktop without the accessibility service: the X child windows are still read, the user is
// told once why a window's contents cannot be found, and records without contents still send.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/desktop/window_search.h"
#include "platform/desktop/x11/x11_desktop.h"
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
    const auto children = ListChildWindows(*desktop_, recorder->window());
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].text, "Customer number");
    EXPECT_EQ(children[0].handle, recorder->child());
    EXPECT_EQ(desktop_->WindowContentsProblem(), kNotRunning);
    EXPECT_EQ(FindTargetWindow(*desktop_, "Legacy*", "customer"), recorder->window());
    EXPECT_EQ(FindTargetWindow(*desktop_, "Legacy*", "Sign In"), 0u);
}

TEST_F(WithoutAccessibility, TheEngineSaysWhyOnceAndRecordsWithoutContentsStillSend) {
    auto recorder = Recorder::Start(Server(), "Bank Log-in");
    ASSERT_TRUE(recorder);
    SendRig rig(*desktop_);
    SendRecord record;
    record.service = "Bank";
    record.name = "jsmith";
    record.windowTitle = "Bank Log-in";
    record.windowContents = "Sign In";
    record.paste = "[Name]";
    ASSERT_TRUE(rig.Send(record));
    ASSERT_TRUE(rig.Send(record));
    std::vector<std::string> texts;
    for (const auto& shown : rig.messages.Shown()) {
        texts.push_back(shown.request.text.toStdString());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         kNotRunning, "The associated window does not exist (Bank Log-in).",
                         "The associated window does not exist (Bank Log-in)."}));
    EXPECT_EQ(recorder->WaitForText(1, 500), "");  // nothing was typed anywhere

    record.windowContents = "";
    ASSERT_TRUE(rig.Send(record));
    EXPECT_EQ(rig.messages.Shown().size(), 3u);
    EXPECT_EQ(recorder->WaitForText(6, 10000), "jsmith");
}

}  // namespace
}  // namespace ql
