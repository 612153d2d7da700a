#pragma once

#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <optional>

#include "core/helpers/lookup_hot_key.h"
#include "passwords/application.h"
#include "passwords/clipboard_watcher.h"
#include "platform/storage/database.h"
#include "platform/ui/window_manager.h"

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace ql {

class Splash;

// The menu items that start a window of their own. Each is disabled until SetProcedure wires
// it to the procedure that opens its window.
enum class FrameCommand {
    BrowsePasswords,     // File > Passwords (Ctrl+P), toolbar "Passwords", "User #1".."User #3"
    BrowseUsers,         // File > User Setup (Ctrl+U), toolbar "Users"
    PrintMasterReport,   // File > Print > Master Report
    PrintByName,         // File > Print > by Name
    PrintByUrl,          // File > Print > by URL
    PrintByService,      // File > Print > by Service
    PrintByDateChanged,  // File > Print > by Date Last Changed
    PrintCustomReport,   // File > Print > Custom Report
    PrintSetup,          // File > Print > Print Setup ...
    Import,              // File > Tools > Import (F7)
    Export,              // File > Tools > Export
    Synchronize,         // File > Tools > Synchronize
    EncryptFile,         // File > Tools > Encrypt File
    DecryptFile,         // File > Tools > Decrypt File (F8)
    CheckDataFiles,      // File > Tools > Check Data Files
    Options,             // Edit > Options (F9)
    HelpContents,        // Help > Contents
    About,               // Help > About (F12)
};

// The period of a timer as designed, in hundredths of a second: a value outside 1..100 runs
// at 100 (one tick a second).
int FrameTimerPeriod(int designed);

// Sunday first; the weekday of a day number is its remainder by 7.
QString DayName(int32_t dayNumber);

// "Main", the frame window of quillock: the menus and toolbar from which every other window is
// started, the status bar, and the timer whose tick does the background work in this order:
// the last foreign foreground window, the day, date and time, the due sends, the clipboard
// clearing, the inactivity shutdown and the status bar's zone 2 (the seconds to shutdown before
// the seconds to the clipboard clearing, else "Monitoring " and the open users, or "Monitor
// Off"). It applies the send queue's events (SendNowEvent, MinimizeFrameEvent,
// OpenUsersChangedEvent) and hooks RestartInactivityTimer into every window's events. Closing
// it, by the user, the inactivity countdown, SIGTERM or the end of the desktop session, closes
// every other window and ends the program.
class Main : public WindowManager {
    Q_OBJECT

  public:
    // The frame's timer period as designed, in hundredths of a second.
    static constexpr int kTimerPeriod = 20;
    // The status bar: zone 1 the menus' tips, zone 2 messages, zone 3 the date, zone 4 the time.
    enum Zone { kZoneTips = 1, kZoneMessages = 2, kZoneDate = 3, kZoneTime = 4 };

    explicit Main(Application& app, QWidget* parent = nullptr);
    ~Main() override;

    // Wires a menu item to the procedure that opens its window, and enables it (and the
    // toolbar buttons that press it).
    void SetProcedure(FrameCommand command, std::function<void()> start);

    // Reads the first three users in record order onto "User #1".."User #3"; a button without
    // a user is disabled. The frame's tick reads them again whenever the Users file changed,
    // by any window or program (the first log-in creating "Default User" too).
    void RefreshUserButtons();
    void RefreshWindow(bool force = false) override;

    QString ZoneText(Zone zone) const;
    // The id of the frame's tick timer (its QTimerEvents run the tick).
    int TickTimerId() const { return tickTimer_; }

  protected:
    int Initialize() override;
    int Shutdown() override;
    bool HandleWindowEvent(QEvent* event) override;
    bool HandleFieldEvent(QWidget* control, QEvent* event) override;
    void HandleAcceptedControl(QWidget* control) override;
    // Escape, which closes every other window, leaves the program running: it is ended from
    // File → Exit or by closing the frame.
    void reject() override {}

  private:
    struct MenuItem;

    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    QAction* AddItem(QMenu* menu, const MenuItem& item);
    void Choose(QAction* action);
    void StartCommand(FrameCommand command);
    void UpdateCommandStates();
    void UpdateEditItems();
    void CloseSplash();
    void Tick();
    void ShowDateAndTime();
    void SendDue(bool sendNow);
    void UpdateIndicator();
    void UpdateMonitorButton();
    void FilterClipboard();
    void StartBackup();
    void ArrangeWindows(bool tile);
    void CloseOtherWindows();
    // The Users file's change stamp now, nothing when it cannot be read.
    std::optional<ChangeStamp> UsersStamp();

    Application& app_;
    ClipboardWatcher clipboardWatcher_;
    LookupHotKey lookupHotKey_;
    std::map<FrameCommand, std::function<void()>> procedures_;
    std::map<FrameCommand, QAction*> commandActions_;
    std::map<QAction*, std::function<void()>> actionHandlers_;
    std::array<QString, 3> userNames_;
    std::optional<ChangeStamp> usersStamp_;  // of the Users file when the buttons were read
    std::array<QToolButton*, 3> userButtons_{};
    QToolButton* passwordsButton_ = nullptr;
    QToolButton* usersButton_ = nullptr;
    QToolButton* monitorButton_ = nullptr;
    QLabel* indicator_ = nullptr;
    std::array<QLabel*, 3> zones_{};  // zones 2 to 4
    QAction* cut_ = nullptr;
    QAction* copy_ = nullptr;
    QAction* paste_ = nullptr;
    QPointer<QWidget> editTarget_;
    QPointer<Splash> splash_;
    int tickTimer_ = 0;
    int hookId_ = 0;
    bool sendNow_ = false;
    bool splashStarted_ = false;
    bool filesOpened_ = false;
};

}  // namespace ql
