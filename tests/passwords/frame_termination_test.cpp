// quillock ended by a termination signal while a password form is open in a list, with and
// without a message box waiting over the form, on the desktop's own message boxes.
#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include "frame_fixture.h"
#include "passwords/browse_passwords.h"
#include "passwords/frame_procedures.h"
#include "passwords/termination_signals.h"
#include "platform/runtime/qt_message_service.h"
#include "support/termination_over_form.h"

namespace ql::testing {
namespace {

// The box is answered as Escape answers it; the form closes before its list, the list before
// the frame, and the program ends normally.
TEST_F(FrameTest, ATerminationSignalClosesEveryWindowInOrderOverAFormAndItsBox) {
    AddUser("alice");
    for (const bool withBox : {false, true}) {
        SCOPED_TRACE(withBox ? "a message box over the form" : "the form");
        Open();
        ConnectFrameProcedures(*frame_, *app_);
        app_->autoLoginUser = 1;
        QPointer<BrowsePasswords> list = OpenBrowsePasswords(*app_);
        ASSERT_TRUE(list);
        for (int i = 0; i < 100 && list && !list->Session(); ++i) {
            Process();
        }
        ASSERT_TRUE(list && list->Session());
        QtMessageService qt;
        ScopedMessageService useQt(qt);
        FormAtTermination seen;
        QTimer::singleShot(0, [&] {
            list->findChild<QPushButton*>(QStringLiteral("addButton"))->click();
            RaiseTerminationOverForm(list->findChild<UpdatePasswordsWindow*>(), withBox, seen);
        });
        const QPointer<Main> frame = frame_;
        EXPECT_EQ(RunMainWindow(frame_,
                                [&frame] {
                                    QObject::connect(frame, &QObject::destroyed, qApp,
                                                     [] { QCoreApplication::exit(0); });
                                    return QApplication::exec();
                                }),
                  0);
        EXPECT_EQ(seen.boxShown, withBox);
        EXPECT_TRUE(seen.formClosed) << "the form went with its list, never closed";
        EXPECT_TRUE(seen.callerStillOpen) << "its list closed before the form";
        EXPECT_TRUE(seen.form.isNull());
        EXPECT_TRUE(list.isNull());
        EXPECT_TRUE(frame.isNull());
        app_.reset();
    }
}

}  // namespace
}  // namespace ql::testing
