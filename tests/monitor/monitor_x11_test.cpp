// The tray monitor's watch pass finds a real Qt window by the text of its controls, read through
// the desktop's accessibility service under Xvfb, and types the watched record into it only.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>

#include "a11y_session.h"
#include "core/dictionary/dictionary.h"
#include "core/settings/settings_store.h"
#include "monitor/monitor_window.h"
#include "monitor/run_monitor.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/scripted_message_service.h"
#include "support/sample_data.h"
#include "support/stored_user.h"
#include "support/test_application.h"

namespace ql::testing {
namespace {

TEST(MonitorX11, AWatchedWindowIsFoundByWhatItsControlsShow) {
    TestApplication();
    AccessibleSession session = AccessibleSession::Start(true);
    ASSERT_TRUE(session.server && session.desktop) << session.problem;
    if (!session.bus) {
        GTEST_SKIP() << "no accessibility bus: " << session.problem;
    }
    std::vector<std::unique_ptr<ControlsWindow>> windows;
    for (const char* button : {"Sign In", "Register"}) {
        windows.push_back(ControlsWindow::Start(ControlsWindow::Toolkit::Qt, *session.server,
                                                *session.bus,
                                                {"--titled", "Mail Log-in", "--button", button}));
        ASSERT_NE(windows.back(), nullptr) << button;
    }

    // Data files as quillock leaves them: settings, a user without a password, and a record
    // watched in the window that shows "Register".
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScriptedMessageService messages;
    ScopedMessageService useMessages(messages);
    ErrorManager errors;
    SystemClock clock;
    DataFileSettings files;
    files.folder = dir.path().toStdString();
    files.cipherKey = std::string(64, '7');
    Dictionary dictionary(DictionaryProgram::Monitor);
    errors.Initialize();
    dictionary.Initialize(errors, files, clock);
    PutSetting(dictionary, "QL_GD", "5");
    StoreUser(dictionary.Access(DataFileId::Users), "alice");
    AddPasswordRecord(dictionary, {.service = "Mail",
                                   .name = "new-user",
                                   .windowTitle = "Mail Log-in",
                                   .windowContents = "Register",
                                   .monitor = true});

    QPointer<MonitorWindow> monitor = OpenMonitorWindow(dictionary, clock, *session.desktop);
    ASSERT_FALSE(monitor.isNull());
    // The monitor's own timer runs the watch passes; the windows publish their controls a
    // moment after they show.
    QElapsedTimer elapsed;
    elapsed.start();
    while (windows[1]->WaitForText("new-user", 20) != "new-user" && elapsed.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(windows[1]->WaitForText("new-user", 0), "new-user");
    EXPECT_EQ(windows[0]->WaitForText("new-user", 500), "");
    EXPECT_TRUE(messages.Shown().empty());
    delete monitor.data();
    dictionary.Shutdown();
}

}  // namespace
}  // namespace ql::testing
