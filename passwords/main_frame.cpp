/*
 * Builds and runs the program's frame window. Initialize loads the settings, starts sending, opens
 * the Passwords and Users files and their relations, then builds the menus, toolbar and status bar
 * and starts the tick timer. Menu actions reach Choose, which runs either a handler local to the
 * frame from actionHandlers_ or the procedure SetProcedure stored for the action's FrameCommand;
 * toolbar buttons reach HandleAcceptedControl and start the same procedures. Tick does the
 * periodic work and fills the status bar zones, and it reads the user buttons again only when the
 * Users file's change stamp moves. Shutdown removes the event hook, closes the other windows and
 * the related files, and overwrites the clipboard.
 */
#include "passwords/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <QTimerEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/dictionary/open_data_file.h"
#include "passwords/backup_program.h"
#include "passwords/clipboard_filter.h"
#include "passwords/countdown.h"
#include "passwords/splash.h"
#include "platform/runtime/message_service.h"
#include "platform/runtime/picture.h"
#include "platform/storage/view.h"
#include "platform/ui/cascade_step.h"
#include "platform/ui/stored_size.h"
#include "platform/ui/ui_events.h"
#include "platform/ui/window_event_hooks.h"

namespace ql {
namespace {

// The seven day names, nine characters each, Sunday first.
constexpr char kDayNames[] = "Sunday   Monday   Tuesday  WednesdayThursday Friday   Saturday ";

// The longest part of a user's name a toolbar button shows.
constexpr int kUserButtonWidth = 20;

// The events from 1175 to OpenUsersChangedEvent are posted between windows, not made by the user.
constexpr QEvent::Type kFirstPostedEvent = QEvent::Type(1175);

// The clipboard text the frame leaves behind when it clears the clipboard.
constexpr char kClearedText[] = "Cleared by Quillock.";

// Joins the number and the caption given, e.g. 42 and " seconds to shutdown" give "42 seconds to
// shutdown".
QString Zone2Seconds(int64_t seconds, const char* what) {
    return QString::number(seconds) + QLatin1String(what);
}

}  // namespace

// A period of 20 stays 20, while 0 or 150 both become 100. Initialize multiplies the result by 10
// to get milliseconds for startTimer, so kTimerPeriod 20 ticks every 200 ms.
int FrameTimerPeriod(int designed) {
    return designed >= 1 && designed <= 100 ? designed : 100;
}

QString DayName(int32_t dayNumber) {
    // The plain % keeps the sign of a negative day number, so 7 is added before a second %. For
    // -1: -1 % 7 is -1, plus 7 is 6, and 6 % 7 is 6, which is Saturday. Each name takes nine
    // characters in kDayNames, and trimmed() drops the padding.
    const int index = ((dayNumber % 7) + 7) % 7;
    return QString::fromLatin1(kDayNames + index * 9, 9).trimmed();
}

// One menu entry as BuildMenus lists it: the action's object name, its text with & marking the
// mnemonic, its shortcut and its tip. An empty key or tip means AddItem sets no shortcut or tip.
struct Main::MenuItem {
    const char* objectName;
    const char* text;
    const char* key;
    const char* tip;
};

Main::Main(Application& app, QWidget* parent)
    : WindowManager(QStringLiteral("Main"), parent), app_(app), clipboardWatcher_(app.clipboard()) {
    // Qt::Window makes the frame a top-level window even when a parent is given.
    setWindowFlags(Qt::Window);
}

Main::~Main() = default;

// Any failure returns 3 and stops before the UI is built. The steps run in order: the settings
// load before sending starts, and both come before the data files.
int Main::Initialize() {
    WindowManager::Initialize();
    if (!LoadSettings(app_.settingsStore(), app_.settings())) {
        return 3;
    }
    if (!app_.StartSending(this)) {
        return 3;
    }

    // The Passwords file with its users, and the settings, stay open while the frame runs.
    // Opening reads no records, so a start costs the same for any number of them; damage in
    // records or keys is told where a read meets it, and the user may ask for a full check.
    Dictionary& files = app_.dictionary();
    // The flag is set before any file opens, so Shutdown closes the relations even when an open or
    // relate below fails partway.
    filesOpened_ = true;
    for (DataFileId id : {DataFileId::Passwords, DataFileId::Users}) {
        if (OpenDataFile(files.Access(id), true, false) != FileOpenResult::Opened) {
            return 3;
        }
    }
    // Configuration is related here too, although only Passwords and Users are opened above.
    // Shutdown closes the three in the reverse order.
    for (DataFileId id : {DataFileId::Configuration, DataFileId::Passwords, DataFileId::Users}) {
        if (files.Relate(id).OpenWithRelated() != CompletionLevel::Benign) {
            return 3;
        }
    }

    setWindowTitle(QStringLiteral("Quillock"));
    setWindowIcon(QIcon(QStringLiteral(":/quillock/quillock.png")));
    // The layout must exist before BuildToolBar and BuildStatusBar, which add their bars through
    // layout(). The menu bar BuildMenus parents to the frame is found again with findChild and
    // handed to the layout.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildMenus();
    layout->setMenuBar(findChild<QMenuBar*>());
    BuildToolBar();
    // The stretch comes before the status bar, so the toolbar stays at the top and the status bar
    // sits at the bottom when the frame is taller.
    layout->addStretch(1);
    BuildStatusBar();
    resize(720, 120);

    lookupHotKey_.Init(*this, 116);
    // The hook sees events of every window that runs the hooks, not only the frame's, so activity
    // in any window postpones the inactivity shutdown. The id is kept so Shutdown can remove the
    // hook.
    hookId_ = AddWindowEventHook([this](WindowManager&, QEvent::Type type) {
        // The timer and the events windows post to each other are no sign of the user.
        if (type != QEvent::Timer && (type < kFirstPostedEvent || type > OpenUsersChangedEvent)) {
            app_.RestartInactivityTimer();
        }
    });
    app_.RestartInactivityTimer();
    // The end of the desktop session closes the frame in order, as Exit does.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { close(); });
    // The frame's own widgets, its menus included, are skipped, so Cut, Copy and Paste act on the
    // last widget focused in another window. editTarget_ is a QPointer and becomes null if that
    // widget is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && now->window() != this) {
            editTarget_ = now;
        }
    });

    // These need the toolbar buttons and status zones that were built above. ShowDateAndTime fills
    // the date and time at once instead of waiting for the first tick.
    RefreshUserButtons();
    UpdateCommandStates();
    UpdateMonitorButton();
    ShowDateAndTime();
    tickTimer_ = startTimer(FrameTimerPeriod(kTimerPeriod) * 10);
    return 0;
}

// Each action stored in commandActions_ stays disabled until SetProcedure wires its command (see
// UpdateCommandStates). Actions stored in actionHandlers_ run code of the frame itself, and Choose
// looks an action up in both maps.
void Main::BuildMenus() {
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MenuBar"));

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    commandActions_[FrameCommand::BrowsePasswords] =
        AddItem(file, {"Passwords", "Pass&words", "Ctrl+P", "Browse Passwords"});
    commandActions_[FrameCommand::BrowseUsers] =
        AddItem(file, {"UserSetup", "&User Setup", "Ctrl+U", "Browse Users"});
    QMenu* print = file->addMenu(QStringLiteral("&Print"));
    print->setObjectName(QStringLiteral("PrintMenu"));
    print->menuAction()->setStatusTip(QStringLiteral("Print Report"));
    commandActions_[FrameCommand::PrintMasterReport] =
        AddItem(print, {"MasterReport", "&Master Report", "", "Print Master Report"});
    commandActions_[FrameCommand::PrintByName] =
        AddItem(print, {"ByName", "by Name", "", "Print Passwords by Name"});
    commandActions_[FrameCommand::PrintByUrl] =
        AddItem(print, {"ByURL", "by URL", "", "Print Passwords by URL"});
    commandActions_[FrameCommand::PrintByService] =
        AddItem(print, {"ByService", "by Service", "", "Print Passwords by Service"});
    commandActions_[FrameCommand::PrintByDateChanged] = AddItem(
        print,
        {"ByDateChanged", "by Date Last Changed", "", "Print Passwords by Date Last Changed"});
    commandActions_[FrameCommand::PrintCustomReport] =
        AddItem(print, {"CustomReport", "&Custom Report", "", "Print Custom Report"});
    commandActions_[FrameCommand::PrintSetup] =
        AddItem(print, {"PrintSetup", "Print &Setup ...", "", "Setup printer"});
    QMenu* tools = file->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("ToolsMenu"));
    commandActions_[FrameCommand::Import] = AddItem(tools, {"Import", "&Import", "F7", ""});
    commandActions_[FrameCommand::Export] = AddItem(tools, {"Export", "&Export", "", ""});
    commandActions_[FrameCommand::Synchronize] = AddItem(
        tools, {"Synchronize", "S&ynchronize", "", "Synchronize between two Quillock databases"});
    // F7 belongs to Import; the encryption wizard is reached through its menu entry.
    commandActions_[FrameCommand::EncryptFile] =
        AddItem(tools, {"EncryptFile", "E&ncrypt File", "", ""});
    commandActions_[FrameCommand::DecryptFile] =
        AddItem(tools, {"DecryptFile", "&Decrypt File", "F8", ""});
    // AddItem returns the new action, and that action becomes the key of its handler.
    actionHandlers_[AddItem(tools, {"BackupRestore", "&Backup / Restore", "F10",
                                    "Backup or restore the database"})] = [this] { StartBackup(); };
    commandActions_[FrameCommand::CheckDataFiles] =
        AddItem(tools, {"CheckDataFiles", "Chec&k Data Files", "",
                        "Read every record and key of the data files and mend damaged keys"});
    file->addSeparator();
    actionHandlers_[AddItem(file, {"Exit", "E&xit", "", "Exit this application"})] = [this] {
        close();
    };

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    // The three edit actions are kept in members so UpdateEditItems can enable them each time the
    // menu opens.
    cut_ = AddItem(edit, {"Cut", "Cu&t", "", "Remove item to Windows Clipboard"});
    copy_ = AddItem(edit, {"Copy", "&Copy", "", "Copy item to Windows Clipboard"});
    paste_ = AddItem(edit, {"Paste", "&Paste", "", "Paste contents of Windows Clipboard"});
    // The structured binding copies each pair. A lambda cannot capture a structured binding before
    // C++20, so slot is copied into an init-capture. invokeMethod takes the bare method name, such
    // as "cut".
    for (auto [action, slot] : {std::pair{cut_, "cut"}, {copy_, "copy"}, {paste_, "paste"}}) {
        actionHandlers_[action] = [this, slot = slot] {
            if (editTarget_) {
                QMetaObject::invokeMethod(editTarget_, slot);
            }
        };
    }
    // The edit items are checked against the current edit target every time the Edit menu is about
    // to show, not when focus changes.
    connect(edit, &QMenu::aboutToShow, this, [this] { UpdateEditItems(); });
    actionHandlers_[AddItem(edit, {"FilterClipboard", "Filter Clipboard Contents", "",
                                   "Remove excess spaces and non-alphanumeric characters"})] =
        [this] { FilterClipboard(); };
    commandActions_[FrameCommand::Options] = AddItem(edit, {"Options", "O&ptions", "F9", ""});

    QMenu* window = bar->addMenu(QStringLiteral("&Window"));
    actionHandlers_[AddItem(window, {"Tile", "T&ile", "", "Make all open windows visible"})] =
        [this] { ArrangeWindows(true); };
    actionHandlers_[AddItem(window, {"Cascade", "&Cascade", "", "Stack all open windows"})] =
        [this] { ArrangeWindows(false); };
    // Minimised windows belong to the desktop's window manager, which places their icons.
    AddItem(window, {"ArrangeIcons", "&Arrange Icons", "", "Align all window icons"})
        ->setEnabled(false);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    commandActions_[FrameCommand::HelpContents] =
        AddItem(help, {"HelpContents", "&Contents", "", "View the contents of the help file"});
    commandActions_[FrameCommand::About] = AddItem(
        help,
        {"About", "&About", "F12", "About This Program, Tips and Information About this Program"});
}

// Every item becomes a QAction in the menu, and its trigger goes to Choose with the action, so one
// path serves every menu item.
QAction* Main::AddItem(QMenu* menu, const MenuItem& item) {
    QAction* action = menu->addAction(QString::fromUtf8(item.text));
    action->setObjectName(QString::fromLatin1(item.objectName));
    if (*item.key != '\0') {
        action->setShortcut(QKeySequence(QString::fromLatin1(item.key)));
        action->setShortcutContext(Qt::WindowShortcut);
        // The action is also added to the frame, which makes its shortcut work while the menu is
        // closed. Qt::WindowShortcut limits the key to the time the frame's window is active.
        addAction(action);  // the key works without the menu open
    }
    if (*item.tip != '\0') {
        // The tip is used as the status tip, shown in the status bar's message area, zone 1, and
        // as the tooltip.
        action->setStatusTip(QString::fromUtf8(item.tip));
        action->setToolTip(QString::fromUtf8(item.tip));
    }
    connect(action, &QAction::triggered, this, [this, action] { Choose(action); });
    return action;
}

void Main::BuildToolBar() {
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setIconSize(QSize(24, 24));
    auto* logo = new QLabel(bar);
    logo->setObjectName(QStringLiteral("Logo"));
    logo->setPixmap(QPixmap(QStringLiteral(":/quillock/quillock.png"))
                        .scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setContentsMargins(4, 0, 6, 0);
    bar->addWidget(logo);
    // Makes a named tool button and appends it to the bar, so the buttons appear in the order they
    // are made.
    auto button = [bar](const char* objectName, const QString& text) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(objectName));
        b->setText(text);
        bar->addWidget(b);
        return b;
    };
    passwordsButton_ = button("PasswordsButton", QStringLiteral("Passwords"));
    usersButton_ = button("UsersButton", QStringLiteral("Users"));
    bar->addSeparator();
    for (int i = 0; i < 3; ++i) {
        // Gives the object names User1Button to User3Button and the texts "User #1" to "User #3".
        // The Latin-1 temporary lives to the end of the full expression, which covers the call to
        // button.
        userButtons_[i] = button(QStringLiteral("User%1Button").arg(i + 1).toLatin1().constData(),
                                 QStringLiteral("User #%1").arg(i + 1));
    }
    bar->addSeparator();
    monitorButton_ = button("MonitorButton", QStringLiteral("Monitor"));
    monitorButton_->setCheckable(true);
    // Shows "*" while sends wait and monitoring is on (see UpdateIndicator). The single space
    // keeps the label its width when there is no star.
    indicator_ = new QLabel(QStringLiteral(" "), bar);
    indicator_->setObjectName(QStringLiteral("QueueIndicator"));
    indicator_->setMinimumWidth(12);
    indicator_->setAlignment(Qt::AlignCenter);
    indicator_->setToolTip(QStringLiteral("* while sends are waiting"));
    bar->addWidget(indicator_);
    // The expanding spacer pushes the key image to the right end of the toolbar.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    auto* key = new QLabel(bar);
    key->setObjectName(QStringLiteral("KeyImage"));
    key->setPixmap(QPixmap(QStringLiteral(":/quillock/key.png")));
    key->setContentsMargins(0, 0, 4, 0);
    bar->addWidget(key);
    layout()->addWidget(bar);
}

void Main::BuildStatusBar() {
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    // The minimum widths of zones 2, 3 and 4 in order. Zone 1 is the status bar's own message
    // area, which shows the menus' status tips.
    const int widths[] = {220, 190, 70};
    for (int i = 0; i < 3; ++i) {
        auto* zone = new QLabel(bar);
        zone->setObjectName(QStringLiteral("Zone%1").arg(i + 2));
        zone->setMinimumWidth(widths[i]);
        bar->addPermanentWidget(zone);
        zones_[i] = zone;
    }
    layout()->addWidget(bar);
}

// Zone 1 is read from the status bar's current message. Zones 2 to 4 map onto zones_[0..2], e.g.
// kZoneTime, which is 4, reads zones_[2].
QString Main::ZoneText(Zone zone) const {
    if (zone == kZoneTips) {
        return findChild<QStatusBar*>()->currentMessage();
    }
    return zones_[zone - 2]->text();
}

// A second call for the same command replaces the earlier procedure. The actions and buttons are
// enabled again at once.
void Main::SetProcedure(FrameCommand command, std::function<void()> start) {
    procedures_[command] = std::move(start);
    UpdateCommandStates();
}

void Main::UpdateCommandStates() {
    for (auto& [command, action] : commandActions_) {
        action->setEnabled(procedures_.contains(command));
    }
    // Passwords, Users and the user buttons are built together in BuildToolBar, so one null check
    // stands for all of them.
    if (passwordsButton_ == nullptr) {
        return;  // wired before the frame opened: Initialize sets the buttons
    }
    const bool passwords = procedures_.contains(FrameCommand::BrowsePasswords);
    passwordsButton_->setEnabled(passwords);
    usersButton_->setEnabled(procedures_.contains(FrameCommand::BrowseUsers));
    for (int i = 0; i < 3; ++i) {
        // A user button needs both the Passwords procedure, because pressing it starts that
        // browse, and a user name read from the Users file.
        userButtons_[i]->setEnabled(passwords && !userNames_[i].isEmpty());
    }
}

void Main::UpdateEditItems() {
    for (auto [action, slot] : {std::pair{cut_, "cut()"}, {copy_, "copy()"}, {paste_, "paste()"}}) {
        // Unlike invokeMethod, indexOfMethod needs the full signature with parentheses. An item is
        // enabled only when the current target has that method, so nothing is enabled when no
        // other window has had focus.
        action->setEnabled(editTarget_ && editTarget_->metaObject()->indexOfMethod(slot) >= 0);
    }
}

std::optional<ChangeStamp> Main::UsersStamp() {
    FileManager& users = app_.dictionary().Access(DataFileId::Users);
    ChangeStamp stamp;
    // A closed file, a file without a database, or a true result from ReadChangeStamp all give no
    // stamp.
    if (!users.IsOpen() || users.file().database() == nullptr ||
        users.file().database()->ReadChangeStamp(stamp)) {
        return std::nullopt;
    }
    return stamp;
}

void Main::RefreshUserButtons() {
    userNames_ = {};
    // The stamp is taken before the records are read, so a change made while they are read shows a
    // new stamp to the next tick, and the buttons are read again then.
    usersStamp_ = UsersStamp();
    FileManager& users = app_.dictionary().Access(DataFileId::Users);
    if (users.IsOpen()) {
        View view(users.file());
        std::vector<Record> rows;
        // View::First is asked for at most three records, and the loop still stops at three and at
        // the number of rows returned. Slots without a record keep their empty names.
        if (view.First(3, rows)) {
            for (size_t i = 0; i < rows.size() && i < 3; ++i) {
                userNames_[i] = QString::fromStdString(rows[i].Clipped("U_:Name"));
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        const QString& name = userNames_[i];
        // Button text is limited to kUserButtonWidth characters, and the tooltip carries the full
        // name. An empty name restores the default "User #n".
        userButtons_[i]->setText(name.isEmpty() ? QStringLiteral("User #%1").arg(i + 1)
                                                : name.left(kUserButtonWidth));
        userButtons_[i]->setToolTip(name);
    }
    UpdateCommandStates();
}

void Main::RefreshWindow(bool force) {
    WindowManager::RefreshWindow(force);
    RefreshUserButtons();
}

// First runs the window event hooks with ControlAcceptedEvent, then closes the splash. Next it
// runs the action's own handler if it has one, then starts every command whose action matches.
// Each action BuildMenus makes sits in just one of the two maps.
void Main::Choose(QAction* action) {
    RunWindowEventHooks(*this, ControlAcceptedEvent);
    CloseSplash();
    const auto handler = actionHandlers_.find(action);
    if (handler != actionHandlers_.end()) {
        handler->second();
    }
    for (const auto& [command, item] : commandActions_) {
        if (item == action) {
            StartCommand(command);
        }
    }
    UpdateIndicator();
}

// A command with no procedure does nothing, although its action is disabled in that case anyway.
void Main::StartCommand(FrameCommand command) {
    const auto it = procedures_.find(command);
    if (it != procedures_.end()) {
        it->second();
    }
}

// The base class handles the control first, then the frame's buttons start procedures or toggle
// monitoring. The indicator is updated after each press.
void Main::HandleAcceptedControl(QWidget* control) {
    CloseSplash();
    WindowManager::HandleAcceptedControl(control);
    if (control == passwordsButton_) {
        StartCommand(FrameCommand::BrowsePasswords);
    } else if (control == usersButton_) {
        StartCommand(FrameCommand::BrowseUsers);
    } else if (control == monitorButton_) {
        if (app_.queues().Monitoring()) {
            app_.queues().MonitorStop();
        } else {
            app_.queues().MonitorStart();
        }
        UpdateMonitorButton();
    } else {
        for (int i = 0; i < 3; ++i) {
            if (control == userButtons_[i]) {
                // autoLoginUser is 1-based, so the second button sets 2. It is set before the
                // Passwords procedure starts, so that procedure can find it on the Application.
                app_.autoLoginUser = i + 1;
                StartCommand(FrameCommand::BrowsePasswords);
            }
        }
    }
    UpdateIndicator();
}

// Field events go only to the lookup hot key, and its result tells whether the event was taken.
bool Main::HandleFieldEvent(QWidget* control, QEvent* event) {
    return lookupHotKey_.TakeEvent(control, event);
}

bool Main::HandleWindowEvent(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Timer) {
        // Timers with another id return false and go on to other handlers. The frame's own tick is
        // taken here and returns true.
        if (static_cast<QTimerEvent*>(event)->timerId() != tickTimer_) {
            return false;
        }
        Tick();
        return true;
    }
    // These posted events all return false after the indicator is updated, so the rest of event
    // handling still sees them.
    if (type == OpenUsersChangedEvent) {
        app_.queues().MonitorProcessQueue();
    } else if (type == MinimizeFrameEvent) {
        // Out of the way of the window a send is about to type into.
        showMinimized();
    } else if (type == SendNowEvent) {
        sendNow_ = true;
        SendDue(true);
    } else if (type == QEvent::Show && !splashStarted_) {
        splashStarted_ = true;
        splash_ = new Splash;
        splash_->Start();
    }
    UpdateIndicator();
    return false;
}

void Main::CloseSplash() {
    if (splash_) {
        splash_->close();
    }
}

// Steps run in this order: foreground window, user buttons, date and time, due sends, clipboard,
// inactivity, then zone 2.
void Main::Tick() {
    app_.engine().NoteForegroundWindow();
    // Comparing stamps costs no read of the users; the buttons are read again only when the
    // file changed.
    if (const std::optional<ChangeStamp> stamp = UsersStamp(); stamp && stamp != usersStamp_) {
        RefreshUserButtons();
    }

    ShowDateAndTime();
    SendQueues& queues = app_.queues();
    // Sends run only while monitoring is on or after a SendNowEvent set sendNow_, and never when
    // the queue is empty.
    if (!queues.Empty() && (queues.Monitoring() || sendNow_)) {
        SendDue(sendNow_);
    }

    const ClockInstant now = Now(app_.clock());
    const Settings& settings = app_.settings();
    QString zone2;
    // The watcher is ticked with the configured seconds before it is asked how long is left. A
    // count it returns is shown unless the inactivity text below replaces it.
    clipboardWatcher_.Tick(now, settings.clipboardClearSeconds);
    if (const auto seconds = clipboardWatcher_.SecondsLeft(now)) {
        zone2 = Zone2Seconds(*seconds, " seconds to clipboard clear");
    }

    if (settings.inactivityMinutes > 0) {
        // The clock counts in hundredths of a second, as the /100 below shows, so each minute is
        // 6000. For example, 5 minutes give a delay of 30000, which shows as 300 seconds.
        const ClockInstant delay = static_cast<ClockInstant>(settings.inactivityMinutes) * 6000;
        if (app_.inactivityDeadline == 0) {
            app_.inactivityDeadline = now + delay;  // switched on since the last event
        } else if (now >= app_.inactivityDeadline) {
            // When the deadline passes, a Countdown starts, and when it ends it queues close() on
            // the frame. The deadline is then moved a full delay on, so the next tick does not
            // start a second countdown.
            auto* countdown = new Countdown(app_.clock(), [this] {
                QMetaObject::invokeMethod(
                    this, [this] { close(); }, Qt::QueuedConnection);
            });
            countdown->Start();
            app_.inactivityDeadline = now + delay;
        }
        // For example, 12345 hundredths left shows "123 seconds to shutdown". This replaces any
        // clipboard text set above.
        zone2 = Zone2Seconds((app_.inactivityDeadline - now) / 100, " seconds to shutdown");
    }

    // The monitoring text appears only when neither count was set, and it names at most the first
    // two monitored users.
    if (zone2.isEmpty()) {
        if (queues.Monitoring()) {
            const auto& users = queues.Users();
            if (!users.empty()) {
                zone2 = QStringLiteral("Monitoring ") + QString::fromStdString(users[0].user);
                if (users.size() > 1) {
                    zone2 += QStringLiteral(", ") + QString::fromStdString(users[1].user);
                }
            }
        } else {
            zone2 = QStringLiteral("Monitor Off");
        }
    }
    zones_[0]->setText(zone2);
    UpdateIndicator();
}

// Today's day number gives both the weekday and the date. If Format returns nothing, the text
// falls back to an empty string.
void Main::ShowDateAndTime() {
    const int32_t today = app_.clock().Today();
    zones_[1]->setText(DayName(today) + QStringLiteral(", ") +
                       QString::fromStdString(Format(today, "@d4").value_or("")));
    zones_[2]->setText(
        QString::fromStdString(Format(app_.clock().Hundredths(), "@t3").value_or("")));
}

// With no send problem, the engine sends what is due. Otherwise immediate requests are dropped and
// the user is told why.
void Main::SendDue(bool sendNow) {
    SendQueues& queues = app_.queues();
    if (app_.SendProblem().isEmpty()) {
        app_.engine().MonitorSendDue(sendNow);
        return;
    }
    // Nothing can be typed anywhere: a request the user made is dropped with the reason, and
    // watched entries wait quietly as they do for a window that is not there.
    std::vector<uint64_t> requests;
    // The ids are collected first and removed in a second loop, so the queue is not changed while
    // it is walked.
    for (const SendEntry& e : queues.Entries()) {
        if (e.immediate) {
            requests.push_back(e.id);
        }
    }
    for (uint64_t id : requests) {
        queues.Remove(id);
    }
    if (!requests.empty()) {
        Messages().Show(
            QStringLiteral("Cannot Send"),
            QStringLiteral("Quillock cannot type into other windows here: ") + app_.SendProblem(),
            MessageIcon::Stop, MessageButtons::Ok);
    }
}

// Does nothing until sending has started, so it is safe to call from the handlers before that.
void Main::UpdateIndicator() {
    if (!app_.SendingStarted()) {
        return;
    }
    const SendQueues& queues = app_.queues();
    indicator_->setText(!queues.Empty() && queues.Monitoring() ? QStringLiteral("*")
                                                               : QStringLiteral(" "));
}

// Both the checked state and the tooltip follow the queue's monitoring state, and
// HandleAcceptedControl calls this after each toggle.
void Main::UpdateMonitorButton() {
    const bool on = app_.queues().Monitoring();
    monitorButton_->setChecked(on);
    monitorButton_->setToolTip(on ? QStringLiteral("Monitoring is on: press to stop it")
                                  : QStringLiteral("Monitoring is off: press to start it"));
}

// The filtered text replaces the clipboard, and a shortened copy of it is stored as the
// Application's clipboard display text.
void Main::FilterClipboard() {
    Clipboard& clipboard = app_.clipboard();
    const QString filtered = FilterClipboardContents(clipboard.Text());
    clipboard.SetText(filtered);
    app_.clipboardDisplayText = LeftToStoredSize(filtered, 90);
}

// The program is started in the current directory. A true result forces a refresh of the frame,
// which also reads the user buttons again.
void Main::StartBackup() {
    if (StartBackupProgram(QDir::currentPath())) {
        RefreshWindow(true);
    }
}

namespace {

// Sets the window's geometry so that its frame, title bar included, fills the rectangle. A
// window that cannot be made that small keeps its minimum size and is moved back into the
// area where it would stand out of it: windows may overlap, but none leaves the screen.
void PlaceFrame(QWidget& window, QRect frame, const QRect& area) {
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    // geometry() excludes the window decoration and frameGeometry() includes it, so the
    // differences between them are the decoration on each side.
    const QMargins decoration(inner.left() - outer.left(), inner.top() - outer.top(),
                              outer.right() - inner.right(), outer.bottom() - inner.bottom());
    // For example, a minimum of 300x200 with 1-pixel sides, a 30-pixel title bar and a 1-pixel
    // bottom gives a least frame of 302x231. After that the size is capped at the area.
    const QSize least = window.minimumSize().grownBy(decoration);
    frame.setSize(frame.size().expandedTo(least).boundedTo(area.size()));
    // Only the right and bottom edges are pulled back into the area. The left and top positions
    // stay where the caller put them.
    if (frame.right() > area.right()) {
        frame.moveRight(area.right());
    }
    if (frame.bottom() > area.bottom()) {
        frame.moveBottom(area.bottom());
    }
    // The rectangle was worked out for the outer frame, so the decoration is taken off again
    // before the client geometry is set.
    window.setGeometry(frame.marginsRemoved(decoration));
}

// Tiles the windows in the grid closest to square in which every cell holds each window's
// least size: tiled windows never lie over one another. False (nothing moved) when no grid
// fits.
bool TileWindows(const std::vector<QWidget*>& windows, const QRect& area) {
    QSize least;
    for (const QWidget* w : windows) {
        const QRect inner = w->geometry();
        const QRect outer = w->frameGeometry();
        // The least cell is the largest minimum frame size among all the windows, decoration
        // included, so one cell size fits every window.
        least = least.expandedTo(w->minimumSize() + outer.size() - inner.size());
    }
    const int n = static_cast<int>(windows.size());
    // The loop tries column counts nearest to the square root first. For n = 5 the square is 3,
    // and d = 0, 1 and 2 give the order 3, 4, 2, 5, 1; counts below 1 or above n are skipped.
    const int square = static_cast<int>(std::ceil(std::sqrt(double(n))));
    std::vector<int> choices;  // column counts, the squarest first
    for (int d = 0; d < n; ++d) {
        for (const int columns : {square + d, square - d}) {
            if (columns >= 1 && columns <= n &&
                std::find(choices.begin(), choices.end(), columns) == choices.end()) {
                choices.push_back(columns);
            }
        }
    }
    for (const int columns : choices) {
        // Rows are rounded up. For 5 windows in 3 columns on a 1920x1080 area there are 2 rows and
        // 640x540 cells. If 640 is narrower than the least width, 4 columns are tried next, then
        // 2.
        const int rows = (n + columns - 1) / columns;
        const int w = area.width() / columns;
        const int h = area.height() / rows;
        if (w < least.width() || h < least.height()) {
            continue;
        }
        for (int i = 0; i < n; ++i) {
            // Windows are restored from maximized before they are placed, and they fill the cells
            // row by row.
            windows[size_t(i)]->showNormal();
            PlaceFrame(*windows[size_t(i)],
                       QRect(area.left() + (i % columns) * w, area.top() + (i / columns) * h, w, h),
                       area);
        }
        return true;
    }
    return false;
}

}  // namespace

void Main::ArrangeWindows(bool tile) {
    std::vector<QWidget*> windows;
    // Only visible, unminimized WindowManager top-levels other than the frame and the splash are
    // arranged.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The splash goes away by itself; windowType() and not a flag test, for the type
        // values share their bits with every window's.
        if (w != this && w->isVisible() && !w->isMinimized() &&
            qobject_cast<WindowManager*>(w) != nullptr && w->windowType() != Qt::SplashScreen) {
            windows.push_back(w);
        }
    }
    const QScreen* screen = this->screen();
    if (windows.empty() || screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    // Cascade is used when Tile was not chosen, and also when no grid fits.
    if (tile && TileWindows(windows, area)) {
        return;
    }
    // Nothing fits side by side or one above the other: the windows are stacked instead, each
    // in sight.
    const int step = kCascadeStep;
    // Each window gets two thirds of the area. The offset wraps to zero once it reaches a third of
    // the area's height, and std::max keeps the modulus at least one step. PlaceFrame moves back
    // any window that would still stand out.
    const QSize size(area.width() * 2 / 3, area.height() * 2 / 3);
    int offset = 0;
    for (QWidget* w : windows) {
        w->showNormal();
        PlaceFrame(*w, QRect(area.topLeft() + QPoint(offset, offset), size), area);
        // Each window is raised in turn, so the last one placed ends on top.
        w->raise();
        offset = (offset + step) % std::max(step, area.height() / 3);
    }
}

// The open browses are closed first, then every other visible WindowManager top-level.
void Main::CloseOtherWindows() {
    for (WindowManager* browse : app_.OpenBrowses()) {
        browse->close();
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != this && qobject_cast<WindowManager*>(w) != nullptr && w->isVisible()) {
            w->close();
        }
    }
}

int Main::Shutdown() {
    // The hook is removed first, so the events of windows closing during shutdown do not restart
    // the inactivity timer.
    if (hookId_ != 0) {
        RemoveWindowEventHook(hookId_);
        hookId_ = 0;
    }
    CloseOtherWindows();
    // A nonzero level from the base returns at once, and then the files stay open and the
    // clipboard is left as it is.
    const int level = WindowManager::Shutdown();
    if (level != 0) {
        return level;
    }
    if (filesOpened_) {
        Dictionary& files = app_.dictionary();
        // These close in the reverse of the order Initialize related them.
        for (DataFileId id :
             {DataFileId::Users, DataFileId::Passwords, DataFileId::Configuration}) {
            files.Relate(id).CloseWithRelated();
        }
        filesOpened_ = false;
    }
    // What was copied must not outlive the program on the clipboard.
    if (app_.settings().clipboardClearSeconds != 0) {
        app_.clipboard().SetText(QString::fromLatin1(kClearedText));
    }
    // The hot key is ended last, after every window is closed.
    lookupHotKey_.Kill();
    return 0;
}

}  // namespace ql
