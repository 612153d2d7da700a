// quillock and qlmon share one keyboard map: the spare key codes that either binds for
// characters the keyboard lacks go back as soon as the windows that got keys through them have
// read them, and codes left bound by a program that has ended are taken back by the next one.
// Each "program" here is a desktop of its own, a connection of its own to the server.
#include <gtest/gtest.h>

#include "passwords/send/send_text.h"
#include "platform/desktop/x11/x11_desktop.h"
#include "support/send_rig.h"
#include "support/test_application.h"
#include "support/wait_until.h"
#include "x_session.h"

namespace ql::testing {
namespace {

XServer& Server() {
    return SharedServer(true);
}

std::unique_ptr<X11Desktop> Program() {
    std::string error;
    auto desktop = X11Desktop::Open(Server().display(), &error);
    EXPECT_NE(desktop, nullptr) << error;
    return desktop;
}

// Sends `text` as the password into the window titled `title`; what the user was told.
std::vector<std::string> SendInto(SendRig& rig, const std::string& title, const std::string& text) {
    SendRecord record = NameInto(title, "", "");
    record.password = SecretString(text);
    record.paste = "[Password]";
    EXPECT_TRUE(rig.Send(record, 60000));
    std::vector<std::string> told;
    for (const auto& shown : rig.messages.Shown()) {
        told.push_back(shown.request.text.toStdString());
    }
    return told;
}

bool MapBecomes(const std::vector<unsigned long>& map) {
    return WaitUntil([&] { return KeyboardMap(Server().display()) == map; }, 15000);
}

class SharedKeysX11Test : public ::testing::Test {
  protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(MapBecomes(original_)) << "a test before left key codes bound";
    }
    const std::vector<unsigned long> original_ = [] {
        auto fresh = Program();  // takes back what an earlier program left
        return KeyboardMap(Server().display());
    }();
};

// More Greek letters than there are spare key codes: the first program holds every spare code
// while it types them, and gives them back once the window has read them though it stays open.
TEST_F(SharedKeysX11Test, OneProgramTypesGreekAndStaysOpenTheOtherThenTypesCyrillic) {
    const std::string greek = "αβγδεζηθικλμνξοπρστυφχψω";
    const std::string cyrillic = "БГДЖЗИЙЛПФЦЧШЩЫЬ";
    auto greekWindow = Recorder::Start(Server(), "Greek Log-in");
    auto cyrillicWindow = Recorder::Start(Server(), "Cyrillic Log-in");
    ASSERT_TRUE(greekWindow && cyrillicWindow);
    auto quillock = Program();
    auto qlmon = Program();
    SendRig first(*quillock), second(*qlmon);

    EXPECT_EQ(SendInto(first, "Greek Log-in", greek), std::vector<std::string>{});
    EXPECT_EQ(greekWindow->WaitForText(CharacterCount(greek), 10000), greek);
    EXPECT_TRUE(MapBecomes(original_));
    // The user goes to the other window; the window manager may still be busy with the map
    // changes of the first send, and the second would not wait for it long.
    ASSERT_TRUE(qlmon->ActivateAndWait(cyrillicWindow->window(), 10000));

    EXPECT_EQ(SendInto(second, "Cyrillic Log-in", cyrillic), std::vector<std::string>{});
    EXPECT_EQ(cyrillicWindow->WaitForText(CharacterCount(cyrillic), 10000), cyrillic);
    EXPECT_TRUE(MapBecomes(original_));
    EXPECT_EQ(greekWindow->WaitForText(CharacterCount(greek) + 1, 500), greek);
}

// A window that cannot tell when it has read its keys: its codes go back after the wait the
// program gives such windows, and those a program left bound as it ended go back as the next
// one starts.
TEST_F(SharedKeysX11Test, CodesTypedIntoAWindowThatCannotTellGoBackAfterTheWaitAndAtTheNextStart) {
    auto silent = Recorder::Start(Server(), "Old Log-in", "Recorder", "", false, 0, false);
    ASSERT_TRUE(silent);
    auto program = Program();
    {
        SendRig rig(*program);
        EXPECT_EQ(SendInto(rig, "Old Log-in", "αβγ"), std::vector<std::string>{});
        EXPECT_EQ(silent->WaitForText(3, 10000), "αβγ");
        EXPECT_TRUE(MapBecomes(original_));
    }

    ASSERT_TRUE(program->ActivateAndWait(silent->window(), 5000));
    ASSERT_EQ(program->TypeText("ЖЗИ").stop, TypedText::Stop::Done);
    EXPECT_EQ(silent->WaitForText(6, 10000), "αβγЖЗИ");
    program.reset();  // ends without a word from the window: its codes stay bound
    EXPECT_NE(KeyboardMap(Server().display()), original_);
    auto next = Program();
    EXPECT_EQ(KeyboardMap(Server().display()), original_);
}

// The server gives the id of a destroyed window to a window created later: what the old window
// could tell is not taken for the new one.
TEST_F(SharedKeysX11Test, AWindowThatGetsTheIdOfADestroyedOneIsLookedAtAnew) {
    const std::string letters = "αβγδεζηθικλμνξοπρστυφχψωБГДЖЗИЙЛПФЦЧШЩЫЬ";
    auto program = Program();
    auto silent = Recorder::Start(Server(), "Reused Log-in", "Recorder", "", false, 0, false);
    ASSERT_TRUE(silent);
    const WindowHandle id = silent->window();
    EXPECT_FALSE(program->CanTypeExactly(letters, id));
    silent.reset();
    ASSERT_TRUE(WaitUntil([&] { return program->DescribeWindow(id).handle == 0; }));

    auto telling = Recorder::Start(Server(), "Reused Log-in");
    ASSERT_TRUE(telling);
    ASSERT_EQ(telling->window(), id) << "the server gave the new window another id";
    EXPECT_TRUE(program->CanTypeExactly(letters, id));
}

}  // namespace
}  // namespace ql::testing
