/*
 * Implements the form that adds, changes, copies or deletes one password record. Initialize opens
 * the data files, deletes at once when asked to, primes a new record, loads the default send
 * scripts, sets up a cipher over two fixed-size password arrays and deciphers them for a change.
 * It then builds a six-tab window and loads record_ into the controls with FromBuffer. record_ is
 * the buffer shared by the controls and the helper windows: ToBuffer runs before each helper and
 * before OK, and helpers that edit the record are followed by FromBuffer. TakeOk validates in a
 * fixed order, and StoreRecord writes the record and its file inside one transaction. Shutdown
 * wipes the password entries and closes only the files the form opened itself.
 */
#include "passwords/form/update_passwords.h"

#include <sodium.h>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "core/dictionary/dictionary.h"
#include "core/helpers/blob_file_copy.h"
#include "core/helpers/form_controls.h"
#include "core/helpers/select_date.h"
#include "core/settings/settings_store.h"
#include "passwords/form/date_entry.h"
#include "passwords/form/field_checks.h"
#include "passwords/form/field_drag_drop.h"
#include "passwords/form/form_texts.h"
#include "passwords/form/generate_password.h"
#include "passwords/form/last_name_used.h"
#include "passwords/form/start_program.h"
#include "passwords/form/update_password_adv_set.h"
#include "passwords/form/web_address.h"
#include "passwords/send/send_queues.h"
#include "platform/desktop/window_search.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/message_service.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/wipe_text.h"
#include "platform/storage/view.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/drop_list.h"
#include "platform/ui/stored_size.h"
#include "platform/ui/window_color.h"
#include "platform/ui/window_resizer.h"
#include "platform/ui/wipe_entry.h"

namespace ql {
namespace {

// The first default send script, and the script given to any record whose Paste field is blank or
// only spaces when the form opens.
constexpr const char* kFirstScript = "[Name][Tab][Password][Enter]";
// The clipboard box is limited to this stored width, and RefreshClipboardBox cuts the clipboard
// text to the same width before showing it.
constexpr int kClipboardBoxWidth = 90;
// Length of the all-space text written to the clipboard before each copy.
constexpr int kCopyBlankWidth = 512;
// The wait given to a new record that is not a copy, set in PrimeInsert.
constexpr int kPrimedSecondsToWait = 2;
// The key code handed to the form's hot-key helper.
constexpr int kHotKey = 116;
// The single filter offered by each file dialog of the form.
constexpr const char* kFileFilter = "All Files|*.*";
// Tab colours: the selected tab stands out in pale yellow with bold dark blue text.
constexpr int32_t kSelectedTabColor = 0x00C0FFFF;
constexpr int32_t kSelectedTextColor = 0x00800000;
constexpr int32_t kUnselectedTextColor = 0x00000000;

// Short converters between the record's std::string fields and Qt's QString, used wherever record
// text meets a control.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string S(const QString& text) {
    return text.toStdString();
}

// Reads an entry that is either a QLineEdit or a QPlainTextEdit. Any widget that is not a
// QLineEdit is cast to QPlainTextEdit, so only those two kinds may be passed.
QString TextOf(const QWidget* entry) {
    if (const auto* line = qobject_cast<const QLineEdit*>(entry)) {
        return line->text();
    }
    return static_cast<const QPlainTextEdit*>(entry)->toPlainText();
}

// Writes an entry of either kind, with the same rule as TextOf: anything that is not a QLineEdit
// must be a QPlainTextEdit.
void SetTextOf(QWidget* entry, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(entry)) {
        line->setText(text);
    } else {
        static_cast<QPlainTextEdit*>(entry)->setPlainText(text);
    }
}

// Drops trailing spaces only; leading spaces, inner spaces and other whitespace stay. For example,
// "abc  " becomes "abc" and " a b " becomes " a b".
QString Clipped(QString text) {
    while (!text.isEmpty() && text.back() == QLatin1Char(' ')) {
        text.chop(1);
    }
    return text;
}

// The same without a copy of the text, for the passwords.
QStringView ClippedView(QStringView text) {
    // Chopping a view only narrows it, so no characters are copied or moved.
    while (!text.isEmpty() && text.back() == QLatin1Char(' ')) {
        text.chop(1);
    }
    return text;
}

// The date entry shows dates in the user's chosen date format.
std::string DatePicture(const Settings& settings) {
    // The setting is used only when its kind letter is 'd' and it is a valid picture. Any other
    // setting falls back to the fixed picture "@d2", so the expiry entry always has a date
    // picture.
    const std::string& picture = settings.dateFormat;
    if (PictureKindLetter(picture) == 'd' && IsValidPicture(picture)) {
        return picture;
    }
    return "@d2";
}

// autoDefault is off so that a button does not become the default just by taking focus.
// BuildWindow makes OK the only default button.
QPushButton* SmallButton(QWidget* parent, const QString& text, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// The scripts the ScriptPaste file is seeded with when it has no rows. The list is built on first
// call and shared for the rest of the process, with kFirstScript first.
const std::vector<std::string>& DefaultSendScripts() {
    static const std::vector<std::string> scripts = {
        kFirstScript,
        "[Name][Tab]",
        "[Password][Enter]",
        "[URL][Tab]",
        "[Service][Enter][Password][Enter]",
        "[Name][Enter][Password][Enter]",
        "[Notes][Tab]",
        "[Password][Tab]",
    };
    return scripts;
}

// before_ is built from the record as it arrives, before any control writes to it, and is passed
// with the edited record to UpdateRecord on a change. When the services give no cipher library,
// the system one is used.
UpdatePasswordsWindow::UpdatePasswordsWindow(PasswordFormServices& services, Record& user,
                                             Record& record, QWidget* parent)
    : WindowManager(QStringLiteral("UpdatePasswords"), parent),
      services_(services),
      user_(user),
      record_(record),
      before_(record),
      cipher_(services.cipherLibrary != nullptr ? *services.cipherLibrary : SystemCipherLibrary()) {
}

// sodium_memzero wipes the two deciphered password arrays in a way the compiler will not optimise
// away. The plain passwords therefore do not stay in memory after the form is gone.
UpdatePasswordsWindow::~UpdatePasswordsWindow() {
    sodium_memzero(password_.data(), password_.size());
    sodium_memzero(confirmPassword_.data(), confirmPassword_.size());
}

// Returns the send-script combo's items in order. It reads paste_, so it works only after
// BuildSendPage has created the combo.
QStringList UpdatePasswordsWindow::ScriptList() const {
    QStringList list;
    for (int i = 0; i < paste_->count(); ++i) {
        list << paste_->itemText(i);
    }
    return list;
}

// Returns 0 to show the form. A nonzero result ends it: the base class's own level, 3 when a file
// or the cipher cannot be set up, or 4 from the delete path.
int UpdatePasswordsWindow::Initialize() {
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    // The request given to UpdatePasswords is taken once into request_, and the manager's request
    // slot is cleared. The response starts at 0 until a delete or a store sets it.
    request_ = Request();
    // Whether the record was watched when the form opened. A delete or store compares against this
    // to decide whether the user's send queues must be told.
    monitorAtOpen_ = record_.Number("P_:Monitor") != 0;
    SetRequest(0);
    SetResponse(0);

    Dictionary& dictionary = services_.dictionary;
    // The files this form opens are closed again when it closes; those its caller holds
    // open stay open.
    for (DataFileId id : {DataFileId::Passwords, DataFileId::Users, DataFileId::ScriptPaste}) {
        // Each file's open state is checked before OpenWithRelated below, which may open it. Only
        // files found closed here are recorded for Shutdown to close.
        if (!dictionary.Access(id).IsOpen()) {
            openedFiles_.push_back(&dictionary.Access(id));
        }
    }
    // Passwords and ScriptPaste are opened together with their related files. Any result other
    // than Benign ends the form with level 3 before anything is built.
    if (dictionary.Relate(DataFileId::Passwords).OpenWithRelated() != CompletionLevel::Benign ||
        dictionary.Relate(DataFileId::ScriptPaste).OpenWithRelated() != CompletionLevel::Benign) {
        return 3;
    }

    // A delete never builds the window: it asks, deletes and returns level 4.
    if (request_ == kDeleteRecord) {
        return DeleteAtOnce();
    }
    // A copy arrives as the record it copies, still on that record's row; it keeps every
    // field, so nothing is primed.
    copying_ = request_ == kInsertRecord && record_.RowId() != 0;
    if (request_ == kInsertRecord && !copying_) {
        PrimeInsert();
    }
    // Seeded before the list is read, so the first opening offers the defaults too.
    SeedDefaultScripts();
    // scripts_ must be filled before BuildWindow, because BuildSendPage copies it into the combo.
    FillDefaultScripts();

    // The form's own cipher object: the password fields are shown deciphered.
    if (cipher_.Init(services_.cipherKey, 1, kCipherDefaultMode) != 0) {
        return 3;
    }
    // Both arrays are registered with the cipher, so Decrypt and later enciphering work on
    // password_ and confirmPassword_ in place, at their fixed size kCipherFieldSize.
    cipher_.AddField(std::span<char, kCipherFieldSize>(password_), false);
    cipher_.AddField(std::span<char, kCipherFieldSize>(confirmPassword_), false);
    // The method comes from the services rather than being fixed, so the form deciphers with the
    // method they report.
    method_ = CipherInUse(services_);
    cipher_.SetMethod(method_);
    // Only a change deciphers the stored passwords. A failed decipher ends the form with level 3
    // before any window exists.
    if (request_ == kChangeRecord && !DecipherForChange()) {
        return 3;
    }

    // BuildWindow creates every control that the helpers set up below attach to, so it must run
    // before them.
    BuildWindow();
    new FieldDragDrop(*this);
    // Service and Name are registered as required fields. Validate in TakeOk reports a missing one
    // with this message.
    required_.Init(*this, tr("Missing Information"), tr("@PROMPT must be entered."), false);
    required_.SetField(service_, tr("Service"), tr("Service"), tr("Service"),
                       QStringLiteral("P_:Service"), true);
    required_.SetField(name_, tr("Name"), tr("Name"), tr("Name"), QStringLiteral("P_:Name"), true);
    hotKey_.Init(*this, kHotKey);
    tabColors_.Init(*this, kSelectedTabColor, kSelectedTextColor, true, false, false,
                    kUnselectedTextColor, kNoColor);
    tabColors_.Refresh();
    // helpersReady_ records that required_, hotKey_ and tabColors_ are set up. HandleWindowEvent
    // and Shutdown check it, because an early return above leaves these helpers uninitialised.
    helpersReady_ = true;
    // The top windows are listed now, so PrefillWebAddress can search their titles and the Window
    // Title combo has choices from the start.
    RefreshWindowList();

    ShowLastChanged();
    // Clipping first means a script made only of spaces counts as blank and is replaced as well.
    if (Clipped(Q(record_.Text("P_:Paste"))).isEmpty()) {
        record_.SetText("P_:Paste", kFirstScript);
    }
    // U_:ShowPasswords shows both password entries as plain text; otherwise they stay masked as
    // BuildGeneralPage left them.
    if (user_.Number("U_:ShowPasswords") != 0) {
        password_entry_->setEchoMode(QLineEdit::Normal);
        confirm_entry_->setEchoMode(QLineEdit::Normal);
    }
    // A new record that is not a copy and has no name yet gets the user's last used name and a web
    // address taken from an open window or the clipboard.
    if (request_ == kInsertRecord && !copying_ && Clipped(Q(record_.Text("P_:Name"))).isEmpty()) {
        record_.SetText("P_:Name", user_.Clipped("U_:LastNameUsed"));
        PrefillWebAddress();
    }
    WindowResizer resizer;
    resizer.Init(*this, QSize(351, 138));

    // The record goes into the controls only now, after every change made to record_ above. The
    // controls therefore show the primed, deciphered and prefilled values.
    FromBuffer();
    RefreshClipboardBox();
    UpdateControlStates();
    setWindowTitle(request_ == kInsertRecord ? tr("Add Password Information")
                                             : tr("Change Password Information"));
    service_->setFocus();
    return 0;
}

// The response starts as cancelled, so a No answer or a failed delete leaves it that way; only a
// successful delete sets it to completed. Every path returns 4, which ends Initialize before any
// window is built.
int UpdatePasswordsWindow::DeleteAtOnce() {
    SetResponse(kRequestCancelled);
    const MessageButton answer =
        Messages().Show(tr("Confirm Delete"), tr("Are you sure you want to delete this record?"),
                        MessageIcon::Question, MessageButtons::YesNo, MessageButton::No);
    if (answer != MessageButton::Yes) {
        return 4;
    }
    if (services_.dictionary.Relate(DataFileId::Passwords).DeleteRecord(record_) !=
        CompletionLevel::Benign) {
        return 4;
    }
    SetResponse(kRequestCompleted);
    // A watched record that goes must not be typed anywhere again: the user's watched
    // entries are rebuilt at once, without it.
    if (monitorAtOpen_ && services_.queues != nullptr) {
        services_.queues->NoteUserChanged(user_.Clipped("U_:Name"));
        services_.queues->MonitorProcessQueue();
    }
    return 4;
}

// Fills the fields a fresh record needs: its owner, an "Added" note with today's date and the
// current time, and the default wait. A value Format cannot render becomes empty text in the note.
void UpdatePasswordsWindow::PrimeInsert() {
    record_.SetText("P_:User", user_.Text("U_:Name"));
    const int32_t today = services_.clock.Today();
    const int32_t now = services_.clock.Hundredths();
    record_.SetText("P_:MoreNotes", "Added " + Format(today, "d4").value_or("") + "  " +
                                        Format(now, "t3").value_or(""));
    record_.SetNumber("P_:SecondsToWait", kPrimedSecondsToWait);
}

// Appends every ScriptPaste row to scripts_, reading pages of 200 through a View. First reads the
// first page and After continues past the last row read. A short page, an empty page or a failed
// read ends the loop; for example, 450 rows are read as 200, 200 and 50.
void UpdatePasswordsWindow::FillDefaultScripts() {
    FileManager& file = services_.dictionary.Access(DataFileId::ScriptPaste);
    View view(file.file());
    std::vector<Record> rows;
    constexpr size_t kPage = 200;
    bool ok = view.First(kPage, rows);
    while (ok && !rows.empty()) {
        for (const Record& row : rows) {
            scripts_.push_back(Q(row.Clipped("SP_:Paste")));
        }
        if (rows.size() < kPage) {
            break;
        }
        // The last row's position is taken before rows is cleared, because After starts from that
        // row.
        const ViewPosition last = view.PositionOf(rows.back());
        rows.clear();
        ok = view.After(last, kPage, rows);
    }
}

// Only a file that reports a count of zero is seeded. If the count cannot be read, or any row
// exists, nothing is stored. A failed store stops seeding and keeps the rows stored so far.
void UpdatePasswordsWindow::SeedDefaultScripts() {
    FileManager& file = services_.dictionary.Access(DataFileId::ScriptPaste);
    int64_t count = 0;
    if (!file.file().Count(count) || count != 0) {
        return;
    }
    Record row = file.NewRecord();
    for (const std::string& script : DefaultSendScripts()) {
        // One record is cleared and reused for each script, so no field carries over from the
        // previous script.
        row.Clear();
        row.SetText("SP_:Paste", script);
        if (file.StorePrimedRecord(row) != CompletionLevel::Benign) {
            return;
        }
    }
}

// Copies the stored texts into the two fixed arrays and lets Decrypt work on them in place. The
// results are then written back to the record, so FromBuffer shows the plain passwords. Text
// longer than an array is cut to the array's size.
bool UpdatePasswordsWindow::DecipherForChange() {
    const std::string password = record_.Text("P_:Password");
    const std::string confirm = record_.Text("P_:ConfirmPassword");
    // Filling with spaces first pads a short text instead of leaving earlier bytes after it.
    password_.fill(' ');
    confirmPassword_.fill(' ');
    std::copy_n(password.begin(), std::min(password.size(), password_.size()), password_.begin());
    std::copy_n(confirm.begin(), std::min(confirm.size(), confirmPassword_.size()),
                confirmPassword_.begin());
    if (cipher_.Decrypt(true) != 0) {
        // Showing (and later storing) what a failed decipher left would lose the password.
        Messages().Show(tr("Error"), tr("Decryption failed: ") + Q(cipher_.FailureDetails()),
                        MessageIcon::Stop, MessageButtons::Ok);
        return false;
    }
    // The whole array, trailing spaces included, goes back to the record; FromBuffer clips the
    // spaces for display.
    record_.SetText("P_:Password", std::string(password_.data(), password_.size()));
    record_.SetText("P_:ConfirmPassword",
                    std::string(confirmPassword_.data(), confirmPassword_.size()));
    return true;
}

// The first listed window whose title holds a web address wins. The clipboard is tried only if
// that left P_:URL blank. If neither source has one, P_:URL keeps what it had.
void UpdatePasswordsWindow::PrefillWebAddress() {
    for (const WindowInfo& window : windows_) {
        if (const QString url = WebAddressIn(Q(window.text)); !url.isEmpty()) {
            record_.SetText("P_:URL", S(url));
            break;
        }
    }
    if (Clipped(Q(record_.Text("P_:URL"))).isEmpty()) {
        if (const QString url = WebAddressIn(services_.clipboard.Text()); !url.isEmpty()) {
            record_.SetText("P_:URL", S(url));
        }
    }
}

// Builds the six tabs in order, then the clipboard row, the OK and Cancel buttons, and the
// last-changed line. textFields_ is filled in tab order: Service, URL, Name and Password, then
// Notes and More Notes.
void UpdatePasswordsWindow::BuildWindow() {
    auto* layout = new QVBoxLayout(this);
    sheet_ = new QTabWidget(this);
    sheet_->setObjectName(QStringLiteral("sheet"));
    sheet_->addTab(BuildGeneralPage(), tr("General"));
    sheet_->addTab(BuildNotesPage("P_:Notes", tr("&Notes:"), tr("Notes"), notes_, "Notes", "Notes"),
                   tr("Notes"));
    sheet_->addTab(BuildNotesPage("P_:MoreNotes", tr("&More Notes:"), tr("More Notes"), moreNotes_,
                                  "MoreNotes", "More Notes"),
                   tr("More Notes"));
    sheet_->addTab(BuildSendPage(), tr("Settings for Send"));
    sheet_->addTab(BuildExpiryPage(), tr("Expiry"));
    sheet_->addTab(BuildFilesPage(), tr("Files"));
    layout->addWidget(sheet_, 1);

    auto* bottom = new QHBoxLayout;
    clipboardPrompt_ = new QLabel(tr("Clipboard Contents:"), this);
    clipboardBox_ = new QLineEdit(this);
    clipboardBox_->setObjectName(QStringLiteral("clipboardBox"));
    // The box is limited to the same width that RefreshClipboardBox cuts the clipboard text to.
    LimitToStoredSize(*clipboardBox_, kClipboardBoxWidth);
    clipboardPrompt_->setBuddy(clipboardBox_);
    bottom->addWidget(clipboardPrompt_);
    bottom->addWidget(clipboardBox_, 1);
    // Without the clipboard box the buttons keep their size at the right.
    bottom->addStretch();
    ok_ = SmallButton(this, tr("&OK"), "okButton");
    ok_->setDefault(true);
    cancel_ = SmallButton(this, tr("Cancel"), "cancelButton");
    bottom->addWidget(ok_);
    bottom->addWidget(cancel_);
    layout->addLayout(bottom);
    lastChanged_ = new QLabel(this);
    lastChanged_->setObjectName(QStringLiteral("lastChangedLabel"));
    layout->addWidget(lastChanged_);
    // Cancel closes the form with the cancelled response.
    SetCloseButton(cancel_, kRequestCancelled);

    // With QL_Skip the Tab key passes over the Paste and Copy buttons.
    if (services_.settings.skipCopyPaste != 0) {
        // Click focus keeps the buttons usable with the mouse while Tab passes over them.
        for (const TextField& field : textFields_) {
            field.paste->setFocusPolicy(Qt::ClickFocus);
            field.copy->setFocusPolicy(Qt::ClickFocus);
        }
    }
    // The monitor editor form is reduced here; FormTexts also picks its prompts by the same flag.
    if (services_.monitorEditor) {
        ReduceForMonitorEditor();
    }
    // A watched record's window title is asked for as soon as its field is left; turning
    // Monitor off instead is no leaving that needs it.
    fieldChecks_ = new FieldChecks(*this, *cancel_);
    fieldChecks_->WhenLeft(
        windowTitle_, [this] { CheckWindowTitle(); }, monitor_);
    // The buttons that depend on an entry follow it as it is typed.
    connect(paste_, &QComboBox::editTextChanged, this, [this] { UpdateControlStates(); });
    connect(windowTitle_, &QComboBox::editTextChanged, this, [this] { UpdateControlStates(); });
}

// Builds four rows from a table, each with a prompt, an entry limited to its field's stored width,
// and Paste and Copy buttons. Each entry is stored in the member the row names and in textFields_.
// The confirm row comes last, without Paste or Copy, with Generate spanning both button columns.
QWidget* UpdatePasswordsWindow::BuildGeneralPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    struct Row {
        const char* field;
        QString prompt;
        QString tip;
        const char* name;
        const char* title;
        const char* entryName;
        QLineEdit** entry;
        bool masked;
    };
    const PasswordFormTexts& texts = FormTexts(services_.monitorEditor);
    const Row rows[] = {
        {"P_:Service", tr(texts.service), tr("Service"), "Service", "Service", "serviceEntry",
         &service_, false},
        {"P_:URL", tr("&URL:"), tr("Internet Address"), "Url", "URL", "urlEntry", &url_, false},
        {"P_:Name", tr(texts.name), tr("Name used on this service"), "Name", "Name", "nameEntry",
         &name_, false},
        {"P_:Password", tr("&Password:"), tr("Password used on this service"), "Password",
         "Password", "passwordEntry", &password_entry_, true},
    };
    int line = 0;
    for (const Row& row : rows) {
        auto* prompt = new QLabel(row.prompt, page);
        auto* entry = new QLineEdit(page);
        entry->setObjectName(QLatin1String(row.entryName));
        LimitToStoredSize(*entry, FieldWidth(row.field));
        entry->setToolTip(row.tip);
        if (row.masked) {
            entry->setEchoMode(QLineEdit::Password);
        }
        prompt->setBuddy(entry);
        auto* paste = SmallButton(
            page, tr("Paste %1").arg(QLatin1String(row.title)),
            QStringLiteral("paste%1Button").arg(QLatin1String(row.name)).toLatin1().constData());
        auto* copy = SmallButton(
            page, tr("Copy %1").arg(QLatin1String(row.title)),
            QStringLiteral("copy%1Button").arg(QLatin1String(row.name)).toLatin1().constData());
        grid->addWidget(prompt, line, 0);
        grid->addWidget(entry, line, 1);
        grid->addWidget(paste, line, 2);
        grid->addWidget(copy, line, 3);
        *row.entry = entry;
        textFields_.push_back({row.field, entry, paste, copy});
        ++line;
    }
    auto* prompt = new QLabel(tr(texts.confirm), page);
    confirm_entry_ = new QLineEdit(page);
    confirm_entry_->setObjectName(QStringLiteral("confirmPasswordEntry"));
    // The confirm entry is limited to the cipher field size rather than to a stored field width.
    LimitToStoredSize(*confirm_entry_, static_cast<int>(kCipherFieldSize));
    confirm_entry_->setToolTip(tr("Confirmation Password"));
    confirm_entry_->setEchoMode(QLineEdit::Password);
    prompt->setBuddy(confirm_entry_);
    generate_ = SmallButton(page, tr(texts.generate), "generateButton");
    grid->addWidget(prompt, line, 0);
    grid->addWidget(confirm_entry_, line, 1);
    grid->addWidget(generate_, line, 2, 1, 2);
    // The stretch row below the last row keeps the rows packed at the top.
    grid->setRowStretch(line + 1, 1);
    return page;
}

// Shared by both notes tabs. entry is a reference to the member to fill, name gives the object
// names and title gives the button texts. For example, name "MoreNotes" gives "moreNotesEntry" and
// "pasteMoreNotesButton".
QWidget* UpdatePasswordsWindow::BuildNotesPage(const char* field, const QString& promptText,
                                               const QString& tip, QPlainTextEdit*& entry,
                                               const char* name, const char* title) {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* prompt = new QLabel(promptText, page);
    entry = new QPlainTextEdit(page);
    QString objectName = QString::fromLatin1(name);
    // Lower-cases the first letter only, so "Notes" gives "notesEntry"; name needs at least one
    // character.
    objectName[0] = objectName[0].toLower();
    entry->setObjectName(objectName + QStringLiteral("Entry"));
    entry->setToolTip(tip);
    LimitToStoredSize(*entry, FieldWidth(field));
    prompt->setBuddy(entry);
    auto* paste = SmallButton(
        page, tr("Paste %1").arg(QLatin1String(title)),
        QStringLiteral("paste%1Button").arg(QLatin1String(name)).toLatin1().constData());
    auto* copy =
        SmallButton(page, tr("Copy %1").arg(QLatin1String(title)),
                    QStringLiteral("copy%1Button").arg(QLatin1String(name)).toLatin1().constData());
    grid->addWidget(prompt, 0, 0, 1, 2);
    grid->addWidget(entry, 1, 0, 1, 2);
    grid->addWidget(paste, 2, 0);
    grid->addWidget(copy, 2, 1);
    textFields_.push_back({field, entry, paste, copy});
    return page;
}

// paste_ and windowTitle_ are editable combos that never add typed text as an item. Their items
// come only from scripts_, from Add to Defaults, or from the window list.
QWidget* UpdatePasswordsWindow::BuildSendPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    const PasswordFormTexts& texts = FormTexts(services_.monitorEditor);
    auto* pastePrompt = new QLabel(tr(texts.paste), page);
    paste_ = new QComboBox(page);
    paste_->setObjectName(QStringLiteral("pasteCombo"));
    paste_->setEditable(true);
    paste_->setInsertPolicy(QComboBox::NoInsert);
    LimitToStoredSize(*paste_->lineEdit(), FieldWidth("P_:Paste"));
    paste_->setToolTip(tr("What to send to other application"));
    for (const QString& script : scripts_) {
        paste_->addItem(script);
    }
    pastePrompt->setBuddy(paste_);
    listKeys_ = SmallButton(page, tr("List All Keys"), "listKeysButton");
    // List All Keys can be used only when the services supply a selectKeys handler; TakeListKeys
    // relies on this.
    listKeys_->setEnabled(static_cast<bool>(services_.selectKeys));
    addDefaults_ = SmallButton(page, tr("Add to Defaults"), "addDefaultsButton");
    grid->addWidget(pastePrompt, 0, 0);
    grid->addWidget(paste_, 0, 1, 1, 2);
    grid->addWidget(listKeys_, 0, 3);
    grid->addWidget(addDefaults_, 0, 4);

    auto* waitPrompt = new QLabel(tr(texts.wait), page);
    wait_ = new QSpinBox(page);
    wait_->setObjectName(QStringLiteral("waitSpin"));
    // The wait is kept in the range 0 to 255 seconds.
    wait_->setRange(0, 255);
    wait_->setToolTip(tr("Seconds before start of automatic send to"));
    waitPrompt->setBuddy(wait_);
    grid->addWidget(waitPrompt, 1, 0);
    grid->addWidget(wait_, 1, 1);
    grid->addWidget(new QLabel(tr("seconds"), page), 1, 2);
    directSend_ = new QCheckBox(tr("Direct Send"), page);
    directSend_->setObjectName(QStringLiteral("directSendCheck"));
    directSend_->setToolTip(tr("Send directly to other application"));
    grid->addWidget(directSend_, 1, 3, 1, 2);

    auto* titlePrompt = new QLabel(tr(texts.windowTitle), page);
    windowTitle_ = new QComboBox(page);
    windowTitle_->setObjectName(QStringLiteral("windowTitleCombo"));
    windowTitle_->setEditable(true);
    windowTitle_->setInsertPolicy(QComboBox::NoInsert);
    LimitToStoredSize(*windowTitle_->lineEdit(), FieldWidth("P_:WindowTitleToLocate"));
    // The title list is sized to the stored width of the window-title field.
    FitPickedTitles(*windowTitle_, FieldWidth("P_:WindowTitleToLocate"));
    windowTitle_->setToolTip(tr("Window Title to Locate for automatic send"));
    titlePrompt->setBuddy(windowTitle_);
    advanced_ = SmallButton(page, tr("Advanced"), "advancedButton");
    grid->addWidget(titlePrompt, 2, 0);
    grid->addWidget(windowTitle_, 2, 1, 1, 3);
    grid->addWidget(advanced_, 2, 4);

    monitor_ = new QCheckBox(tr("Monito&r"), page);
    monitor_->setObjectName(QStringLiteral("monitorCheck"));
    monitor_->setToolTip(tr("Monitor for automatic send to other appli"));
    grid->addWidget(monitor_, 3, 0);
    intervalPrompt_ = new QLabel(tr("Monitor interval:"), page);
    interval_ = new QSpinBox(page);
    interval_->setObjectName(QStringLiteral("intervalSpin"));
    // The repeat interval is kept between 0 and kMostRepeatSeconds.
    interval_->setRange(0, kMostRepeatSeconds);
    interval_->setToolTip(tr("Do not repeat automatic send to other app"));
    intervalPrompt_->setBuddy(interval_);
    intervalText_ = new QLabel(tr(texts.intervalNote), page);
    intervalText_->setObjectName(QStringLiteral("intervalNote"));
    tip_ = SmallButton(page, tr("Tip"), "tipButton");
    grid->addWidget(intervalPrompt_, 4, 0);
    grid->addWidget(interval_, 4, 1);
    grid->addWidget(intervalText_, 4, 2, 1, 2);
    grid->addWidget(tip_, 4, 4);
    grid->setRowStretch(5, 1);
    return page;
}

QWidget* UpdatePasswordsWindow::BuildExpiryPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* datePrompt = new QLabel(tr("Expiry Date:"), page);
    expiryDate_ = new QLineEdit(page);
    expiryDate_->setObjectName(QStringLiteral("expiryDateEntry"));
    expiryDate_->setToolTip(tr("Expiry Date"));
    // The placeholder shows how a date is to be typed under the chosen picture.
    expiryDate_->setPlaceholderText(DateEntryForm(DatePicture(services_.settings)));
    datePrompt->setBuddy(expiryDate_);
    expirySelect_ = SmallButton(page, tr("Select"), "expirySelectButton");
    grid->addWidget(datePrompt, 0, 0);
    grid->addWidget(expiryDate_, 0, 1);
    grid->addWidget(expirySelect_, 0, 2);
    auto* intervalPrompt = new QLabel(tr("Expiry Interval (Days):"), page);
    expiryInterval_ = new QSpinBox(page);
    expiryInterval_->setObjectName(QStringLiteral("expiryIntervalSpin"));
    // The expiry interval is kept between 0 and 99999 days.
    expiryInterval_->setRange(0, 99999);
    expiryInterval_->setToolTip(tr("Expire every n days"));
    intervalPrompt->setBuddy(expiryInterval_);
    grid->addWidget(intervalPrompt, 1, 0);
    grid->addWidget(expiryInterval_, 1, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(3, 1);
    return page;
}

QWidget* UpdatePasswordsWindow::BuildFilesPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(tr("When you press \"Send\" on \"Browse Passwords\", you can "
                                  "optionally start a program or document."),
                               page),
                    0, 0, 1, 4);
    auto* programPrompt = new QLabel(tr("Program/document:"), page);
    filename_ = new QLineEdit(page);
    filename_->setObjectName(QStringLiteral("filenameEntry"));
    LimitToStoredSize(*filename_, FieldWidth("P_:FileName"));
    filename_->setToolTip(tr("Program or document to start when \"Send\" pressed"));
    programPrompt->setBuddy(filename_);
    programSelect_ = SmallButton(page, tr("Select"), "programSelectButton");
    test_ = SmallButton(page, tr("Test"), "testButton");
    grid->addWidget(programPrompt, 1, 0);
    grid->addWidget(filename_, 1, 1);
    grid->addWidget(programSelect_, 1, 2);
    grid->addWidget(test_, 1, 3);
    // Stored files are kept whole whatever their size.
    grid->addWidget(new QLabel(tr("You can encrypt a file to be stored with this entry."), page), 2,
                    0, 1, 4);
    auto* filePrompt = new QLabel(tr("File:"), page);
    encryptedFilename_ = new QLineEdit(page);
    encryptedFilename_->setObjectName(QStringLiteral("encryptedFilenameEntry"));
    LimitToStoredSize(*encryptedFilename_, FieldWidth("P_:EncryptedFileName"));
    encryptedFilename_->setToolTip(tr("Program or document to encrypt/store"));
    filePrompt->setBuddy(encryptedFilename_);
    encrypt_ = SmallButton(page, tr("Encrypt"), "encryptButton");
    saveToDisk_ = SmallButton(page, tr("Save to Disk"), "saveToDiskButton");
    grid->addWidget(filePrompt, 3, 0);
    grid->addWidget(encryptedFilename_, 3, 1);
    grid->addWidget(encrypt_, 3, 2);
    grid->addWidget(saveToDisk_, 3, 3);
    grid->setRowStretch(4, 1);
    return page;
}

// Writes every control into record_. It runs before each helper window and before validation, so
// they see the values on screen.
void UpdatePasswordsWindow::ToBuffer() {
    for (const TextField& field : textFields_) {
        record_.SetText(field.field, S(TextOf(field.entry)));
    }
    record_.SetText("P_:ConfirmPassword", S(confirm_entry_->text()));
    record_.SetText("P_:Paste", S(paste_->currentText()));
    record_.SetNumber("P_:SecondsToWait", wait_->value());
    record_.SetNumber("P_:DirectSend", directSend_->isChecked() ? 1 : 0);
    record_.SetText("P_:WindowTitleToLocate", S(windowTitle_->currentText()));
    record_.SetNumber("P_:Monitor", monitor_->isChecked() ? 1 : 0);
    record_.SetNumber("P_:DoNotRepeatSeconds", interval_->value());
    const std::string date = S(expiryDate_->text());
    // The expiry text is read back to a number through the same picture FromBuffer formats with.
    record_.SetNumber("P_:ExpiryDate",
                      std::stoll(Deformat(date, DatePicture(services_.settings)).value_or("0")));
    record_.SetNumber("P_:ExpiryInterval", expiryInterval_->value());
    record_.SetText("P_:FileName", S(filename_->text()));
    record_.SetText("P_:EncryptedFileName", S(encryptedFilename_->text()));
}

// The reverse of ToBuffer. Memo fields (the notes) take their text whole, so trailing spaces
// inside a note stay; single-line fields are clipped.
void UpdatePasswordsWindow::FromBuffer() {
    for (const TextField& field : textFields_) {
        const bool memo = qobject_cast<QPlainTextEdit*>(field.entry) != nullptr;
        SetTextOf(field.entry,
                  memo ? Q(record_.Text(field.field)) : Q(record_.Clipped(field.field)));
    }
    confirm_entry_->setText(Q(record_.Clipped("P_:ConfirmPassword")));
    paste_->setEditText(Q(record_.Clipped("P_:Paste")));
    wait_->setValue(static_cast<int>(record_.Number("P_:SecondsToWait")));
    directSend_->setChecked(record_.Number("P_:DirectSend") != 0);
    windowTitle_->setEditText(Q(record_.Clipped("P_:WindowTitleToLocate")));
    monitor_->setChecked(record_.Number("P_:Monitor") != 0);
    interval_->setValue(static_cast<int>(record_.Number("P_:DoNotRepeatSeconds")));
    // A date Format cannot render leaves the entry empty.
    expiryDate_->setText(Q(Format(static_cast<double>(record_.Number("P_:ExpiryDate")),
                                  DatePicture(services_.settings))
                               .value_or("")));
    expiryInterval_->setValue(static_cast<int>(record_.Number("P_:ExpiryInterval")));
    filename_->setText(Q(record_.Clipped("P_:FileName")));
    encryptedFilename_->setText(Q(record_.Clipped("P_:EncryptedFileName")));
}

void UpdatePasswordsWindow::UpdateControlStates() {
    // The clipboard row is hidden when the setting asks for it, and always in the monitor editor.
    const bool hide = services_.settings.hideClipboard != 0 || services_.monitorEditor;
    clipboardPrompt_->setVisible(!hide);
    clipboardBox_->setVisible(!hide);
    // The interval controls and the Tip button are only enabled while Monitor is checked.
    const bool watched = monitor_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(interval_), static_cast<QWidget*>(intervalPrompt_),
                       static_cast<QWidget*>(intervalText_), static_cast<QWidget*>(tip_)}) {
        w->setEnabled(watched);
    }
    // Advanced needs a window title and Add to Defaults needs a script. Text made only of
    // whitespace counts as none.
    advanced_->setEnabled(!windowTitle_->currentText().trimmed().isEmpty());
    addDefaults_->setEnabled(!paste_->currentText().trimmed().isEmpty());
}

// The box is not refreshed while it has focus, so the clipboard does not overwrite what the user
// is typing. The null check covers calls made before BuildWindow created the box.
void UpdatePasswordsWindow::RefreshClipboardBox() {
    if (clipboardBox_ == nullptr || clipboardBox_->hasFocus()) {
        return;
    }
    clipboardBox_->setText(LeftToStoredSize(services_.clipboard.Text(), kClipboardBoxWidth));
}

// windows_ keeps the listed windows for PrefillWebAddress, and their titles replace the combo's
// drop list.
void UpdatePasswordsWindow::RefreshWindowList() {
    windows_ = ListTopWindows(services_.desktop);
    QStringList titles;
    for (const WindowInfo& window : windows_) {
        titles << Q(window.text);
    }
    RefillDropList(*windowTitle_, titles);
}

// A record that has never been changed (date 0) shows no line at all.
void UpdatePasswordsWindow::ShowLastChanged() {
    const int64_t date = record_.Number("P_:LastChangeDate");
    if (date == 0) {
        lastChanged_->clear();
        return;
    }
    lastChanged_->setText(
        tr("Last changed ") + Q(Format(static_cast<double>(date), "d4").value_or("")) +
        QLatin1Char(' ') +
        Q(Format(static_cast<double>(record_.Number("P_:LastChangeTime")), "t3").value_or("")));
}

// Every event except timer ticks refreshes the clipboard box, so the box follows the clipboard
// while the user works. On activation, once the helpers exist, the window list and control states
// are refreshed as well. A move to a negative x or y pulls that coordinate back to 1, e.g. (-20,
// 40) becomes (1, 40); a maximised window is left where it is.
bool UpdatePasswordsWindow::HandleWindowEvent(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Timer) {
        RefreshClipboardBox();
    }
    if (type == QEvent::WindowActivate && helpersReady_) {
        RefreshWindowList();
        UpdateControlStates();
    } else if (type == QEvent::Move && !isMaximized() && (x() < 0 || y() < 0)) {
        move(std::max(1, x()), std::max(1, y()));
    }
    return WindowManager::HandleWindowEvent(event);
}

// Events on any control except the clipboard box refresh the box as well. The hot-key helper goes
// first; an event it takes is consumed and goes no further.
bool UpdatePasswordsWindow::HandleFieldEvent(QWidget* control, QEvent* event) {
    if (control != clipboardBox_) {
        RefreshClipboardBox();
    }
    if (hotKey_.TakeEvent(control, event)) {
        return true;
    }
    // Focusing the Window Title combo re-lists the open windows, so the drop list is current when
    // it is opened.
    if (event->type() == QEvent::FocusIn && control == windowTitle_) {
        RefreshWindowList();
    }
    return WindowManager::HandleFieldEvent(control, event);
}

// Dispatches on the accepted control. The text-field loop does not return, so after a Paste or
// Copy button the chain below still runs and hands that button to the base class's handler. The
// clipboard box is refreshed after any other control. Control states are updated only while the
// form is not hidden.
void UpdatePasswordsWindow::HandleAcceptedControl(QWidget* control) {
    for (const TextField& field : textFields_) {
        if (control == field.paste) {
            PasteInto(field);
        } else if (control == field.copy) {
            CopyFrom(field);
        }
    }
    if (control == clipboardBox_) {
        // The box is also accepted when the focus merely passes through it (a page change
        // moves the focus on): only what the user typed goes to the clipboard, never the
        // box's 90-character view of a longer text.
        if (clipboardBox_->isModified()) {
            clipboardBox_->setModified(false);
            services_.clipboard.SetText(clipboardBox_->text());
        }
    } else if (control == generate_) {
        TakeGenerate();
    } else if (control == listKeys_) {
        TakeListKeys();
    } else if (control == addDefaults_) {
        TakeAddToDefaults();
    } else if (control == wait_) {
        // The wait and window-title checks are handed to fieldChecks_ rather than run here
        // directly.
        fieldChecks_->Accepted([this] { CheckWaitSpin(); });
    } else if (control == windowTitle_) {
        fieldChecks_->Accepted([this] { CheckWindowTitle(); });
    } else if (control == advanced_) {
        TakeAdvanced();
    } else if (control == tip_) {
        Messages().Show(tr("Tip"),
                        tr("This is the number of seconds to wait before looking for the same "
                           "window again.  Enter 0 to stop looking after a window has been "
                           "found."),
                        MessageIcon::Information, MessageButtons::Ok);
    } else if (control == expirySelect_) {
        TakeExpirySelect();
    } else if (control == programSelect_) {
        TakeProgramSelect();
    } else if (control == test_) {
        TakeTest();
    } else if (control == encrypt_) {
        TakeEncrypt();
    } else if (control == saveToDisk_) {
        TakeSaveToDisk();
    } else if (control == ok_) {
        TakeOk();
    } else if (control == sheet_) {
        // Accepting the sheet means the tab changed, so the tab colours are redrawn for the new
        // selection.
        tabColors_.Refresh();
    } else {
        WindowManager::HandleAcceptedControl(control);
    }
    if (control != clipboardBox_) {
        RefreshClipboardBox();
    }
    if (!isHidden()) {
        UpdateControlStates();
    }
}

// The clipboard text goes to the entry through the overload of ReplaceIfFits that matches the
// entry's kind.
void UpdatePasswordsWindow::PasteInto(const TextField& field) {
    const QString text = services_.clipboard.Text();
    if (auto* line = qobject_cast<QLineEdit*>(field.entry)) {
        ReplaceIfFits(*line, text);
    } else {
        ReplaceIfFits(*static_cast<QPlainTextEdit*>(field.entry), text);
    }
}

void UpdatePasswordsWindow::CopyFrom(const TextField& field) {
    // The blank text first replaces whatever the clipboard held at full length.
    services_.clipboard.SetText(QString(kCopyBlankWidth, QLatin1Char(' ')));
    // Trailing spaces are dropped from what is copied.
    services_.clipboard.SetText(Clipped(TextOf(field.entry)));
}

// The record is updated first because the generator works on record_. When the generator finishes,
// whatever it wrote is shown again with FromBuffer, whatever its response. The generator's last
// flag is true except in the monitor editor.
void UpdatePasswordsWindow::TakeGenerate() {
    ToBuffer();
    GeneratorServices generator{services_.words, services_.dictionary.Access(DataFileId::Users),
                                services_.settingsStore, services_.clipboard,
                                !services_.monitorEditor};
    GeneratePassword(this, generator, user_, record_, [this](int) {
        FromBuffer();
        UpdateControlStates();
    });
}

// selectKeys is called without a null check; its button is enabled only when the handler is set.
void UpdatePasswordsWindow::TakeListKeys() {
    ToBuffer();
    services_.selectKeys(this);
}

// Adds the current script to ScriptPaste unless a row with the same text is found through the
// SP_:KEYPASTE key, and asks the user first. Clipping means "[Tab] " and "[Tab]" count as the same
// script. On success the script joins the combo and becomes its text; a failed store only returns
// the focus to the combo.
void UpdatePasswordsWindow::TakeAddToDefaults() {
    const QString script = Clipped(paste_->currentText());
    if (script.isEmpty()) {
        return;
    }
    FileManager& file = services_.dictionary.Access(DataFileId::ScriptPaste);
    Record row = file.NewRecord();
    row.SetText("SP_:Paste", S(script));
    if (file.FetchSilently("SP_:KEYPASTE", row) == CompletionLevel::Benign) {
        Messages().Show(tr("Add to Defaults"), tr("This text is already in the list of defaults."),
                        MessageIcon::Information, MessageButtons::Ok);
        return;
    }
    if (Messages().Show(tr("Add to Defaults"),
                        tr("Add current \"Send Text\" contents to list of defaults?"),
                        MessageIcon::Question, MessageButtons::YesNo,
                        MessageButton::Yes) != MessageButton::Yes) {
        return;
    }
    // The row is cleared and set again so the store starts from the script text alone, whatever
    // the lookup left in the row.
    row.Clear();
    row.SetText("SP_:Paste", S(script));
    if (file.StorePrimedRecordSilently(row) == CompletionLevel::Benign) {
        paste_->addItem(script);
        paste_->setEditText(script);
    } else {
        paste_->setFocus();
    }
}

// Writes the spin value to the record and has the Passwords file check that one field. On a
// refusal the spin is selected and false is returned.
bool UpdatePasswordsWindow::CheckWaitSpin() {
    record_.SetNumber("P_:SecondsToWait", wait_->value());
    FileManager& passwords = services_.dictionary.Access(DataFileId::Passwords);
    if (passwords.CheckFieldValue(record_, record_.IndexOf("P_:SecondsToWait")) !=
        CompletionLevel::Benign) {
        SelectControl(wait_);
        return false;
    }
    return true;
}

bool UpdatePasswordsWindow::CheckWindowTitle() {
    // A watched record must name a window to look for; whitespace alone counts as no title.
    if (monitor_->isChecked() && windowTitle_->currentText().trimmed().isEmpty()) {
        Messages().Show(tr("Information Required"),
                        tr("If you check the Monitor checkbox, you must enter a Window Title."),
                        MessageIcon::Information, MessageButtons::Ok);
        SelectControl(windowTitle_);
        return false;
    }
    return true;
}

// The advanced window edits record_ directly, so the form writes its controls first and reloads
// them all when that window is done, whatever its response.
void UpdatePasswordsWindow::TakeAdvanced() {
    ToBuffer();
    UpdatePasswordAdvSet(this, record_, [this](int) { FromBuffer(); });
}

// The picker starts at the stored expiry, read after ToBuffer so it matches the entry. Only the
// entry text is set from the chosen date; the record gets it at the next ToBuffer.
void UpdatePasswordsWindow::TakeExpirySelect() {
    ToBuffer();
    SelectDate(
        this, tr("Select Expiry Date"), static_cast<int32_t>(record_.Number("P_:ExpiryDate")),
        services_.clock, [this](int32_t date) {
            expiryDate_->setText(Q(Format(date, DatePicture(services_.settings)).value_or("")));
        });
}

void UpdatePasswordsWindow::TakeProgramSelect() {
    if (auto chosen = Messages().OpenFile(tr("Choose a File"), QLatin1String(kFileFilter),
                                          filename_->text())) {
        // The entry takes the chosen name through TakeChosenName.
        TakeChosenName(*filename_, *chosen);
    }
}

// Starts the program named in the entry as it is now typed, without storing it. Nothing happens
// when the entry is blank.
void UpdatePasswordsWindow::TakeTest() {
    if (!filename_->text().trimmed().isEmpty()) {
        StartRecordProgram(filename_->text());
    }
}

// Reads the whole chosen file into newFile_, which StoreRecord later writes as the record's file.
// The name goes to the entry first, and nothing is read if TakeChosenName refuses it. errno is
// read straight after a failed read, before another call can change it. Running out of memory
// while reading is reported as a file too large to keep.
void UpdatePasswordsWindow::TakeEncrypt() {
    auto chosen = Messages().OpenFile(tr("Choose a File"), QLatin1String(kFileFilter),
                                      encryptedFilename_->text());
    if (!chosen || !TakeChosenName(*encryptedFilename_, *chosen)) {
        return;
    }
    std::vector<uint8_t> bytes;
    std::optional<size_t> read;
    QString problem;
    try {
        read = FileToBlob(chosen->toStdString(), bytes);
        if (!read) {
            problem = QString::fromLocal8Bit(std::strerror(errno));
        }
    } catch (const std::bad_alloc&) {
        problem = tr("The file is too large to be kept in memory.");
    }
    if (!read) {
        Messages().Show(tr("Error"), tr("Unable to read file.  ") + problem, MessageIcon::Stop,
                        MessageButtons::Ok);
        return;
    }
    // Only a complete read replaces a file read in earlier.
    newFile_ = std::move(bytes);
    Messages().Show(tr("Complete"), chosen->trimmed() + tr(" read successfully."),
                    MessageIcon::Information, MessageButtons::Ok);
}

// Saves the file that would be stored with the record: the one read in by Encrypt if there is one,
// otherwise the file stored on the record's row. A record with no row, or whose stored file is
// empty or cannot be sized, has nothing to save.
void UpdatePasswordsWindow::TakeSaveToDisk() {
    FileManager& passwords = services_.dictionary.Access(DataFileId::Passwords);
    int64_t stored = 0;
    // The stored size is only looked up when nothing has been read in, because a file read in
    // takes its place.
    const bool hasStored = !newFile_ && record_.RowId() != 0 &&
                           passwords.file().BlobSize(record_, "P_:EncryptedFile", stored) &&
                           stored > 0;
    if (!newFile_ && !hasStored) {
        Messages().Show(tr("Save to Disk"), tr("No file is stored with this entry."),
                        MessageIcon::Information, MessageButtons::Ok);
        return;
    }
    auto chosen = Messages().SaveFile(tr("Save to..."), QLatin1String(kFileFilter),
                                      QFileInfo(encryptedFilename_->text()).fileName());
    if (!chosen) {
        return;
    }
    bool written = false;
    QString problem;
    if (newFile_) {
        written = BlobToFile(chosen->toStdString(), *newFile_);
        if (!written) {
            problem = QString::fromLocal8Bit(std::strerror(errno));
        }
    } else {
        written =
            passwords.file().CopyBlobToFile(record_, "P_:EncryptedFile", chosen->toStdString());
        if (!written) {
            problem = Q(passwords.LastError().message);
        }
    }
    if (written) {
        Messages().Show(tr("Complete"), chosen->trimmed() + tr(" written successfully."),
                        MessageIcon::Information, MessageButtons::Ok);
    } else {
        Messages().Show(tr("Error"), tr("Unable to write file.  ") + problem, MessageIcon::Stop,
                        MessageButtons::Ok);
    }
}

// Shows a stop message with the given title and selects the control the user must correct.
void UpdatePasswordsWindow::Fail(const QString& text, QWidget* focus, const QString& title) {
    Messages().Show(title, text, MessageIcon::Stop, MessageButtons::Ok);
    SelectControl(focus);
}

// For each of the Service, Name and URL keys that the schema marks unique, looks up a record with
// the same key values. A hit is a duplicate on an insert, and on a change only when it is another
// row. Keys that are missing or not unique are skipped. The first duplicate is reported and its
// entry selected.
bool UpdatePasswordsWindow::CheckDuplicates() {
    FileManager& passwords = services_.dictionary.Access(DataFileId::Passwords);
    struct Check {
        const char* key;
        QString label;
        const char* field;
        QWidget* focus;
    };
    const Check checks[] = {
        {"P_:KEYSERVICE", tr("Service:  "), "P_:Service", service_},
        {"P_:KEYNAME", tr("Name:  "), "P_:Name", name_},
        {"P_:KEYURL", tr("URL:  "), "P_:URL", url_},
    };
    for (const Check& check : checks) {
        // Only a unique key refuses a second record with the same values; the record
        // being changed is no duplicate of itself.
        const auto& keys = record_.schema().keys;
        const auto key = std::find_if(keys.begin(), keys.end(),
                                      [&](const KeyDef& k) { return k.name == check.key; });
        if (key == keys.end() || !key->unique) {
            continue;
        }
        // The lookup fills probe, so the edited values in record_ stay as they are.
        Record probe = record_;
        if (passwords.FetchSilently(check.key, probe) == CompletionLevel::Benign &&
            (request_ == kInsertRecord || probe.RowId() != record_.RowId())) {
            Fail(tr("This entry duplicates another already entered.") + QLatin1Char('|') +
                     check.label + Q(record_.Clipped(check.field)) + QLatin1Char('.'),
                 check.focus);
            return false;
        }
    }
    return true;
}

// The checks run in order, each stopping at its first failure: matching passwords, Service, Name,
// the expiry date, duplicates, required fields, then the wait and window-title checks. Only then
// is the record stored.
void UpdatePasswordsWindow::TakeOk() {
    ToBuffer();
    // The passwords are compared and copied where they are held: every copy of one that is
    // let go unwiped stays readable in the process's memory.
    if (ClippedView(password_entry_->text()) != ClippedView(confirm_entry_->text())) {
        Fail(tr("Passwords do not match."), ok_,
             services_.monitorEditor ? tr("Cannot Save Changes") : tr("Error"));
        return;
    }
    // The confirmation stored is the password itself. The local copy is wiped at once, and the
    // confirm entry is wiped before it is set to the password's text.
    std::string password = record_.Text("P_:Password");
    record_.SetText("P_:ConfirmPassword", password);
    WipeText(password);
    WipeEntry(*confirm_entry_);
    confirm_entry_->setText(password_entry_->text());
    // Clipped and then trimmed, so a service made only of whitespace is refused.
    if (Clipped(Q(record_.Text("P_:Service"))).trimmed().isEmpty()) {
        Fail(tr("To identify this record, a service must be entered.") + QLatin1Char('|'),
             service_);
        return;
    }
    if (Clipped(Q(record_.Text("P_:Name"))).trimmed().isEmpty()) {
        Fail(tr("To identify this record, a name must be entered.") + QLatin1Char('|'), name_);
        return;
    }
    // ToBuffer reads an expiry it cannot make out as none; the user is asked again instead.
    if (const std::string picture = DatePicture(services_.settings);
        !IsDateOfPicture(expiryDate_->text(), picture)) {
        Fail(tr("The Expiry Date is not a date:|") + expiryDate_->text().trimmed() +
                 tr("||Type it as ") + DateEntryForm(picture) + QLatin1Char('.'),
             expiryDate_);
        return;
    }
    if (!CheckDuplicates()) {
        return;
    }
    // The change date and time are set before the last checks, so they are part of the record that
    // is stored.
    record_.SetNumber("P_:LastChangeDate", services_.clock.Today());
    record_.SetNumber("P_:LastChangeTime", services_.clock.Hundredths());
    // A non-null result from Validate stops the save.
    if (required_.Validate(false) != nullptr) {
        return;
    }
    // The checks of the controls themselves, as accepting each in turn runs them.
    if (!CheckWaitSpin() || !CheckWindowTitle()) {
        return;
    }
    CompleteForm();
}

// Once the store succeeds, the user's queues are told when the record is watched now, or when
// watching changed either way. For example, a record watched at open and unwatched now is
// reported, while one never watched is not. The name is then remembered as the last one used, and
// the form closes as completed.
void UpdatePasswordsWindow::CompleteForm() {
    if (!StoreRecord()) {
        // The buffer holds the password as typed again for the next attempt.
        ToBuffer();
        return;
    }
    SetResponse(kRequestCompleted);
    const bool watched = record_.Number("P_:Monitor") != 0;
    if ((watched || watched != monitorAtOpen_) && services_.queues != nullptr) {
        services_.queues->NoteUserChanged(user_.Clipped("U_:Name"));
    }
    RememberLastNameUsed(services_.dictionary.Access(DataFileId::Users), user_,
                         record_.Clipped("P_:Name"));
    Close(kRequestCompleted);
}

// Writes inside one transaction on the Passwords file: range check, begin, encipher, the record,
// then its file. A failure after begin rolls back and returns false; only a successful commit
// returns true.
bool UpdatePasswordsWindow::StoreRecord() {
    FileManager& passwords = services_.dictionary.Access(DataFileId::Passwords);
    DataFile& file = passwords.file();
    if (passwords.CheckFieldRange(record_) != CompletionLevel::Benign) {
        return false;
    }
    if (!file.Begin()) {
        passwords.ReportErrorMessage(request_ == kInsertRecord ? kErrorRecordNotAdded
                                                               : kErrorRecordNotUpdated);
        return false;
    }
    // Enciphered inside the write transaction: the cipher the records are under cannot change
    // until the record is written. What refuses is told once the file is let go again.
    if (const std::optional<Refusal> refused = EncipherForStore()) {
        file.Rollback();
        Messages().Show(refused->title, refused->text, MessageIcon::Stop, MessageButtons::Ok);
        return false;
    }
    bool stored = false;
    // A copy keeps the original's stored file unless another one was read in.
    std::optional<std::string> copiedFile;
    if (copying_ && !newFile_) {
        std::string bytes;
        // The copy still has its original's row id, so the original's stored file is read from
        // that row.
        if (!file.GetBlob(record_, "P_:EncryptedFile", bytes)) {
            file.Rollback();
            passwords.ReportErrorMessage(kErrorRecordNotAdded);
            return false;
        }
        copiedFile = std::move(bytes);
    }
    // Kept so that a failed copy can go back to its original's row.
    const int64_t originalRow = record_.RowId();
    if (request_ == kInsertRecord) {
        // A new record gets its own number, also when it began as a copy of another.
        record_.SetNumber("P_:ID", 0);
        record_.SetRowId(0);
        stored = passwords.StorePrimedRecord(record_) == CompletionLevel::Benign;
    } else {
        stored =
            services_.dictionary.Relate(DataFileId::Passwords).UpdateRecord(record_, before_) ==
            CompletionLevel::Benign;
    }
    // A file is written when one was read in, or when a copy carries a non-empty one. An empty
    // copied file is not written.
    if (stored && (newFile_ || (copiedFile && !copiedFile->empty()))) {
        // A file read in takes priority over the copied bytes.
        const std::string_view bytes =
            newFile_ ? std::string_view(reinterpret_cast<const char*>(newFile_->data()),
                                        newFile_->size())
                     : std::string_view(*copiedFile);
        stored = file.SetBlob(record_, "P_:EncryptedFile", bytes);
        if (!stored) {
            passwords.ReportErrorMessage(request_ == kInsertRecord ? kErrorRecordNotAdded
                                                                   : kErrorRecordNotUpdated);
        }
    }
    if (stored && file.Commit()) {
        return true;
    }
    // Reached when any write step or the commit fails; everything written since Begin is undone.
    file.Rollback();
    if (request_ == kInsertRecord) {
        // A copy that could not be stored is still the copy of its original.
        record_.SetRowId(copying_ ? originalRow : 0);
    }
    return false;
}

// Runs whether or not Initialize finished. The helpers are stopped only if they were set up, the
// password entries are wiped if they exist, and only the files this form opened are closed.
int UpdatePasswordsWindow::Shutdown() {
    if (helpersReady_) {
        required_.Kill();
        tabColors_.Kill();
        hotKey_.Kill();
    }
    cipher_.Kill();
    for (QLineEdit* entry : {password_entry_, confirm_entry_}) {
        if (entry != nullptr) {
            WipeEntry(*entry);
        }
    }
    for (FileManager* file : openedFiles_) {
        file->Close();
    }
    return WindowManager::Shutdown();
}

// Creates the form, records the request for Initialize to read, and runs it against the caller.
// done receives the response.
UpdatePasswordsWindow* UpdatePasswords(QWidget* caller, PasswordFormServices& services,
                                       Record& user, Record& record, int request,
                                       WindowManager::DoneHandler done) {
    auto* form = new UpdatePasswordsWindow(services, user, record);
    form->SetRequest(request);
    form->Run(caller, std::move(done));
    return form;
}

}  // namespace ql
