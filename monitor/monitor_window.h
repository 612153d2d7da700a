#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dictionary/dictionary.h"
#include "core/settings/settings_store.h"
#include "monitor/monitor_settings.h"
#include "passwords/form/update_passwords.h"
#include "passwords/form/word_source.h"
#include "passwords/send/password_decipher.h"
#include "passwords/send/send_engine.h"
#include "passwords/send/send_queues.h"
#include "passwords/watched_passwords.h"
#include "platform/desktop/desktop.h"
#include "platform/runtime/clock.h"
#include "platform/storage/record.h"
#include "platform/ui/window_manager.h"

class QComboBox;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTableView;

namespace ql {

class PasswordList;
class PopupMenuManager;
class RecordLauncher;

// The name shown while nobody is logged in to the monitor.
inline constexpr const char* kNoUserSelected = "No User Selected";
// The watch pass runs every 75 hundredths of a second.
inline constexpr int kWatchPeriodMs = 750;
// Every 51st watch pass reads the settings again, so that quillock's changes arrive.
inline constexpr int kRereadEveryTicks = 51;

// The monitor's main window "Quillock Monitor": lives in the system tray (shown normally when
// there is no tray), watches the current user's watched records and types them into their
// windows through the send engine, and lists the current user's records with a Send button
// that queues a one-shot send for the next watch pass.
//
// Its list ("PasswordsList") is a password list with the list extension: sorting on any
// column, the popup, filters and the layout kept in QLMON.INI under "Main".
class MonitorWindow : public WindowManager {
  public:
    // `launcher` opens a record's web address (nullptr: the desktop's URL handler).
    MonitorWindow(Dictionary& dictionary, const Clock& clock, Desktop& desktop,
                  RecordLauncher* launcher = nullptr, QWidget* parent = nullptr);
    ~MonitorWindow() override;

    // Loads the settings, opens the files, starts the field cipher, picks the current user,
    // builds the watch queue and starts the timer; then goes to the tray. False when the
    // program must end (no settings yet, a file that cannot be opened, no cipher): the window
    // is then never shown.
    bool Start();
    PasswordList* List() const { return list_; }

    // The current user's name, kNoUserSelected when there is none.
    const std::string& CurrentUser() const { return user_; }
    // Makes `name` the current user (blank: nobody) and rebuilds the watch queue and list.
    void SetCurrentUser(const std::string& name);
    // ChooseCurrentUser: the user selection, window-modal. Cancelled, nobody is current and
    // the window goes to the tray. `then` runs once the choice is made either way.
    void ChooseCurrentUser(std::function<void()> then = {});

    // Rebuilds the watched entries of the queue from the current user's watched records;
    // one-shot requests waiting in it stay.
    void RefreshWatchQueue();
    // Queues a one-shot send of the record for the next watch pass and sends the window to
    // the tray. False when the record's password could not be deciphered (the user is told).
    bool QueueSendNow(const SendRecord& record);
    // One tick of the timer: sends what is due while monitoring is on, and every 51st tick
    // re-reads the settings.
    void WatchPass();

    bool Monitoring() const { return queues_ && queues_->Monitoring(); }
    void SetMonitoring(bool on);

    // The tray menu for the window's present state; its actions are named for tests.
    std::unique_ptr<QMenu> TrayMenu();
    // Restore: asks for the user when there is none (or QL_ASK is on) and shows the window.
    void Restore();
    // Hides the window into the tray (shown minimised when there is no tray).
    void GoToTray();

    // Add (request 1) and Edit (request 2): the password form on the current user's record,
    // without the controls the monitor has no use for; the watch queue and the list are
    // rebuilt when it returns. Nothing happens without a user, or for Edit without a row.
    void OpenEditor(int request);
    // Options: the monitor's Options window, window-modal; afterwards the window is redrawn
    // and kept on top as the settings now say.
    void OpenOptions();
    // The tray menu's About: the monitor's own About window.
    void ShowAbout();

    // Shows what changed in the file since the list was filled: the list and, when the
    // watched records changed, the watch queue (a user deleted meanwhile is dropped first).
    // Runs when the window is restored or activated and on the watch pass that re-reads the
    // settings, so that quillock's changes show. `force` looks again even when the file seems
    // unchanged.
    void RefreshFromFile(bool force = false);
    // Takes the file's change stamp; true when it moved since the last one taken.
    bool TakeChangeStamp();
    // Reads EncType again; after quillock changed the field cipher, the monitor's ciphers
    // take the new one and the watch queue and list are rebuilt from the re-enciphered
    // records. False when it had changed.
    bool CheckCipher();
    // Takes up the EncType stored now (every path that reads records to decipher them does
    // first); true when it had changed.
    bool TakeUpStoredCipher();

    int TickTimerId() const { return timerId_; }
    const MonitorSettings& settings() const { return settings_; }
    SendQueues& queues() { return *queues_; }
    SendEngine& engine() { return *engine_; }
    bool TrayIconShown() const;
    // The tray icon's resource name, kept up to date also when there is no tray.
    const QString& TrayIconName() const { return trayIconName_; }

  protected:
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool HandleWindowEvent(QEvent* event) override;
    int Shutdown() override;
    // Escape leaves the monitor running.
    void reject() override {}

  private:
    void BuildControls();
    bool BindList();
    void FillList();
    std::optional<Record> CurrentRecord();
    void SendClicked();
    void ClipboardClicked();
    void StartUrlClicked();
    void ShowTrayMenu();
    void ShowTrayIcons();
    void KeepOnTop();
    void ShowRestored();
    bool NoUser() const;
    // A current user that quillock has deleted or renamed stops being current (nobody is, and
    // nothing of his is watched or listed); true when that happened.
    bool DropDeletedUser();

    Dictionary& dictionary_;
    const Clock& clock_;
    Desktop& desktop_;
    RecordLauncher& launcher_;
    SettingsStore store_;
    MonitorSettings settings_;
    WatchedPasswords watched_;
    WordSource words_;  // the generator's word list, read once
    std::unique_ptr<CipherPasswordDecipher> decipher_;
    std::unique_ptr<SendQueues> queues_;
    std::unique_ptr<SendEngine> engine_;
    std::string user_ = kNoUserSelected;
    int timerId_ = 0;
    int rereadCount_ = 0;
    int animationStep_ = 0;                            // TrayAnimationStep, 1..8 once animating
    QString trayIconName_ = QStringLiteral("QL_ICO");  // the tray's icon, by resource name
    QPointer<QSystemTrayIcon> tray_;
    // The Passwords file's change stamp when the list was last filled: the list is filled again
    // only once the file has changed since, by quillock or by this program.
    std::optional<ChangeStamp> listStamp_;
    std::vector<SendRecord> watchedRows_;  // the watched records the queue was built from
    QTableView* listView_ = nullptr;
    std::unique_ptr<PopupMenuManager> popup_;
    PasswordList* list_ = nullptr;
    Record listBuffer_;
    QComboBox* sendChoice_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* edit_ = nullptr;

    // What the password form works with; they outlive the form, which is window-modal.
    Settings formSettings_;
    std::unique_ptr<Clipboard> clipboard_;
    std::unique_ptr<PasswordFormServices> formServices_;
    std::optional<Record> formUser_;
    std::optional<Record> formRecord_;
};

}  // namespace ql
