/*
 * Shared fixture for the frame tests: each test gets a temporary data folder, a fake clock,
 * desktop and clipboard, and a scripted message service, and opens the main frame on demand. SetUp
 * prepares the file settings, the error manager and the dictionary; Open builds the Application
 * over them and starts a Main; Tick and Click drive the frame synchronously, and Process flushes
 * the Qt event queue between steps. TearDown closes the frame, lets its deletions run, and
 * releases the Application before the dictionary shuts down, since the Application was built over
 * the dictionary.
 */
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimerEvent>
#include <memory>

#include "core/dictionary/dictionary.h"
#include "fake_clipboard.h"
#include "passwords/application.h"
#include "passwords/main_frame.h"
#include "platform/desktop/fake/fake_desktop.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/scripted_message_service.h"
#include "support/sample_data.h"
#include "support/stored_user.h"
#include "support/test_application.h"

namespace ql::testing {

// Three rounds let events posted while earlier ones were handled, and the deletions they schedule,
// also run before the caller checks anything.
inline void Process() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// An offscreen frame over a fresh data folder, on a fake clock, desktop and clipboard.
class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(dir_.isValid());
        files_.folder = dir_.path().toStdString();
        files_.cipherKey = std::string(64, '7');
        files_.lockWaitMs = 300;
        errors_.Initialize();
        dictionary_.Initialize(errors_, files_, clock_);
    }
    void TearDown() override {
        if (frame_) {
            frame_->close();
        }
        Process();
        app_.reset();
        dictionary_.Shutdown();
    }

    void Open() {
        app_ = std::make_unique<Application>(dictionary_, clock_, desktop_, clipboard_);
        // The fixture owns the frame only through the QPointer frame_, which turns null once the
        // frame is deleted, so checks of frame_ tell whether it closed.
        frame_ = new Main(*app_);
        ASSERT_TRUE(frame_->Start());
        Process();
    }
    void Tick() {
        // A timer event with the frame's own tick id runs one tick at once, without waiting for
        // the real timer.
        QTimerEvent tick(frame_->TickTimerId());
        QCoreApplication::sendEvent(frame_, &tick);
    }
    QString Zone2() const { return frame_->ZoneText(Main::kZoneMessages); }
    template <typename W = QWidget>
    W* Control(const char* name) {
        return frame_->findChild<W*>(QString::fromLatin1(name));
    }
    void Click(const char* name) {
        Control<QAbstractButton>(name)->click();
        Process();
    }

    void AddUser(const char* name) { StoreUser(dictionary_.Access(DataFileId::Users), name); }
    void AddPassword(const char* user, const char* service, bool monitor) {
        AddPasswordRecord(dictionary_, {.user = user,
                                        .service = service,
                                        .password = "pw",
                                        .windowTitle = std::string(service) + " log-in",
                                        .paste = "[NAME]{TAB}[PASSWORD]{ENTER}",
                                        .monitor = monitor});
    }

    QTemporaryDir dir_;
    ScriptedMessageService messages_;
    ScopedMessageService useMessages_{messages_};
    ErrorManager errors_;
    // The time is in hundredths of a second: 4000001 is 11 h 6 min 40.01 s into the day.
    FakeClock clock_{DayNumberFromDate({2026, 3, 14}), 4000001};
    DataFileSettings files_;
    Dictionary dictionary_;
    FakeDesktop desktop_;
    FakeClipboard clipboard_;
    std::unique_ptr<Application> app_;
    QPointer<Main> frame_;
};

}  // namespace ql::testing
