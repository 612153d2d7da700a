/*
 * Runs the password browse window. Initialize opens the shared Passwords and Users files, builds
 * the tabbed list and its buttons and makes the PasswordList, then queues the log-in. LoggedIn,
 * SetUser and LogInFailed set or drop session_, which every record action needs. Each action first
 * fetches the highlighted record again into record_ and deciphers its password through decipher_
 * only where the password is needed. The user is reported to the send queues on open and on close,
 * and stays watched while any browse of that user is open. Shutdown stores the tab and the list
 * layout and clears record_.
 */
#include "passwords/browse_passwords.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "core/dictionary/dictionary.h"
#include "core/login/confirm_password.h"
#include "core/login/select_users.h"
#include "core/login/users_file.h"
#include "passwords/add_password_wizard.h"
#include "passwords/application.h"
#include "passwords/browse/password_list.h"
#include "passwords/clipboard_filter.h"
#include "passwords/display_all.h"
#include "passwords/record_launcher.h"
#include "passwords/select_keys.h"
#include "passwords/watched_passwords.h"
#include "platform/runtime/clip_right.h"
#include "platform/runtime/ini_file_manager.h"
#include "platform/runtime/message_service.h"
#include "platform/runtime/wipe_text.h"
#include "platform/storage/view.h"
#include "platform/ui/popup_menu_manager.h"
#include "platform/ui/stored_size.h"
#include "platform/ui/ui_events.h"
#include "platform/ui/window_color.h"
#include "platform/ui/window_resizer.h"

namespace ql {
namespace {

// The same limit goes to LimitToStoredSize of the box and to LeftToStoredSize of the text put into
// it, so the box and what it is given agree.
constexpr int kClipboardBoxWidth = 90;
// This is the longest service name a copy may get; a longer result is cut at this many characters.
constexpr size_t kServiceWidth = 128;
constexpr char kCopyPrefix[] = "Copy of ";

// The captions follow the Tab enum, so sheet index i is tab i + 1: Service is 1 and Expired is 5.
const char* const kTabs[] = {"Service", "URL", "Name", "Date", "Expired"};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text,
                    const QString& tip = {}) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// Trailing blanks are dropped and the prefix is put in front. When the name already starts with
// the prefix, the clock value is also appended, so a copy of a copy differs from a first copy. For
// example, "Mail  " gives "Copy of Mail", and "Copy of Mail" at clock 4500 gives "Copy of Copy of
// Mail 4500".
std::string CopiedServiceName(const std::string& service, int32_t clock) {
    std::string clipped = service;
    while (!clipped.empty() && clipped.back() == ' ') {
        clipped.pop_back();
    }
    std::string copied = std::string(kCopyPrefix) + clipped;
    if (clipped.starts_with(kCopyPrefix)) {
        copied += " " + std::to_string(clock);
    }
    // Taking the minimum makes resize only ever shorten the name; one of 128 characters or fewer
    // is left as it is.
    copied.resize(std::min(copied.size(), kServiceWidth));
    return copied;
}

// formServices_ passes the send queues only when sending has already started. It asks for the
// cipher in use through a lambda at each call, so a later change of cipher is seen.
BrowsePasswords::BrowsePasswords(Application& app, BrowseOptions options, QWidget* parent)
    : WindowManager(QStringLiteral("BrowsePasswords"), parent),
      app_(app),
      options_(std::move(options)),
      launcher_(options_.launcher != nullptr ? *options_.launcher : DesktopLauncher()),
      formServices_{app.dictionary(),
                    app.clock(),
                    app.desktop(),
                    app.clipboard(),
                    app.settingsStore(),
                    app.settings(),
                    app.CipherKey(),
                    app.SendingStarted() ? &app.queues() : nullptr,
                    options_.cipherLibrary,
                    app.words(),
                    {},
                    false,
                    [&app] { return app.CipherInUse(); }},
      listBuffer_(PasswordsSchema()),
      record_(PasswordsSchema()),
      decipher_(
          app.CipherKey(), [&app] { return app.CipherInUse(); },
          options_.cipherLibrary != nullptr ? *options_.cipherLibrary : SystemCipherLibrary()) {
    setWindowFlags(Qt::Window);
    // The key-codes file comes from the options, else from KeyCodesPath(). It is captured by
    // value, so the forms' select-keys action still has it after the constructor returns.
    const QString keys = options_.keyCodesFile.isEmpty() ? KeyCodesPath() : options_.keyCodesFile;
    formServices_.selectKeys = [keys](QWidget* caller) { SelectKeys(caller, keys); };
}

BrowsePasswords::~BrowsePasswords() = default;

// Returns the base class's level when that is not 0. Returns 3 when a data file does not open or
// the list's cipher does not start, and 0 once the window is built and the log-in is queued.
int BrowsePasswords::Initialize() {
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    // The window is registered before anything can fail, so OtherBrowseOf and ShowStoredRecordsOf
    // find it; Shutdown removes it again.
    app_.AddOpenBrowse(this);
    SetRequest(0);
    SetResponse(0);

    // The files stay open when this window closes: they serve every window of the program,
    // and the frame (or the dictionary's shut-down) closes them.
    if (app_.dictionary().Relate(DataFileId::Passwords).OpenWithRelated() !=
            CompletionLevel::Benign ||
        app_.dictionary().Relate(DataFileId::Users).OpenWithRelated() != CompletionLevel::Benign) {
        // Returning here leaves dataOpen_ false, so Shutdown does not overwrite the stored tab or
        // layout.
        return 3;
    }
    dataOpen_ = true;

    BuildWindow();
    // The popup is made before the list, because the list takes it in its constructor.
    popup_ = std::make_unique<PopupMenuManager>(listView_);
    BuildPopup();
    PasswordListSetup setup;
    setup.currentUser = [this] { return UserName(); };
    setup.clock = &app_.clock();
    setup.cipherKey = app_.CipherKey();
    setup.encType = [this] { return app_.CipherInUse(); };
    // When the global settings file has a name, the layout is kept there; otherwise the setup's
    // default position-file name stays.
    if (!GlobalIniManager().FileName().isEmpty()) {
        setup.iniFileName = GlobalIniManager().FileName();
    }
    if (options_.cipherLibrary != nullptr) {
        setup.cipherLibrary = options_.cipherLibrary;
    }
    // The list reports its filters here. The title is rebuilt only once a user is logged in, since
    // ShowTitle names the user.
    setup.filterShown = [this](const QString& filter) {
        filter_ = filter;
        if (session_) {
            ShowTitle();
        }
    };
    // The list writes the highlighted record into listBuffer_. The actions copy it from there into
    // record_ and fetch it again, so the forms never edit the list's buffer.
    list_ = new PasswordList(*this, listView_, *popup_,
                             app_.dictionary().Access(DataFileId::Passwords).file(), listBuffer_,
                             std::move(setup));
    // Without a working field cipher no password can be deciphered, so the window refuses to
    // start.
    if (list_->Open() != 0) {
        Messages().Show(tr("Passwords"), tr("Encryption failed: the field cipher does not start."),
                        MessageIcon::Stop, MessageButtons::Ok);
        return 3;
    }
    list_->SetPopupItemHandler([this](const QString& name) { PopupItem(name); });
    // Every record was enciphered anew: the rows are read again.
    app_.WhenCipherChanges(this, [this] {
        // Before log-in there are no rows to read again; SelectTab in LoggedIn fills the list.
        if (session_) {
            list_->Refresh();
            UpdateControlStates();
        }
    });
    list_->SetUpdateButtons(add_, change_, delete_);
    connect(list_, &BrowseManager::CurrentChanged, this, [this] { UpdateControlStates(); });
    AddBrowse(list_);

    // The last tab is read from the settings file, with the current tab_ as the default. The clamp
    // keeps an out-of-range value within 1..5, so 0 becomes Service and 9 becomes Expired.
    const int stored =
        GlobalIniManager()
            .Get(QLatin1String(kTabSection), QLatin1String(kTabEntry), QString::number(tab_))
            .toInt();
    tab_ = std::clamp(stored, kServiceTab, kExpiredTab);
    // The sheet's index is the tab minus one. ShowTab moves the list onto that page, but it fills
    // the list only once a session exists.
    sheet_->setCurrentIndex(tab_ - 1);
    ShowTab(tab_ - 1);

    hotKey_.Init(*this, 116);
    tabColors_.Init(*this, kNoColor, kNoColor, true, false, false, kNoColor, kNoColor);
    tabColors_.Refresh();
    WindowResizer resizer;
    resizer.Init(*this, QSize(kMinimumWidth, kMinimumHeight));
    // Wide enough to show every column of the list's designed layout, the dates included.
    const int listWidth = listView_->horizontalHeader()->length() +
                          listView_->verticalScrollBar()->sizeHint().width() +
                          2 * listView_->frameWidth();
    // Only the header's width beyond the list's own size hint is added. For example, a header of
    // 900, a scroll bar of 17 and two frames of 1 give 919, which against a hint of 256 adds 663.
    // The window is never smaller than 720 by 380.
    const int extra = std::max(0, listWidth - listView_->sizeHint().width());
    resize(std::max(sizeHint().width() + extra, 720), std::max(sizeHint().height(), 380));

    setWindowTitle(tr("Passwords"));
    // The buttons stay disabled until LoggedIn, so no record action can run without a session.
    controls_->setEnabled(false);
    RefreshClipboardBox();
    // While loggingIn_ is set, UserStillThere answers true and HandleAcceptedControl hands
    // controls to the base class. The log-in is queued, so it runs after Initialize has returned
    // and the window is up.
    loggingIn_ = true;
    QMetaObject::invokeMethod(
        this, [this] { LogIn(); }, Qt::QueuedConnection);
    return 0;
}

// Lays out the five-tab sheet with its one list on the first page, the clipboard box below the
// sheet and the button column on the right. ShowTab later moves that one list between the pages.
void BrowsePasswords::BuildWindow() {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    layout->addLayout(left, 1);
    sheet_ = new QTabWidget(this);
    sheet_->setObjectName(QStringLiteral("sheet"));
    for (const char* tab : kTabs) {
        auto* page = new QWidget(sheet_);
        page->setObjectName(QStringLiteral("%1Tab").arg(QLatin1String(tab)));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(2, 2, 2, 2);
        sheet_->addTab(page, tr(tab));
    }
    listView_ = new QTableView(sheet_->widget(0));
    listView_->setObjectName(QStringLiteral("list"));
    listView_->setToolTip(tr("Browsing Records"));
    listView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    listView_->setSelectionMode(QAbstractItemView::SingleSelection);
    listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sheet_->widget(0)->layout()->addWidget(listView_);
    left->addWidget(sheet_, 1);

    auto* box = new QHBoxLayout;
    clipboardBox_ = new QLineEdit(this);
    clipboardBox_->setObjectName(QStringLiteral("clipboardBox"));
    LimitToStoredSize(*clipboardBox_, kClipboardBoxWidth);
    box->addWidget(clipboardBox_, 1);
    left->addLayout(box);

    controls_ = new QWidget(this);
    controls_->setObjectName(QStringLiteral("controls"));
    auto* right = new QVBoxLayout(controls_);
    right->setContentsMargins(0, 0, 0, 0);
    // Every button has a mark of its own; none takes Alt+M or Alt+R, which belong to the list.
    startUrl_ = Button(controls_, "startUrlButton", tr("Start UR&L"),
                       tr("Start the URL or document associated\n"
                          "with the highlighted password record"));
    send_ = Button(controls_, "sendButton", tr("&Send"),
                   tr("Send password or other information\nto another application"));
    setUser_ = Button(controls_, "setUserButton", tr("S&et User"),
                      tr("Change to password list for another user"));
    for (QPushButton* b : {startUrl_, send_, setUser_}) {
        right->addWidget(b);
    }
    auto* group = new QGroupBox(tr("Copy to clipboard"), controls_);
    group->setObjectName(QStringLiteral("copyGroup"));
    auto* grid = new QGridLayout(group);
    copyName_ = Button(group, "copyNameButton", tr("&Name"), tr("Copy Name onto Clipboard"));
    copyPassword_ =
        Button(group, "copyPasswordButton", tr("&Password"), tr("Copy Password onto Clipboard"));
    copyUrl_ = Button(group, "copyUrlButton", tr("&URL"), tr("Copy URL onto Clipboard"));
    copyNotes_ = Button(group, "copyNotesButton", tr("No&tes"), tr("Copy Notes onto Clipboard"));
    copyMoreNotes_ = Button(group, "copyMoreNotesButton", tr("M&ore Notes"),
                            tr("Copy More Notes onto Clipboard"));
    copyService_ =
        Button(group, "copyServiceButton", tr("Ser&vice"), tr("Copy Service onto Clipboard"));
    // i / 2 is the row and i % 2 the column, so Name and Password share row 0, URL and Notes row
    // 1, and More Notes and Service row 2.
    const QPushButton* order[] = {copyName_,  copyPassword_,  copyUrl_,
                                  copyNotes_, copyMoreNotes_, copyService_};
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(const_cast<QPushButton*>(order[i]), i / 2, i % 2);
    }
    right->addWidget(group);
    wizard_ = Button(controls_, "wizardButton", tr("Wi&zard"));
    add_ = Button(controls_, "addButton", tr("&Add"), tr("Add password/information"));
    copy_ =
        Button(controls_, "copyButton", tr("Cop&y"), tr("Add a copy of the highlighted record"));
    change_ = Button(controls_, "changeButton", tr("C&hange"), tr("Edit password/information"));
    delete_ = Button(controls_, "deleteButton", tr("&Delete"), tr("Remove password/information"));
    for (QPushButton* b : {wizard_, add_, copy_, change_, delete_}) {
        right->addWidget(b);
    }
    right->addStretch(1);
    layout->addWidget(controls_);
    // Close is added after the stretch, so it sits at the bottom of the column, and it is
    // registered as the window's close button with kRequestCancelled.
    close_ = Button(this, "closeButton", tr("&Close"), tr("Exit this password list"));
    right->addWidget(close_);
    SetCloseButton(close_, kRequestCancelled);
}

// The popup repeats the buttons in their groups. The two named items have no button; they come
// back by name through PopupItem.
void BrowsePasswords::BuildPopup() {
    for (QPushButton* b : {startUrl_, send_, setUser_}) {
        popup_->AddButtonItem(b);
    }
    popup_->AddSeparator();
    for (QPushButton* b :
         {copyName_, copyPassword_, copyUrl_, copyNotes_, copyMoreNotes_, copyService_}) {
        popup_->AddButtonItem(b);
    }
    popup_->AddSeparator();
    popup_->AddItem(QStringLiteral("FilterClipboard"), tr("Filter Clipboard"));
    popup_->AddSeparator();
    popup_->AddItem(QStringLiteral("DisplayAll"), tr("Display All"));
    popup_->AddButtonItem(copy_);
}

void BrowsePasswords::PopupItem(const QString& name) {
    if (name == QLatin1String("FilterClipboard")) {
        FilterClipboard();
    } else if (name == QLatin1String("DisplayAll")) {
        ShowAll();
    }
    // The button items press their buttons themselves.
}

// --- log-in and users ---

void BrowsePasswords::LogIn() {
    // An auto-login number from 1 to 3 is used once and cleared, so the next browse window asks
    // for its user. Any other value leads to the user selection.
    const int number = app_.autoLoginUser;
    if (number >= 1 && number <= 3) {
        app_.autoLoginUser = 0;
        LogInAs(number);
        return;
    }
    SelectUser(this, app_.dictionary().Relate(DataFileId::Users),
               [this](std::optional<UserSession> session) {
                   if (session) {
                       LoggedIn(std::move(*session));
                   } else {
                       LogInFailed();
                   }
               });
}

// Takes the number-th row of the Users file's first order: the first number rows are read, and the
// log-in fails when fewer exist, for example number 3 with two users. The user's password is still
// confirmed before the session starts.
void BrowsePasswords::LogInAs(int number) {
    FileManager& users = app_.dictionary().Access(DataFileId::Users);
    View view(users.file());
    std::vector<Record> rows;
    if (!view.First(size_t(number), rows) || rows.size() < size_t(number)) {
        LogInFailed();
        return;
    }
    // The record is copied because the callback holds it after rows is gone.
    Record user = rows[size_t(number) - 1];
    ConfirmUserPassword(this, user, [this, user](int response) {
        if (response == kRequestCompleted) {
            LoggedIn(UserSession(user));
        } else {
            LogInFailed();
        }
    });
}

// session_ is set before SelectTab, which fills the list only for a known user, and before
// NoteOpened reads the name.
void BrowsePasswords::LoggedIn(UserSession session) {
    loggingIn_ = false;
    session_ = std::move(session);
    ShowTitle();
    NoteOpened(session_->Name());
    controls_->setEnabled(true);
    list_->SelectTab(tab_);
    UpdateControlStates();
    // The log-in's own window has just closed: the list takes the keyboard, whatever window
    // would otherwise be given it back.
    raise();
    activateWindow();
    listView_->setFocus(Qt::ActiveWindowFocusReason);
    // ListOpenedEvent makes HandleWindowEvent read the column widths back once the filled list is
    // laid out.
    PostUserEvent(this, ListOpenedEvent);
}

void BrowsePasswords::LogInFailed() {
    loggingIn_ = false;
    // Clearing the session before Close keeps Shutdown from reporting as closed a user that was
    // never noted as opened.
    session_.reset();
    hide();
    Close(kRequestCancelled);
}

void BrowsePasswords::SetUser() {
    // The previous name is taken before the dialog, so the queues are told of a change only when
    // the name really differs.
    const std::string previous = UserName();
    SelectUser(this, app_.dictionary().Relate(DataFileId::Users),
               [this, previous](std::optional<UserSession> chosen) {
                   if (chosen) {
                       session_ = std::move(*chosen);
                   } else {
                       // Nobody chosen: the user stays, as he is stored now.
                       FileManager& users = app_.dictionary().Access(DataFileId::Users);
                       Record user = users.NewRecord();
                       user.SetText("U_:Name", previous);
                       if (users.FetchSilently("U_:KEYNAME", user) != CompletionLevel::Benign) {
                           // He no longer exists: the window has nobody to show.
                           Close(kRequestCancelled);
                           return;
                       }
                       session_ = UserSession(user);
                   }
                   const std::string now = UserName();
                   if (now != previous) {
                       NoteClosed(previous);
                       NoteOpened(now);
                   }
                   ShowTitle();
                   // Refresh applies the order again for the user now chosen, since the list asks
                   // for the current user at each apply.
                   list_->Refresh();
                   UpdateControlStates();
                   listView_->setFocus();
               });
}

// For example, user Ann with the filter "Service=abc" gives "Passwords - Ann (Filter:
// Service=abc)"; with no filter there are no brackets.
void BrowsePasswords::ShowTitle() {
    setWindowTitle(tr("Passwords - ") + Q(UserName()) +
                   (filter_.isEmpty() ? QString() : tr(" (Filter: ") + filter_ + u')'));
}

// Answers false, and closes the window, once the session's user is missing from the Users file.
// userGone_ makes later calls answer false at once, so the message shows only once. With no
// session, or during log-in, it answers true.
bool BrowsePasswords::UserStillThere() {
    if (userGone_) {
        return false;
    }
    // A read that fails is not taken for a deleted user.
    if (!session_ || loggingIn_ ||
        UserExists(app_.dictionary().Access(DataFileId::Users), session_->Name()).value_or(true)) {
        return true;
    }
    userGone_ = true;
    hide();
    Messages().Show(tr("Passwords"),
                    tr("The user \"%1\" is no longer in the Users file (deleted or renamed in "
                       "User Setup), so his password list closes.")
                        .arg(Q(session_->Name())),
                    MessageIcon::Information, MessageButtons::Ok);
    Close(kRequestCancelled);
    return false;
}

// Looks among the program's open browses for another window of this class logged in as the same
// user; the names must match exactly.
bool BrowsePasswords::OtherBrowseOf(const std::string& user) const {
    for (WindowManager* window : app_.OpenBrowses()) {
        const auto* other = qobject_cast<const BrowsePasswords*>(window);
        if (other != nullptr && other != this && other->session_ && other->UserName() == user) {
            return true;
        }
    }
    return false;
}

// Only while sending has started, and never for an empty name.
void BrowsePasswords::NoteOpened(const std::string& user) {
    if (app_.SendingStarted() && !user.empty()) {
        app_.queues().NoteUserOpened(user);
    }
}

void BrowsePasswords::NoteClosed(const std::string& user) {
    // The user stays watched while another browse of his is open.
    if (app_.SendingStarted() && !user.empty() && !OtherBrowseOf(user)) {
        app_.queues().NoteUserClosed(user);
    }
}

// --- events ---

bool BrowsePasswords::HandleWindowEvent(QEvent* event) {
    // The list sees each event first, and its events 1025..1079 stop here. Every other event
    // refreshes the clipboard box; on activation the user's existence is checked before the
    // columns are read back.
    const int type = int(event->type());
    if (list_ != nullptr && list_->HandleListEvent(type)) {
        return true;
    }
    RefreshClipboardBox();
    if (event->type() == QEvent::WindowActivate && !UserStillThere()) {
        return true;
    }
    if (list_ != nullptr &&
        (event->type() == ListOpenedEvent || event->type() == QEvent::WindowActivate ||
         event->type() == QEvent::Resize)) {
        list_->SyncColumns();
    }
    // Unless the window is maximized, a move to a negative position is pulled back to at least 1
    // on that axis, so (-8, 40) becomes (1, 40).
    if (event->type() == QEvent::Move && !isMaximized() && (x() < 0 || y() < 0)) {
        move(std::max(1, x()), std::max(1, y()));
    }
    return WindowManager::HandleWindowEvent(event);
}

bool BrowsePasswords::HandleFieldEvent(QWidget* control, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // lastSelected_ lets RefreshClipboardBox leave the box alone while it was the last control
        // to take the focus, so typed text is not replaced.
        lastSelected_ = control;
    }
    if (control != clipboardBox_) {
        RefreshClipboardBox();
    }
    return hotKey_.TakeEvent(control, event) || WindowManager::HandleFieldEvent(control, event);
}

void BrowsePasswords::HandleAcceptedControl(QWidget* control) {
    // Before log-in, and for Close, a control goes straight to the base class, so the window can
    // still be closed. Otherwise the user's existence is checked first, and each action is
    // followed by a refresh of the clipboard box.
    if (loggingIn_ || !session_ || control == close_) {
        WindowManager::HandleAcceptedControl(control);
        return;
    }
    if (!UserStillThere()) {
        return;
    }
    if (control == sheet_) {
        ShowTab(sheet_->currentIndex());
    } else if (control == startUrl_) {
        StartUrl();
    } else if (control == send_) {
        Send();
    } else if (control == setUser_) {
        SetUser();
    } else if (control == copyName_) {
        CopyField("P_:Name");
    } else if (control == copyPassword_) {
        CopyPassword();
    } else if (control == copyUrl_) {
        CopyField("P_:URL");
    } else if (control == copyNotes_) {
        CopyField("P_:Notes");
    } else if (control == copyMoreNotes_) {
        CopyField("P_:MoreNotes");
    } else if (control == copyService_) {
        CopyField("P_:Service");
    } else if (control == wizard_) {
        RunWizard();
    } else if (control == add_) {
        Insert();
    } else if (control == copy_) {
        // Copy goes through Add: the flag makes Insert copy the highlighted record instead of
        // priming a blank one.
        copyFlag_ = true;
        PostAccepted(add_);
    } else if (control == change_) {
        Update(kChangeRecord);
    } else if (control == delete_) {
        Update(kDeleteRecord);
    } else if (control == clipboardBox_) {
        // Only text the user changed goes to the clipboard. The return skips the refresh below,
        // since the text has just been sent.
        if (clipboardBox_->isModified()) {
            clipboardBox_->setModified(false);
            PutOnClipboard(clipboardBox_->text());
        }
        return;
    } else {
        WindowManager::HandleAcceptedControl(control);
    }
    RefreshClipboardBox();
}

void BrowsePasswords::ShowTab(int index) {
    // index is the sheet's 0-based page, clamped to tabs 1..5. The one list widget is moved onto
    // the page now shown and is refilled for that tab.
    tab_ = std::clamp(index + 1, kServiceTab, kExpiredTab);
    QWidget* page = sheet_->widget(index);
    if (page != nullptr && listView_->parentWidget() != page) {
        listView_->setParent(page);
        page->layout()->addWidget(listView_);
        listView_->show();
    }
    if (session_) {
        list_->SelectTab(tab_);
        if (list_->HasRows()) {
            listView_->setFocus();
        }
    }
    tabColors_.Refresh();
    UpdateControlStates();
}

void BrowsePasswords::UpdateControlStates() {
    if (list_ == nullptr) {
        return;
    }
    // Each of these buttons acts on the highlighted row. Set User, Wizard, Add and Close are not
    // touched here.
    const bool rows = session_ && list_->HasRows();
    for (QPushButton* b : {startUrl_, send_, copyName_, copyPassword_, copyUrl_, copyNotes_,
                           copyMoreNotes_, copyService_, copy_, change_, delete_}) {
        b->setEnabled(rows);
    }
    popup_->SetItemEnabled(QStringLiteral("DisplayAll"), rows);
}

void BrowsePasswords::RefreshClipboardBox() {
    // Shows the clipboard's text cut to the box's width, masked under the hide setting, and keeps
    // that text in app_.clipboardDisplayText. It does nothing while the box has the focus or was
    // the last control focused.
    if (clipboardBox_ == nullptr || clipboardBox_->hasFocus() || lastSelected_ == clipboardBox_) {
        return;
    }
    const bool hide = app_.settings().hideClipboard != 0;
    const QString text = LeftToStoredSize(app_.clipboard().Text(), kClipboardBoxWidth);
    app_.clipboardDisplayText = text;
    clipboardBox_->setEchoMode(hide ? QLineEdit::Password : QLineEdit::Normal);
    clipboardBox_->setText(text);
    clipboardBox_->setModified(false);
    // The tip shows what the box shows: under "Hide Clipboard Contents" a mask.
    const QString shown =
        hide ? QString(ClipRight(text).size(), QLatin1Char('*')) : ClipRight(text);
    clipboardBox_->setToolTip(tr("Clipboard contains:") + QLatin1Char('\n') + shown);
}

// --- the highlighted record ---

bool BrowsePasswords::ReadHighlighted() {
    // Answers false when no row is highlighted. When the fetch by ID fails, the list is refreshed
    // so the vanished row goes, and the action is dropped.
    const Record* current = list_->CurrentRecord();
    if (current == nullptr) {
        return false;
    }
    // Read again: another window may have changed or removed it since the list was filled.
    record_ = *current;
    FileManager& passwords = app_.dictionary().Access(DataFileId::Passwords);
    if (passwords.FetchSilently("P_:KEYID", record_) != CompletionLevel::Benign) {
        list_->Refresh();
        UpdateControlStates();
        return false;
    }
    return true;
}

// The stored password field is deciphered with the window's own decipher_. On failure the error is
// shown and nothing is returned.
std::optional<SecretString> BrowsePasswords::DecipherRecord() {
    const SendRecord stored = SendRecordOf(record_);
    DecipheredPassword password = decipher_.Decipher(*stored.storedPassword);
    if (!password.ok) {
        Messages().Show(tr("Error"), tr("Encryption failed: ") + Q(password.failure),
                        MessageIcon::Stop, MessageButtons::Ok);
        return std::nullopt;
    }
    return std::move(password.password);
}

void BrowsePasswords::StartUrl() {
    if (!ReadHighlighted()) {
        return;
    }
    StartAddress(launcher_, Q(record_.Clipped("P_:URL")));
}

void BrowsePasswords::Send() {
    if (!ReadHighlighted()) {
        return;
    }
    // The program is started unless the field is empty or N/A in any case. The record is then
    // fetched again, so what is sent is the record as stored after the start.
    const QString program = Q(record_.Clipped("P_:FileName")).trimmed();
    if (!program.isEmpty() && program.toUpper() != QLatin1String("N/A")) {
        launcher_.StartProgram(program);
    }
    if (!ReadHighlighted()) {
        return;
    }
    std::optional<SecretString> password = DecipherRecord();
    if (password && app_.SendingStarted()) {
        SendRecord request = SendRecordOf(record_);
        // The queue request carries only the clear password; the stored form is removed from it.
        request.storedPassword.reset();
        request.password = std::move(*password);
        app_.queues().StartSend(request);
    }
    listView_->setFocus();
}

void BrowsePasswords::CopyField(const char* field) {
    if (ReadHighlighted()) {
        PutOnClipboard(Q(record_.Text(field)));
    }
    listView_->setFocus();
}

void BrowsePasswords::CopyPassword() {
    if (ReadHighlighted()) {
        if (std::optional<SecretString> password = DecipherRecord()) {
            QString text = QString::fromStdString(password->str());
            app_.clipboard().SetText(text);
            WipeText(text);
        }
    }
    listView_->setFocus();
}

void BrowsePasswords::PutOnClipboard(const QString& text) {
    app_.clipboard().SetText(ClipRight(text).trimmed());
}

// ClearAndPrime resets record_ to a new record before the form opens; the copy path keeps the
// highlighted record instead.
void BrowsePasswords::Insert() {
    if (copyFlag_) {
        copyFlag_ = false;
        InsertCopy();
        return;
    }
    app_.dictionary().Access(DataFileId::Passwords).ClearAndPrime(record_);
    UpdatePasswords(this, formServices_, session_->user, record_, kInsertRecord,
                    [this](int) { UpdateDone(); });
}

void BrowsePasswords::RunWizard() {
    AddPassword(this,
                {formServices_, launcher_, [this] { return app_.engine().LastForeignWindow(); }},
                session_->user, [this](int) { UpdateDone(); });
}

void BrowsePasswords::InsertCopy() {
    if (!ReadHighlighted()) {
        return;
    }
    // The form takes a new record's password in clear: the copy gets the original's
    // password, not its enciphered bytes taken as a password.
    std::optional<SecretString> password = DecipherRecord();
    if (!password) {
        return;
    }
    // The copy's ID is set to 0 and its service renamed through CopiedServiceName, with the
    // clock's hundredths as the value appended to a name that is already a copy.
    record_.SetNumber("P_:ID", 0);
    record_.SetText("P_:Service",
                    CopiedServiceName(record_.Text("P_:Service"), app_.clock().Hundredths()));
    // Both password fields get the clear password, so the form's confirmation matches from the
    // start.
    record_.SetText("P_:Password", password->str());
    record_.SetText("P_:ConfirmPassword", password->str());
    UpdatePasswords(this, formServices_, session_->user, record_, kInsertRecord,
                    [this](int) { UpdateDone(); });
}

void BrowsePasswords::Update(int request) {
    if (!ReadHighlighted()) {
        return;
    }
    UpdatePasswords(this, formServices_, session_->user, record_, request,
                    [this](int) { UpdateDone(); });
}

void BrowsePasswords::UpdateDone() {
    // A cancelled insert leaves the password in clear in the buffer.
    app_.dictionary().Access(DataFileId::Passwords).ClearAndPrime(record_);
    // The user may have been removed while the form was open; then the window closes instead of
    // refreshing.
    if (!UserStillThere()) {
        return;
    }
    list_->ResetFromView(true);
    UpdateControlStates();
    listView_->setFocus();
}

void BrowsePasswords::FilterClipboard() {
    // The filtered text replaces the clipboard, and the display copy is updated before the box is
    // refreshed.
    const QString filtered = FilterBrowseClipboard(app_.clipboard().Text());
    app_.clipboard().SetText(filtered);
    app_.clipboardDisplayText = LeftToStoredSize(filtered, kClipboardBoxWidth);
    RefreshClipboardBox();
}

void BrowsePasswords::ShowAll() {
    if (!ReadHighlighted()) {
        return;
    }
    // Display All is given the date picture @d17, the same as the list's date columns.
    DisplayAll(
        this, record_,
        {app_.CipherKey(), app_.CipherInUse(), options_.cipherLibrary, QStringLiteral("@d17")});
}

// The tab and the layout are stored only when the data files opened, so a window that failed in
// Initialize leaves the saved settings alone. record_ is cleared last, so no clear password stays
// in it.
int BrowsePasswords::Shutdown() {
    tabColors_.Kill();
    hotKey_.Kill();
    const int level = WindowManager::Shutdown();
    if (dataOpen_) {
        GlobalIniManager().Put(QLatin1String(kTabSection), QLatin1String(kTabEntry),
                               QString::number(tab_));
        if (list_ != nullptr) {
            list_->SaveLayout();
        }
    }
    // Whatever failed above, the user must not stay watched without a browse of his.
    if (session_) {
        NoteClosed(session_->Name());
    }
    app_.RemoveOpenBrowse(this);
    app_.dictionary().Access(DataFileId::Passwords).ClearAndPrime(record_);
    return level;
}

// Answers the window when it starts, and nullptr otherwise.
BrowsePasswords* OpenBrowsePasswords(Application& app, BrowseOptions options) {
    auto* window = new BrowsePasswords(app, std::move(options));
    return window->Start() ? window : nullptr;
}

void BrowsePasswords::ShowStoredRecords() {
    if (session_) {
        list_->Refresh();
        UpdateControlStates();
    }
}

// Refreshes every open browse of the named user. Names are compared after trimming and without
// regard to case, so " ann" matches "Ann"; a window with no session ignores the call.
void ShowStoredRecordsOf(Application& app, const std::string& user) {
    const QString name = Q(user).trimmed();
    for (WindowManager* window : app.OpenBrowses()) {
        auto* browse = qobject_cast<BrowsePasswords*>(window);
        if (browse != nullptr &&
            Q(browse->UserName()).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            browse->ShowStoredRecords();
        }
    }
}

}  // namespace ql
