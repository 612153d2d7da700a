#include "monitor/monitor_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "core/cipher/cipher_key.h"
#include "core/login/select_users.h"
#include "core/login/users_file.h"
#include "monitor/monitor_about.h"
#include "monitor/monitor_icons.h"
#include "monitor/monitor_list.h"
#include "monitor/monitor_login_windows.h"
#include "monitor/monitor_options.h"
#include "passwords/browse/password_list.h"
#include "passwords/form/start_program.h"
#include "passwords/program_names.h"
#include "passwords/record_launcher.h"
#include "platform/runtime/ini_file_manager.h"
#include "platform/runtime/message_service.h"
#include "platform/runtime/picture.h"
#include "platform/storage/view.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/popup_menu_manager.h"

namespace ql {
namespace {

constexpr const char* kTitle = "Quillock Monitor";
const char* const kSendChoices[] = {"Preset",  "Password", "Name",      "URL",
                                    "Service", "Notes",    "More Notes"};

bool SameRecord(const Record& a, const Record& b) {
    if (a.RowId() != b.RowId() || a.FieldCount() != b.FieldCount()) {
        return false;
    }
    for (size_t f = 0; f < a.FieldCount(); ++f) {
        if (a.Text(f) != b.Text(f)) {
            return false;
        }
    }
    return true;
}

bool SameSendRecord(const SendRecord& a, const SendRecord& b) {
    return a.service == b.service && a.name == b.name && a.storedPassword == b.storedPassword &&
           a.url == b.url && a.notes == b.notes && a.moreNotes == b.moreNotes &&
           a.windowTitle == b.windowTitle && a.windowContents == b.windowContents &&
           a.paste == b.paste && a.secondsToWait == b.secondsToWait &&
           a.doNotRepeatSeconds == b.doNotRepeatSeconds && a.directSend == b.directSend;
}

}  // namespace

MonitorWindow::MonitorWindow(Dictionary& dictionary, const Clock& clock, Desktop& desktop,
                             RecordLauncher* launcher, QWidget* parent)
    : WindowManager(QStringLiteral("Main"), parent),
      dictionary_(dictionary),
      clock_(clock),
      desktop_(desktop),
      launcher_(launcher != nullptr ? *launcher : DesktopLauncher()),
      store_(dictionary.Access(DataFileId::Configuration)),
      watched_(dictionary.Access(DataFileId::Passwords)),
      words_(dictionary.Access(DataFileId::Words)),
      listBuffer_(PasswordsSchema()) {
    setWindowFlags(Qt::Window);
    setWindowTitle(QString::fromLatin1(kTitle));
    setWindowIcon(MonitorWindowIcon(false));
    setMinimumSize(134, 134);
    new MonitorLogInWindows(this);
    desktop_.SetProgramClasses(ProgramClasses());
    BuildControls();
}

MonitorWindow::~MonitorWindow() {
    // The engine may hold a send in progress; it ends before the queue it works on.
    engine_.reset();
    queues_.reset();
}

void MonitorWindow::BuildControls() {
    listView_ = new QTableView(this);
    listView_->setObjectName(QStringLiteral("PasswordsList"));

    const auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* selectUser = button("SelectUser", "Select &User");
    QPushButton* tools = button("Tools", "&Tools");
    QPushButton* startUrl = button("StartUrl", "Start UR&L");
    add_ = button("Add", "&Add");
    edit_ = button("Edit", "&Edit");
    QPushButton* options = button("Options", "&Options");
    QPushButton* send = button("Send", "&Send");
    QPushButton* clipboard = button("Clipboard", "&Clipboard");

    sendChoice_ = new QComboBox(this);
    sendChoice_->setObjectName(QStringLiteral("SendChoice"));
    for (const char* choice : kSendChoices) {
        sendChoice_->addItem(QString::fromLatin1(choice));
    }
    sendChoice_->setCurrentIndex(0);

    connect(selectUser, &QPushButton::clicked, this, [this] { ChooseCurrentUser(); });
    connect(tools, &QPushButton::clicked, this, [this] { ShowTrayMenu(); });
    connect(startUrl, &QPushButton::clicked, this, [this] { StartUrlClicked(); });
    connect(options, &QPushButton::clicked, this, [this] { OpenOptions(); });
    connect(add_, &QPushButton::clicked, this,
            [this] { OpenEditor(WindowManager::kInsertRecord); });
    connect(edit_, &QPushButton::clicked, this,
            [this] { OpenEditor(WindowManager::kChangeRecord); });
    connect(send, &QPushButton::clicked, this, [this] { SendClicked(); });
    connect(clipboard, &QPushButton::clicked, this, [this] { ClipboardClicked(); });

    auto* buttons = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(selectUser), static_cast<QWidget*>(tools),
                       static_cast<QWidget*>(startUrl), static_cast<QWidget*>(add_),
                       static_cast<QWidget*>(edit_), static_cast<QWidget*>(options)}) {
        buttons->addWidget(w);
    }
    auto* sending = new QHBoxLayout;
    sending->addWidget(sendChoice_);
    sending->addWidget(send);
    sending->addWidget(clipboard);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listView_);
    layout->addLayout(buttons);
    layout->addLayout(sending);
}

bool MonitorWindow::Start() {
    if (!LoadMonitorSettings(store_, settings_)) {
        return false;
    }
    for (DataFileId id : {DataFileId::Passwords, DataFileId::Users}) {
        if (OpenDataFile(dictionary_.Access(id), true, false) != FileOpenResult::Opened) {
            return false;
        }
    }
    decipher_ = std::make_unique<CipherPasswordDecipher>(PrepareCipherKey(),
                                                         [this] { return settings_.encType; });
    if (!decipher_->Started()) {
        return false;
    }
    SendConfig config;
    config.groupSize = settings_.groupSize;
    config.groupPause = settings_.groupDelay;
    config.monitoring = settings_.monitoring;
    queues_ = std::make_unique<SendQueues>(clock_, config, *decipher_, watched_);
    engine_ = std::make_unique<SendEngine>(*queues_, desktop_, clock_);
    engine_->SetUntitledChildren(UntitledChildren::ShownAsBrackets);

    // A single user without a password is logged in at once; otherwise nobody is.
    View users(dictionary_.Access(DataFileId::Users).file());
    std::vector<Record> rows;
    user_ = kNoUserSelected;
    if (users.SetOrderKey("U_:KEYNAME") && users.First(2, rows) && rows.size() == 1 &&
        rows[0].Clipped("U_:Password") == "Not Required") {
        user_ = rows[0].Clipped("U_:Name");
    }
    if (settings_.askImmediately != 0 && settings_.askEveryTime == 0) {
        ChooseCurrentUser();
    }
    if (!BindList()) {
        return false;
    }
    RefreshWatchQueue();
    FillList();
    setWindowIcon(MonitorWindowIcon(settings_.askEveryTime != 0));

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(TrayIcon(trayIconName_), this);
        tray_->setToolTip(windowTitle().left(64));
        // Queued: what the icon's clicks start may take the icon itself away, which must not
        // happen while the icon is still handling its mouse event.
        connect(
            tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick) {
                    Restore();
                } else if (reason == QSystemTrayIcon::Context) {
                    ShowTrayMenu();
                }
            },
            Qt::QueuedConnection);
    }
    timerId_ = startTimer(kWatchPeriodMs);
    // Opened where it was left, then at once into the tray.
    if (!WindowManager::Start()) {
        return false;
    }
    // Without a tray the window stays in sight, so that it can be reached.
    if (tray_) {
        GoToTray();
    }
    return true;
}

bool MonitorWindow::BindList() {
    popup_ = std::make_unique<PopupMenuManager>(listView_);
    list_ = new PasswordList(*this, listView_, *popup_,
                             dictionary_.Access(DataFileId::Passwords).file(), listBuffer_,
                             MonitorListSetup([this] { return user_; }, clock_, PrepareCipherKey(),
                                              [this] { return int32_t(settings_.encType); }));
    if (list_->Open() != 0) {
        return false;
    }
    AddBrowse(list_);
    // Insert adds; Enter and a double-click edit the highlighted record.
    list_->SetUpdateButtons(add_, edit_, nullptr);
    list_->SelectTab(PasswordList::kServiceTab);
    return true;
}

bool MonitorWindow::NoUser() const {
    return user_.empty() || user_ == kNoUserSelected;
}

void MonitorWindow::SetCurrentUser(const std::string& name) {
    user_ = name.empty() ? std::string(kNoUserSelected) : name;
    RefreshWatchQueue();
    FillList();
}

void MonitorWindow::ChooseCurrentUser(std::function<void()> then) {
    SelectUser(this, dictionary_.Relate(DataFileId::Users),
               [self = QPointer<MonitorWindow>(this),
                then = std::move(then)](std::optional<UserSession> session) {
                   if (!self) {
                       return;
                   }
                   if (session) {
                       self->SetCurrentUser(session->Name());
                   } else {
                       self->SetCurrentUser({});
                       self->GoToTray();
                   }
                   if (then) {
                       then();
                   }
               });
}

void MonitorWindow::RefreshWatchQueue() {
    if (!queues_) {
        return;
    }
    // The records read now are deciphered under the cipher stored now.
    TakeUpStoredCipher();
    queues_->RemoveWatched();
    watchedRows_.clear();
    if (NoUser()) {
        return;
    }
    watchedRows_ = watched_.WatchedRecords(user_);
    for (const SendRecord& record : watchedRows_) {
        queues_->AddWatched(record, true);
    }
}

bool MonitorWindow::TakeChangeStamp() {
    FileManager& passwords = dictionary_.Access(DataFileId::Passwords);
    ChangeStamp stamp;
    if (!passwords.IsOpen() || passwords.file().database()->ReadChangeStamp(stamp)) {
        listStamp_.reset();
        return true;
    }
    const bool moved = listStamp_ != stamp;
    listStamp_ = stamp;
    return moved;
}

void MonitorWindow::RefreshFromFile(bool force) {
    if (!queues_) {
        return;
    }
    // After a cipher change everything is read again under the new cipher.
    if (DropDeletedUser() || !CheckCipher()) {
        return;
    }
    // Comparing stamps, not records: reading every record of the user at each look would cost
    // more the more records there are.
    if (!TakeChangeStamp() && !force) {
        return;
    }
    if (list_ != nullptr) {
        list_->Refresh();
    }
    // A rebuilt queue starts every watched entry's wait again, so it is rebuilt only when
    // what it sends has changed.
    const std::vector<SendRecord> watched =
        NoUser() ? std::vector<SendRecord>() : watched_.WatchedRecords(user_);
    if (!std::equal(watched.begin(), watched.end(), watchedRows_.begin(), watchedRows_.end(),
                    SameSendRecord)) {
        RefreshWatchQueue();
    }
}

bool MonitorWindow::TakeUpStoredCipher() {
    // A read that failed (told by the store) changes nothing.
    const int encType = StoredCipherType(store_).value_or(settings_.encType);
    if (encType == settings_.encType) {
        return false;
    }
    settings_.encType = encType;
    return true;
}

bool MonitorWindow::CheckCipher() {
    if (!TakeUpStoredCipher()) {
        return true;
    }
    // Every record was enciphered anew: what the queue and the list hold is the old text.
    RefreshWatchQueue();
    FillList();
    return false;
}

bool MonitorWindow::QueueSendNow(const SendRecord& record) {
    GoToTray();
    return queues_->QueueOneShot(record);
}

void MonitorWindow::ShowTrayIcons() {
    const bool red = settings_.askEveryTime != 0;
    setWindowIcon(MonitorWindowIcon(red));
    const QString idle = IdleTrayIconName(red);
    QString icon = trayIconName_;
    if (!queues_->Empty() && queues_->Monitoring()) {
        animationStep_ = animationStep_ % 8 + 1;
        icon = AnimationIconName(animationStep_, red);
    } else if (queues_->Empty()) {
        icon = idle;
    }
    if (icon != trayIconName_) {
        trayIconName_ = icon;
        if (tray_) {
            tray_->setIcon(TrayIcon(icon));
        }
    }
}

bool MonitorWindow::DropDeletedUser() {
    // A read that fails is not taken for a deleted user.
    if (NoUser() || UserExists(dictionary_.Access(DataFileId::Users), user_).value_or(true)) {
        return false;
    }
    SetCurrentUser({});
    return true;
}

void MonitorWindow::WatchPass() {
    engine_->NoteForegroundWindow();
    // Nothing is typed for a user quillock has deleted (or renamed) since the last pass.
    // What is sent is deciphered under the cipher stored now, with the records stored under it.
    if (!queues_->Empty() && queues_->Monitoring() && !DropDeletedUser()) {
        CheckCipher();
        engine_->MonitorSendDue(false);
    }
    if (++rereadCount_ >= kRereadEveryTicks) {
        RereadMonitorSettings(store_, settings_);
        queues_->SetGroupSettings(settings_.groupSize, settings_.groupDelay);
        rereadCount_ = 0;
        RefreshFromFile();
    }
    ShowTrayIcons();
}

void MonitorWindow::SetMonitoring(bool on) {
    queues_->SetMonitoring(on);
    settings_.monitoring = on;
}

bool MonitorWindow::TrayIconShown() const {
    return tray_ && tray_->isVisible();
}

std::unique_ptr<QMenu> MonitorWindow::TrayMenu() {
    auto menu = std::make_unique<QMenu>();
    const auto item = [&menu](const char* name, const char* text, auto slot) {
        QAction* a = menu->addAction(QString::fromLatin1(text));
        a->setObjectName(QString::fromLatin1(name));
        QObject::connect(a, &QAction::triggered, slot);
    };
    const char* toggle = Monitoring() ? "&Turn Monitor Off" : "&Turn Monitor On";
    const auto doToggle = [this] { SetMonitoring(!Monitoring()); };
    const auto doRefresh = [this] {
        RefreshWatchQueue();
        FillList();
        KeepOnTop();
    };
    // Restore takes the icon out of the tray and Exit deletes the window with its icon, so
    // both run once the menu and the icon's own click have returned.
    const auto doRestore = [this] {
        QMetaObject::invokeMethod(this, &MonitorWindow::Restore, Qt::QueuedConnection);
    };
    const auto doExit = [this] {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    };
    const auto doAbout = [this] { ShowAbout(); };
    const auto doOptions = [this] { OpenOptions(); };
    const bool inTray = isHidden() || isMinimized();
    if (!inTray) {
        item("ToggleMonitor", toggle, doToggle);
        item("Refresh", "&Refresh", doRefresh);
        menu->addSeparator();
        item("About", "&About", doAbout);
        item("Exit", "&Exit", doExit);
    } else if (settings_.askEveryTime != 0) {
        item("Restore", "Restore", doRestore);
        menu->addSeparator();
        item("About", "&About", doAbout);
        item("Exit", "&Exit", doExit);
    } else {
        item("ToggleMonitor", toggle, doToggle);
        item("Refresh", "&Refresh", doRefresh);
        menu->addSeparator();
        item("Restore", "Restore", doRestore);
        menu->addSeparator();
        item("Preferences", "&Preferences", doOptions);
        item("About", "&About", doAbout);
        item("Exit", "&Exit Quillock Monitor", doExit);
    }
    return menu;
}

void MonitorWindow::OpenOptions() {
    auto* options = new MonitorOptions(store_, settings_);
    options->Run(this, [self = QPointer<MonitorWindow>(this)](int) {
        if (self) {
            self->queues_->SetGroupSettings(self->settings_.groupSize, self->settings_.groupDelay);
            self->update();
            self->KeepOnTop();
        }
    });
}

void MonitorWindow::ShowAbout() {
    OpenMonitorAbout();
}

void MonitorWindow::OpenEditor(int request) {
    if (NoUser()) {
        return;
    }
    CheckCipher();
    FileManager& passwords = dictionary_.Access(DataFileId::Passwords);
    FileManager& users = dictionary_.Access(DataFileId::Users);
    formUser_ = users.NewRecord();
    formUser_->SetText("U_:Name", user_);
    if (users.FetchSilently("U_:KEYNAME", *formUser_) != CompletionLevel::Benign) {
        return;
    }
    if (request == WindowManager::kInsertRecord) {
        formRecord_ = passwords.NewRecord();
        passwords.ClearAndPrime(*formRecord_);
    } else {
        formRecord_ = CurrentRecord();
        if (!formRecord_) {
            return;
        }
    }
    if (!clipboard_) {
        clipboard_ = std::make_unique<SystemClipboard>();
    }
    // The form reads these settings; the monitor keeps its own copy of the rows.
    formSettings_.hideClipboard = static_cast<int>(store_.GetConfigNumber("QL_HC"));
    formSettings_.skipCopyPaste = static_cast<int>(store_.GetConfigNumber("QL_Skip"));
    formServices_.reset();
    formServices_ = std::make_unique<PasswordFormServices>(PasswordFormServices{dictionary_,
                                                                                clock_,
                                                                                desktop_,
                                                                                *clipboard_,
                                                                                store_,
                                                                                formSettings_,
                                                                                PrepareCipherKey(),
                                                                                nullptr,
                                                                                nullptr,
                                                                                words_,
                                                                                {},
                                                                                true,
                                                                                {}});
    // The form asks for the cipher when it deciphers the record and inside the write of its
    // save, so that nothing is written under another cipher than the records are under. A
    // change quillock made meanwhile is taken up (the list and the watch queue read again)
    // once the form's write has let the file go.
    formServices_->cipherInUse = [this] {
        const int stored = StoredCipherType(store_).value_or(settings_.encType);
        if (stored != settings_.encType) {
            QMetaObject::invokeMethod(
                this, [this] { CheckCipher(); }, Qt::QueuedConnection);
        }
        return int32_t(stored);
    };
    UpdatePasswords(this, *formServices_, *formUser_, *formRecord_, request,
                    [self = QPointer<MonitorWindow>(this)](int) {
                        if (self) {
                            self->RefreshWatchQueue();
                            self->FillList();
                        }
                    });
}

void MonitorWindow::ShowTrayMenu() {
    std::unique_ptr<QMenu> menu = TrayMenu();
    const QPointer<MonitorWindow> self(this);
    menu->exec(QCursor::pos());
    if (self) {
        KeepOnTop();
    }
}

void MonitorWindow::Restore() {
    if (NoUser() || settings_.askEveryTime != 0) {
        ChooseCurrentUser([this] { ShowRestored(); });
        return;
    }
    ShowRestored();
}

void MonitorWindow::ShowRestored() {
    // Nobody chose a user: the window stays in the tray.
    if (NoUser()) {
        KeepOnTop();
        return;
    }
    if (tray_) {
        tray_->hide();
    }
    RefreshFromFile();
    showNormal();
    raise();
    activateWindow();
    KeepOnTop();
}

void MonitorWindow::GoToTray() {
    if (tray_) {
        tray_->show();
        hide();
    } else if (isVisible()) {
        // Without a tray the window stays reachable on the task bar.
        showMinimized();
    } else {
        show();
    }
}

void MonitorWindow::KeepOnTop() {
    if (TrayIconShown() || settings_.stayOnTop == 0) {
        return;
    }
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        // The window manager forgets a window's state when it is hidden, and a busy one may do
        // so only once the window is back: it is asked again (the native window's flags change
        // without the widget's hiding it).
        QWindow* native = windowHandle();
        if (native != nullptr && isVisible()) {
            const Qt::WindowFlags flags = native->flags();
            native->setFlags(flags & ~Qt::WindowStaysOnTopHint);
            native->setFlags(flags);
        }
        return;
    }
    // Changing a window's flags hides it; a window in sight is shown again at once, or with its
    // tray icon gone too nothing would be left to reach it by. Shown anew, it would be placed by
    // its frame's corner at its inner corner's place, a title bar lower each time.
    const bool shown = isVisible();
    const QRect place = geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (shown) {
        setGeometry(place);
        show();
    }
}

void MonitorWindow::FillList() {
    TakeUpStoredCipher();
    // Taken before the list reads, so that a change made while it reads is seen next time.
    TakeChangeStamp();
    if (list_ != nullptr) {
        list_->Refresh();
    }
}

std::optional<Record> MonitorWindow::CurrentRecord() {
    // Deciphered with a cipher quillock has since replaced, a password would come out wrong.
    CheckCipher();
    const Record* row = list_ != nullptr ? list_->CurrentRecord() : nullptr;
    if (row == nullptr) {
        return std::nullopt;
    }
    // The row may be older than the file: quillock may have changed or deleted the record
    // since the list was filled, so every action works on the record as it is now.
    FileManager& passwords = dictionary_.Access(DataFileId::Passwords);
    Record fresh = passwords.NewRecord();
    fresh.SetNumber("P_:ID", row->Number("P_:ID"));
    if (passwords.FetchSilently("P_:KEYID", fresh) != CompletionLevel::Benign ||
        fresh.Clipped("P_:User") != user_) {
        RefreshFromFile(true);
        return std::nullopt;
    }
    if (!SameRecord(fresh, *row)) {
        RefreshFromFile(true);
    }
    return fresh;
}

void MonitorWindow::SendClicked() {
    const std::optional<Record> record = CurrentRecord();
    if (!record) {
        return;
    }
    const QString choice = sendChoice_->currentText();
    const bool preset = choice == QLatin1String("Preset");
    SendRecord send = SendRecordOf(*record);
    const QString program = QString::fromStdString(record->Clipped("P_:Filename"));
    if (preset && !program.isEmpty() && program.toUpper() != QLatin1String("N/A")) {
        StartRecordProgram(program);
    }
    if (!preset || send.secondsToWait == 0) {
        send.secondsToWait = 1;
    }
    if (!preset) {
        send.paste = choice == QLatin1String("More Notes")
                         ? std::string("[MoreNotes]")
                         : "[" + choice.trimmed().toStdString() + "]";
    }
    // The changes above belong to this send only; the record in the file stays as it is.
    if (!send.paste.empty()) {
        QueueSendNow(send);
    }
}

void MonitorWindow::ClipboardClicked() {
    const std::optional<Record> record = CurrentRecord();
    if (!record) {
        return;
    }
    const QString choice = sendChoice_->currentText();
    SecretString text;
    if (choice == QLatin1String("Preset") || choice == QLatin1String("Password")) {
        const SendRecord send = SendRecordOf(*record);
        const DecipheredPassword plain = decipher_->Decipher(*send.storedPassword);
        if (!plain.ok) {
            return;
        }
        text = plain.password;
    } else if (choice == QLatin1String("Name")) {
        text = SecretString(record->Clipped("P_:Name"));
    } else if (choice == QLatin1String("URL")) {
        text = SecretString(record->Clipped("P_:URL"));
    } else if (choice == QLatin1String("Service")) {
        text = SecretString(record->Clipped("P_:Service"));
    } else if (choice == QLatin1String("Notes")) {
        text = SecretString(record->Text("P_:Notes"));
    } else {
        text = SecretString(record->Text("P_:MoreNotes"));
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(text.str()));
}

void MonitorWindow::StartUrlClicked() {
    const std::optional<Record> record = CurrentRecord();
    if (!record) {
        return;
    }
    // The password browse's rule: no other text reaches the desktop.
    StartAddress(launcher_, QString::fromStdString(record->Clipped("P_:URL")));
}

void MonitorWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerId_) {
        WatchPass();
        return;
    }
    WindowManager::timerEvent(event);
}

void MonitorWindow::changeEvent(QEvent* event) {
    // Minimising sends the window back to the tray.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && tray_) {
        GoToTray();
    }
    WindowManager::changeEvent(event);
}

bool MonitorWindow::HandleWindowEvent(QEvent* event) {
    const int type = event->type();
    if (list_ != nullptr && list_->HandleListEvent(type)) {
        return true;
    }
    if ((type == QEvent::WindowActivate || type == QEvent::Resize) && list_ != nullptr) {
        list_->SyncColumns();
    }
    // Taking the focus shows what quillock changed meanwhile; a window that comes back from
    // the tray or the task bar takes it, and is put on top again.
    if (type == QEvent::WindowActivate) {
        RefreshFromFile();
        KeepOnTop();
    }
    // A window dragged off the screen's top or left edge would reopen out of reach.
    if (type == QEvent::Move && !isMaximized() && (x() < 0 || y() < 0)) {
        move(std::max(x(), 1), std::max(y(), 1));
        return true;
    }
    return WindowManager::HandleWindowEvent(event);
}

int MonitorWindow::Shutdown() {
    if (timerId_ != 0) {
        killTimer(timerId_);
        timerId_ = 0;
    }
    if (tray_) {
        tray_->hide();
    }
    if (list_ != nullptr) {
        list_->SaveLayout();
    }
    for (DataFileId id : {DataFileId::Configuration, DataFileId::Passwords}) {
        dictionary_.Access(id).Close();
    }
    return WindowManager::Shutdown();
}

}  // namespace ql
