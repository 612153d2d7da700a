// The add-password wizard's window text list filled from a real Qt window's controls, read
// through the desktop's accessibility service under Xvfb.
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include "a11y_session.h"
#include "browse_fixture.h"
#include "passwords/add_password_wizard.h"

namespace ql::testing {
namespace {

TEST_F(BrowseFixture, TheWizardOffersTheTextsOfTheTargetWindowsControls) {
    AccessibleSession session = AccessibleSession::Start(false);
    ASSERT_TRUE(session.server && session.desktop) << session.problem;
    if (!session.bus) {
        GTEST_SKIP() << "no accessibility bus: " << session.problem;
    }
    X11Desktop* desktop = session.desktop.get();
    auto target =
        ControlsWindow::Start(ControlsWindow::Toolkit::Qt, *session.server, *session.bus,
                              {"--titled", "Bank Log-in", "--label", "Customer number:", "--text",
                               "jsmith", "--button", "Sign In"});
    ASSERT_NE(target, nullptr);

    StartApplication(desktop);
    AddUser("alice");
    Record user(UsersSchema());
    user.SetText("U_:Name", "alice");
    ASSERT_EQ(Access(DataFileId::Users).FetchSilently("U_:KEYNAME", user), CompletionLevel::Benign);
    PasswordFormServices services{dictionary_,
                                  clock_,
                                  *desktop,
                                  clipboard_,
                                  app_->settingsStore(),
                                  app_->settings(),
                                  app_->CipherKey(),
                                  nullptr,
                                  nullptr,
                                  app_->words(),
                                  {}};
    QWidget caller;
    caller.show();
    QPointer<AddPasswordWizard> wizard = ql::AddPassword(
        &caller, {services, launcher_, [] { return WindowHandle(0); }}, user, [](int) {});
    ASSERT_TRUE(WaitUntil([&] { return wizard && wizard->isVisible(); }));
    for (int i = 0; i < 5; ++i) {
        wizard->findChild<QPushButton*>("nextButton")->click();
    }
    ASSERT_EQ(wizard->CurrentPage(), AddPasswordWizard::Page::kInteraction);
    auto* title = wizard->findChild<QComboBox*>("windowTitleCombo");
    auto* contents = wizard->findChild<QComboBox*>("windowContentsCombo");
    ASSERT_TRUE(title && contents);
    EXPECT_GE(title->findText("Bank Log-in"), 0);

    // The window publishes its controls a moment after it shows; the list is refilled each
    // time the title is accepted. Accepting it again starts the reading afresh, so it is
    // accepted again only once a reading has had time to end.
    title->setEditText("Bank*");
    QElapsedTimer sinceAccepted;
    EXPECT_TRUE(WaitUntil(
        [&] {
            if (!sinceAccepted.isValid() || sinceAccepted.elapsed() > 2500) {
                emit title->lineEdit()->editingFinished();
                sinceAccepted.start();
            }
            return contents->findText("Sign In") >= 0;
        },
        20000));
    for (const char* text : {"Sign In", "Customer number:", "jsmith"}) {
        EXPECT_GE(contents->findText(text), 0) << text;
    }
    wizard->close();
    WaitUntil([&] { return !wizard; }, 2000);
    app_.reset();  // before the desktop it sends to
}

}  // namespace
}  // namespace ql::testing
