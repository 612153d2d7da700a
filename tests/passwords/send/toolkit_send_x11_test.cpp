// The send engine typing into real Qt and GTK windows under Xvfb with a window manager:
// characters the keyboard lacks are typed through borrowed key codes, each bound anew only
// once the window has answered the ping that follows the keys typed through it.
#include <gtest/gtest.h>

#include <set>

#include "a11y_session.h"
#include "passwords/send/send_text.h"
#include "platform/desktop/window_search.h"
#include "support/send_rig.h"
#include "support/test_application.h"
#include "support/wait_until.h"

namespace ql::testing {
namespace {

XServer& Server() {
    return SharedServer(true);
}

const char* Name(ControlsWindow::Toolkit toolkit) {
    return toolkit == ControlsWindow::Toolkit::Qt ? "Qt" : "GTK";
}

// Forty-four distinct letters the keyboard map lacks, more than twice as many as there are
// spare key codes.
const std::u32string kLetters = U"αβγδεζηθικλμνξοπρστυφχψωБГДЖЗИЙЛПФЦЧШЩЫЬЭЮЯΣ";

TEST(ToolkitSendX11, LettersTheKeyboardLacksArriveOneByOneInQtAndGtkWindowsFastOrLagging) {
    TestApplication();
    ASSERT_EQ(std::set<char32_t>(kLetters.begin(), kLetters.end()).size(), 44u);
    std::string error;
    auto desktop = X11Desktop::Open(Server().display(), &error);
    ASSERT_NE(desktop, nullptr) << error;
    SendRig rig(*desktop);
    // Every window stays open to the end: the GTK windows are typed into while the Qt ones,
    // which got keys through the same key codes, are still there.
    std::vector<std::unique_ptr<ControlsWindow>> windows;
    for (const auto toolkit : {ControlsWindow::Toolkit::Qt, ControlsWindow::Toolkit::Gtk}) {
        for (const int lagMs : {1000, 0}) {
            const std::string title =
                std::string(Name(toolkit)) + " Log-in " + std::to_string(lagMs);
            SCOPED_TRACE(title);
            auto window = ControlsWindow::Start(
                toolkit, Server(), {"--titled", title, "--lag-ms", std::to_string(lagMs)});
            ASSERT_NE(window, nullptr);
            windows.push_back(std::move(window));
            // A window that lags is listed by the window manager a moment after it is shown; the
            // window manager itself may still be busy with the map changes of the send before.
            WindowHandle handle = 0;
            ASSERT_TRUE(
                WaitUntil([&] { return (handle = FindTargetWindow(*desktop, title, "")); }));
            ASSERT_TRUE(desktop->ActivateAndWait(handle, 10000));
            SendRecord record = NameInto(title, "", "");
            record.password = SecretString(EncodeUtf8(kLetters));
            record.paste = "[Password]";
            ASSERT_TRUE(rig.Send(record, 60000));
            EXPECT_TRUE(rig.messages.Shown().empty())
                << rig.messages.Shown().front().request.text.toStdString();
            const std::u32string arrived =
                DecodeUtf8(windows.back()->WaitForText(record.password.str(), 30000));
            ASSERT_EQ(arrived.size(), kLetters.size());
            for (size_t i = 0; i < kLetters.size(); ++i) {
                EXPECT_EQ(arrived[i], kLetters[i]) << "character " << i + 1;
            }
        }
    }
}

}  // namespace
}  // namespace ql::testing
