// qlmon ended by a termination signal while its record editor is open, with and without a
// message box waiting over the editor, on the desktop's own message boxes.
#include <QApplication>
#include <QPointer>

#include "monitor_fixture.h"
#include "platform/runtime/qt_message_service.h"
#include "support/termination_over_form.h"

namespace ql::testing {
namespace {

// The box is answered as Escape answers it, the editor closes before the monitor and what it
// lent the editor, and the program ends normally.
TEST_F(MonitorTest, ATerminationSignalClosesTheEditorAndAnyBoxOverItFirst) {
    MainProgramHasRun();
    AddPassword("Mail", false, 0);
    for (const bool withBox : {false, true}) {
        SCOPED_TRACE(withBox ? "a message box over the editor" : "the editor");
        QtMessageService qt;
        ScopedMessageService useQt(qt);
        FormAtTermination seen;
        QPointer<MonitorWindow> running;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* monitor = dynamic_cast<MonitorWindow*>(w)) {
                    running = monitor;
                }
            }
            ASSERT_TRUE(running);
            running->OpenEditor(WindowManager::kInsertRecord);
            RaiseTerminationOverForm(running->findChild<UpdatePasswordsWindow*>(), withBox, seen);
        });
        EXPECT_EQ(RunMonitor(dictionary_, clock_, desktop_), 0);
        EXPECT_EQ(seen.boxShown, withBox);
        EXPECT_TRUE(seen.formClosed) << "the editor went with the monitor, never closed";
        EXPECT_TRUE(seen.callerStillOpen) << "the monitor closed before the form";
        EXPECT_TRUE(seen.form.isNull());
        EXPECT_TRUE(running.isNull());
    }
}

}  // namespace
}  // namespace ql::testing
