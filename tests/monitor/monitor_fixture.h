#pragma once

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimerEvent>
#include <algorithm>
#include <functional>
#include <string>

#include "core/dictionary/dictionary.h"
#include "monitor/monitor_window.h"
#include "monitor/run_monitor.h"
#include "passwords/browse/password_list.h"
#include "platform/desktop/fake/fake_desktop.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/scripted_message_service.h"
#include "platform/storage/view.h"
#include "support/fake_launcher.h"
#include "support/sample_data.h"
#include "support/stored_user.h"
#include "support/test_application.h"

namespace ql::testing {

inline Record ReadPassword(Dictionary& dictionary, const char* service) {
    View view(dictionary.Access(DataFileId::Passwords).file());
    std::vector<Record> rows;
    EXPECT_TRUE(view.SetOrderKey("P_:KEYSERVICE") && view.First(100, rows));
    for (const Record& r : rows) {
        if (r.Clipped("P_:Service") == service) {
            return r;
        }
    }
    ADD_FAILURE() << "no record " << service;
    return rows.empty() ? Record(PasswordsSchema()) : rows[0];
}

// The monitor over a fresh data folder whose Configuration quillock has filled, on a fake
// clock and desktop, offscreen (where there is no tray, so the window shows normally).
class MonitorTest : public ::testing::Test {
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
        if (window_) {
            window_->close();
            delete window_.data();
        }
        dictionary_.Shutdown();
    }

    void PutSetting(const char* key, const char* value) {
        testing::PutSetting(dictionary_, key, value);
    }
    void AddUser(const char* name) { StoreUser(dictionary_.Access(DataFileId::Users), name); }
    void AddPassword(const char* service, bool monitor, int repeatSeconds) {
        AddPasswordRecord(dictionary_, {.service = service,
                                        .password = "pw",
                                        .windowTitle = std::string(service) + " log-in",
                                        .monitor = monitor,
                                        .repeatSeconds = repeatSeconds});
    }
    // Changes the stored record of `service` as another program would.
    void ChangeStored(const char* service, const std::function<void(Record&)>& change) {
        Record r = ReadPassword(dictionary_, service);
        change(r);
        ASSERT_EQ(dictionary_.Access(DataFileId::Passwords).UpdateRecordSilently(r),
                  CompletionLevel::Benign);
    }
    // Quillock has run once: settings rows, one user without a password.
    void MainProgramHasRun() {
        PutSetting("QL_GD", "5");
        AddUser("alice");
    }
    // qlmon's window as the program opens it.
    bool Open() {
        window_ = OpenMonitorWindow(dictionary_, clock_, desktop_, &launcher_);
        return window_ != nullptr;
    }
    // qlmon opened on alice's one record "Mail", and Edit pressed; false when qlmon did not
    // open.
    bool PressEditOnMail(int repeatSeconds) {
        MainProgramHasRun();
        AddPassword("Mail", false, repeatSeconds);
        if (!Open()) {
            return false;
        }
        window_->findChild<QPushButton*>("Edit")->click();
        return true;
    }
    // One timer tick, with the send it starts played to its end on the fake clock.
    void Tick() {
        QTimerEvent tick(window_->TickTimerId());
        QCoreApplication::sendEvent(window_, &tick);
        SendEngine& engine = window_->engine();
        while (engine.Sending()) {
            const auto wake = engine.WakeAt();
            ASSERT_TRUE(wake.has_value());
            clock_.Advance(static_cast<int32_t>(std::max<ClockInstant>(*wake - Now(clock_), 1)));
            engine.Step();
        }
    }
    // The list's rows as the model gives them.
    int Rows() { return window_->List()->Model().rowCount(); }
    QVariant Cell(int row, int column, int role = Qt::DisplayRole) {
        BrowseModel& model = window_->List()->Model();
        return model.data(model.index(row, column), role);
    }
    int Typed(const std::string& text) {
        const auto& log = desktop_.Log();
        return static_cast<int>(std::count(log.begin(), log.end(), "text " + text));
    }

    QTemporaryDir dir_;
    ScriptedMessageService messages_;
    ScopedMessageService useMessages_{messages_};
    ErrorManager errors_;
    FakeClock clock_{DayNumberFromDate({2026, 3, 14}), 4000001};
    DataFileSettings files_;
    Dictionary dictionary_{DictionaryProgram::Monitor};
    FakeDesktop desktop_;
    FakeLauncher launcher_;
    QPointer<MonitorWindow> window_;
};

}  // namespace ql::testing
