#include <QCoreApplication>

#include "browse_fixture.h"
#include "passwords/main_frame.h"
#include "platform/desktop/x11/x11_desktop.h"

// Xlib's macros must come after the test framework's headers.
#include <X11/keysym.h>

#include "x_session.h"

namespace ql::testing {
namespace {

// The whole road of one Send under Xvfb: a browse logs in, its Send button queues the
// highlighted record, the frame's send engine finds the recorder window by its title and types
// the record's name, Tab, password and Return into it.
TEST_F(BrowseFixture, SendTypesTheHighlightedRecordIntoItsWindow) {
    std::string error;
    std::unique_ptr<XServer> server = XServer::Start(false, &error);
    ASSERT_NE(server, nullptr) << error;
    std::unique_ptr<X11Desktop> desktop = X11Desktop::Open(server->display(), &error);
    ASSERT_NE(desktop, nullptr) << error;
    auto recorder = Recorder::Start(*server, "Bank Log-in");
    ASSERT_TRUE(recorder);
    auto other = Recorder::Start(*server, "Something Else");  // holds the focus at first
    ASSERT_TRUE(other && desktop->ActivateAndWait(other->window(), 5000));

    SystemClock clock;
    app_ = std::make_unique<Application>(dictionary_, clock, *desktop, clipboard_);
    QPointer<Main> frame = new Main(*app_);
    ASSERT_TRUE(frame->Start());
    app_->settingsStore().PutConfigNumber(cph::kBlowfish, "EncType");
    app_->settings().encType = cph::kBlowfish;
    AddUser("alice");
    AddPassword({"alice", "Bank", "alice@bank.example", "S3cret!x", "", "",
                 "[Name][Tab][Password][Enter]", "Bank*"});
    BrowsePasswords* browse = OpenLoggedIn(1);
    ASSERT_NE(browse, nullptr);
    Highlight(browse, "Bank");
    Press(browse, "sendButton");

    // The engine runs on the event loop; the recorder is read once it is done.
    ASSERT_TRUE(
        WaitUntil([&] { return app_->queues().Empty() && !app_->engine().Sending(); }, 20000));
    const std::string expected = "alice@bank.example\tS3cret!x\r";
    EXPECT_EQ(recorder->WaitForText(CharacterCount(expected), 15000), expected);
    std::vector<unsigned long> keys;
    for (const auto& e : recorder->events()) {
        if (e.kind == "key-press" && (e.detail == XK_Tab || e.detail == XK_Return)) {
            keys.push_back(e.detail);
        }
    }
    EXPECT_EQ(keys, (std::vector<unsigned long>{XK_Tab, XK_Return}));
    EXPECT_TRUE(messages_.Shown().empty());

    frame->close();
    WaitUntil([&] { return !frame; }, 2000);
}

}  // namespace
}  // namespace ql::testing
