/*
 * Guides the user through a tabbed wizard that creates one password record and stores it in the
 * passwords file. Initialize primes the record buffer, opens the passwords and users files, builds
 * the eight pages, sets up the helpers and the wizard's own cipher, and then fills the widgets
 * from the buffer. The account kind decides which tabs show, and the send kind decides the send
 * script. ToBuffer and FromBuffer move the field values between the widgets and record_. The
 * Target and Interaction pages follow the desktop's top windows, matching them by a wildcard
 * title. Finish validates the description, then enciphers the password and writes the record
 * inside one file transaction. Shutdown kills the helpers, wipes the password entry and closes
 * only the files this wizard opened.
 */
#include "passwords/add_password_wizard.h"

#include <sodium.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/dictionary/dictionary.h"
#include "core/helpers/field_history.h"
#include "core/helpers/network_user_name.h"
#include "core/settings/settings_store.h"
#include "passwords/form/generate_password.h"
#include "passwords/form/web_address.h"
#include "passwords/record_launcher.h"
#include "passwords/send/send_queues.h"
#include "platform/desktop/window_search.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/message_service.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/drop_list.h"
#include "platform/ui/stored_size.h"
#include "platform/ui/window_color.h"
#include "platform/ui/window_resizer.h"
#include "platform/ui/wipe_entry.h"

namespace ql {
namespace {

// The key handed to hotKey_.Init in Initialize.
constexpr int kHotKey = 116;
// Stored widths: titles are limited and fitted to 100 characters, web addresses to 255 (the entry,
// and every prefilled address through left()), and window contents to 40.
constexpr int kTitleWidth = 100;
constexpr int kUrlWidth = 255;
constexpr int kWindowContentsWidth = 40;
// The filter handed to Messages().OpenFile, as alternating labels and patterns separated by '|'.
constexpr const char* kDocumentFilter = "Documents|*.doc|All Files|*.*";

// Tab names in page order. Entry i must belong to the page whose constant is i (kIntroduction
// first, kOther last), because BuildWindow names and titles the pages by index and
// ApplyAccountKind shows tabs by those constants.
const char* const kPageNames[] = {"Introduction", "Description", "Password", "URL",
                                  "Target",       "Interaction", "Send",     "Other"};

// Record text is std::string and widget text is QString; these two helpers convert between them
// through UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string S(const QString& text) {
    return text.toStdString();
}

// Removes trailing spaces only: leading spaces and other whitespace stay. For example, "Bank  "
// becomes "Bank", while " Bank" stays as it is.
QString Clipped(QString text) {
    while (!text.isEmpty() && text.back() == QLatin1Char(' ')) {
        text.chop(1);
    }
    return text;
}

// The wildcard match of window titles typed on the Interaction page: '*' stands for any run
// of characters and '?' for one, over the whole title, in any case.
bool WildcardMatches(const QString& pattern, const QString& text) {
    // The text between wildcards is escaped as a whole: a letter beyond the 16-bit range is two
    // UTF-16 units, and either half alone is no pattern.
    QString expression;
    QString literal;
    const auto takeLiteral = [&] {
        expression += QRegularExpression::escape(literal);
        literal.clear();
    };
    // Each '*' becomes ".*" and each '?' becomes "." once the pending literal has been flushed.
    // For example, "*Bank?" gives ".*", then the escaped "Bank", then ".".
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*')) {
            takeLiteral();
            expression += QLatin1String(".*");
        } else if (c == QLatin1Char('?')) {
            takeLiteral();
            expression += QLatin1Char('.');
        } else {
            literal += c;
        }
    }
    takeLiteral();
    // anchoredPattern makes the match cover the whole title, so "Bank*" matches "Bank of X" but
    // not "My Bank". DotMatchesEverything lets a wildcard span a line break in a title. An empty
    // pattern matches only an empty title.
    const QRegularExpression re(
        QRegularExpression::anchoredPattern(expression),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re.match(text).hasMatch();
}

QLabel* Text(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Not auto-default, so giving one of these buttons the focus does not make it the window's default
// button.
QPushButton* Button(QWidget* parent, const QString& text, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

QLineEdit* Entry(QWidget* parent, const char* name, int width, const QString& tip) {
    auto* entry = new QLineEdit(parent);
    entry->setObjectName(QLatin1String(name));
    LimitToStoredSize(*entry, width);
    entry->setToolTip(tip);
    return entry;
}

// The kind letter, such as 'A', is the button's id in its group. HandleAcceptedControl and both
// Apply…Kind methods find the buttons by that id.
QRadioButton* Radio(QWidget* parent, QButtonGroup* group, const QString& text, const char* name,
                    int kind) {
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(QLatin1String(name));
    group->addButton(radio, kind);
    return radio;
}

// The items come from a '|'-separated list. A leading '|' gives an empty first item, which the
// modifier list uses for no modifier.
QComboBox* Choice(QWidget* parent, const char* name, const QString& items) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->addItems(items.split(QLatin1Char('|')));
    return combo;
}

}  // namespace

// The buffer takes the passwords schema. The cipher is the services' cipher library when one is
// given, and the system one otherwise. The request starts as kInsertRecord; Initialize resets it
// to 0 once the base setup is done.
AddPasswordWizard::AddPasswordWizard(AddPasswordWizardServices services, Record& user,
                                     QWidget* parent)
    : WindowManager(QStringLiteral("Wizard:AddPassword"), parent),
      services_(std::move(services)),
      user_(user),
      record_(PasswordsSchema()),
      cipher_(services_.form.cipherLibrary != nullptr ? *services_.form.cipherLibrary
                                                      : SystemCipherLibrary()) {
    SetRequest(kInsertRecord);
}

// Both password buffers are wiped on destruction, whatever state the wizard ended in, including a
// failed Initialize.
AddPasswordWizard::~AddPasswordWizard() {
    sodium_memzero(password_.data(), password_.size());
    sodium_memzero(confirmPassword_.data(), confirmPassword_.size());
}

// Before BuildWindow creates the sheet, the introduction counts as the current page.
int AddPasswordWizard::CurrentPage() const {
    return sheet_ != nullptr ? sheet_->currentIndex() : kIntroduction;
}

int AddPasswordWizard::Initialize() {
    Dictionary& dictionary = services_.form.dictionary;
    // The buffer is cleared and primed first, so it is blank even when the base setup fails and
    // Initialize returns early.
    dictionary.Access(DataFileId::Passwords).ClearAndPrime(record_);
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    SetRequest(0);
    SetResponse(0);

    // The files this wizard opens are closed again when it closes; those its caller holds
    // open stay open.
    for (DataFileId id : {DataFileId::Passwords, DataFileId::Users}) {
        if (!dictionary.Access(id).IsOpen()) {
            openedFiles_.push_back(&dictionary.Access(id));
        }
    }
    // Each file is opened together with its related files. Any result other than Benign ends
    // Initialize with level 3, and the files noted above stay listed for Shutdown to close.
    if (dictionary.Relate(DataFileId::Passwords).OpenWithRelated() != CompletionLevel::Benign ||
        dictionary.Relate(DataFileId::Users).OpenWithRelated() != CompletionLevel::Benign) {
        return 3;
    }

    BuildWindow();
    // The new record belongs to the user record's name; TakeFinish sets this again just before
    // storing.
    record_.SetText("P_:User", user_.Clipped("U_:Name"));
    steps_.Init(sheet_, back_, next_, true, false, false, true, finish_);
    // The description is the one required field. When required_ reports it missing, TakeFinish
    // walks back to its page.
    service_->setProperty("required", true);
    required_.Init(*this, tr("Missing Information"), tr("@PROMPT must be entered."), false);
    required_.SetField(
        service_, tr("Description of password entry"), tr("Description of password entry"),
        tr("A description for this password entry"), QStringLiteral("P_:Service"), true);
    hotKey_.Init(*this, kHotKey);
    // The password is no history field: no secret stays in memory after its window closed.
    for (QWidget* field : std::initializer_list<QWidget*>{
             service_, name_, url_, windowTitle_, windowContents_, paste_, notes_, moreNotes_}) {
        history_.Add(field);
    }
    tabColors_.Init(*this, kNoColor, kNoColor, true, false, true, kNoColor, kNoColor);
    // From here on, HandleFieldEvent and HandleWindowEvent use the helpers. Events that come
    // earlier go straight to the base class, and Shutdown kills the helpers only when this line
    // was reached.
    helpersReady_ = true;

    WindowResizer resizer;
    resizer.Init(*this, QSize(351, 162));
    // The wizard's own cipher object: the password fields stay plain until completion.
    if (cipher_.Init(services_.form.cipherKey, 1, kCipherDefaultMode) != 0) {
        return 3;
    }
    // Both plain buffers are registered with the cipher. The fixed-extent span needs each buffer
    // to hold exactly kCipherFieldSize chars.
    cipher_.AddField(std::span<char, kCipherFieldSize>(password_), false);
    cipher_.AddField(std::span<char, kCipherFieldSize>(confirmPassword_), false);

    // A name that the primed record already holds is kept; only an empty one takes the network
    // user name.
    if (record_.Clipped("P_:Name").empty()) {
        record_.SetText("P_:Name", S(GetNetworkUserName()));
    }
    // This runs before FromBuffer, so the address found shows in the URL entry.
    PrefillWebAddress();
    // With ShowPasswords at 0 the password is masked; any other value shows it in clear.
    if (user_.Number("U_:ShowPasswords") == 0) {
        password_entry_->setEchoMode(QLineEdit::Password);
    }
    // The widgets are filled from the buffer before the kinds are applied. ApplySendKind('A') then
    // replaces the paste script with "[password][enter]".
    FromBuffer();
    RefreshTarget();
    ApplyAccountKind('A');
    ApplySendKind('A');
    setWindowTitle(tr("New Password Account"));
    // The checked account radio, 'A' after ApplyAccountKind('A'), gets the focus.
    accountKinds_->checkedButton()->setFocus();
    return 0;
}

void AddPasswordWizard::PrefillWebAddress() {
    // Only the address is taken out of a title or the clipboard, as the form does.
    if (const QString url = WebAddressIn(services_.form.clipboard.Text()); !url.isEmpty()) {
        // Cut to the URL entry's 255-character limit. The loop below can still replace this
        // address with one from a window title.
        record_.SetText("P_:URL", S(url.left(kUrlWidth)));
    }
    // An open browser window names the site better than whatever is on the clipboard.
    windows_ = ListTopWindows(services_.form.desktop);
    // windows_ keeps this list until RefreshTarget replaces it.
    for (const WindowInfo& window : windows_) {
        if (const QString url = WebAddressIn(Q(window.text)); !url.isEmpty()) {
            record_.SetText("P_:URL", S(url.left(kUrlWidth)));
            break;
        }
    }
}

// --- the window ---

void AddPasswordWizard::BuildWindow() {
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setPixmap(QPixmap(QStringLiteral(":/quillock/key.png")));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    body->addWidget(picture);
    sheet_ = new QTabWidget(this);
    sheet_->setObjectName(QStringLiteral("sheet"));
    // Each builder parents its page to sheet_, so sheet_ must exist before this array is built.
    // The array order must match kPageNames and the page constants.
    QWidget* pages[] = {BuildIntroductionPage(), BuildDescriptionPage(), BuildPasswordPage(),
                        BuildUrlPage(),          BuildTargetPage(),      BuildInteractionPage(),
                        BuildSendPage(),         BuildOtherPage()};
    for (int i = 0; i < kPageCount; ++i) {
        pages[i]->setObjectName(QStringLiteral("%1Page").arg(QLatin1String(kPageNames[i])));
        sheet_->addTab(pages[i], tr(kPageNames[i]));
    }
    body->addWidget(sheet_, 1);
    layout->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    back_ = Button(this, tr("&Back"), "backButton");
    next_ = Button(this, tr("&Next"), "nextButton");
    finish_ = Button(this, tr("&Finish"), "finishButton");
    finish_->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    cancel_ = Button(this, tr("Cancel"), "cancelButton");
    cancel_->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    help_ = Button(this, tr("Help"), "helpButton");
    help_->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    buttons->addStretch(1);
    for (QPushButton* b : {back_, next_, finish_, cancel_, help_}) {
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    // Cancel closes with kRequestCancelled. Back, Next, Finish and Help are handled in
    // HandleAcceptedControl.
    SetCloseButton(cancel_, kRequestCancelled);
}

QWidget* AddPasswordWizard::BuildIntroductionPage() {
    auto* page = new QWidget(sheet_);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Text(page, tr("Quillock can store password or other information, and\n"
                                    "optionally send it to other applications.")));
    layout->addWidget(Text(page, tr("What do you want to do?")));
    // The ids 'A' to 'D' are the letters in ApplyAccountKind's table.
    accountKindGroup_ = new QGroupBox(tr("Type of Password Account"), page);
    accountKindGroup_->setObjectName(QStringLiteral("accountKindGroup"));
    accountKinds_ = new QButtonGroup(page);
    auto* group = new QVBoxLayout(accountKindGroup_);
    group->addWidget(Radio(accountKindGroup_, accountKinds_,
                           tr("Store password information that will be sent when you ask it to be"),
                           "kindManualSend", 'A'));
    group->addWidget(Radio(accountKindGroup_, accountKinds_,
                           tr("Store password information that will be sent automatically"),
                           "kindAutomaticSend", 'B'));
    group->addWidget(Radio(accountKindGroup_, accountKinds_, tr("Just store information"),
                           "kindStorePassword", 'C'));
    group->addWidget(Radio(accountKindGroup_, accountKinds_, tr("Store other information"),
                           "kindStoreGeneral", 'D'));
    layout->addWidget(accountKindGroup_);
    layout->addStretch(1);
    return page;
}

namespace {

// The lines that open the Description and Password pages.
void AddAccountIntroduction(QWidget* page, QVBoxLayout* layout) {
    layout->addWidget(
        Text(page, QObject::tr("You can save different types of information in your new "
                               "password \"account\". ")));
    layout->addWidget(Text(
        page,
        QObject::tr("Enter any information you want to track or share with other applications.")));
    layout->addWidget(Text(page, QObject::tr("If you do not wish to track certain pieces of "
                                             "information, leave them blank.")));
}

}  // namespace

QWidget* AddPasswordWizard::BuildDescriptionPage() {
    auto* page = new QWidget(sheet_);
    auto* layout = new QVBoxLayout(page);
    AddAccountIntroduction(page, layout);
    auto* prompt = Text(page, tr("You must give this account a &description:"));
    service_ = Entry(page, "serviceEntry", 128, tr("Description of password entry"));
    prompt->setBuddy(service_);
    layout->addWidget(prompt);
    layout->addWidget(service_);
    layout->addStretch(1);
    return page;
}

QWidget* AddPasswordWizard::BuildPasswordPage() {
    auto* page = new QWidget(sheet_);
    auto* layout = new QVBoxLayout(page);
    AddAccountIntroduction(page, layout);
    auto* namePrompt =
        Text(page, tr("If there is a na&me associated with this account, enter it here:"));
    name_ = Entry(page, "nameEntry", 128, tr("Name used on this account (optional)"));
    namePrompt->setBuddy(name_);
    auto* passwordPrompt =
        Text(page, tr("Enter the &password or sensitive information you want to track:"));
    // Initialize masks this entry later, depending on the user's ShowPasswords setting.
    password_entry_ = Entry(page, "passwordEntry", 128, tr("Password used on this account"));
    passwordPrompt->setBuddy(password_entry_);
    generate_ = Button(page, tr("Generate random password"), "generateButton");
    layout->addWidget(namePrompt);
    layout->addWidget(name_);
    layout->addWidget(passwordPrompt);
    layout->addWidget(password_entry_);
    layout->addWidget(generate_, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return page;
}

QWidget* AddPasswordWizard::BuildUrlPage() {
    auto* page = new QWidget(sheet_);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Text(
        page, tr("You can start a document, or internet location automatically be using the\n"
                 "\"Start URL\" button on the list of passwords.  If you would like to do this,\n"
                 "enter the name of the URL or document here:")));
    auto* row = new QHBoxLayout;
    url_ = Entry(page, "urlEntry", kUrlWidth,
                 tr("Internet address associated with this account (optional)"));
    // "..." picks a document through TakeUrlLookup, and the start button launches whatever the
    // entry holds through TakeStartUrl.
    urlLookup_ = Button(page, QStringLiteral("..."), "urlLookupButton");
    row->addWidget(url_, 1);
    row->addWidget(urlLookup_);
    layout->addLayout(row);
    startUrl_ = Button(page, tr("Start this URL or document now"), "startUrlButton");
    layout->addWidget(startUrl_, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return page;
}

QWidget* AddPasswordWizard::BuildTargetPage() {
    auto* page = new QWidget(sheet_);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Text(
        page, tr("Click on the application you would like information sent to, then click back\n"
                 "to the Quillock and press NEXT.")));
    layout->addWidget(Text(page, tr("You will be given an opportunity to change your selection.")));
    layout->addWidget(
        Text(page, tr("You may also press NEXT to select from a list of active applications, or\n"
                      "to simply enter the name of the application you wish to send to.")));
    // OfferLastForeignWindow appends the chosen window's title after this prefix.
    target_ = new QLabel(tr("Target:  "), page);
    target_->setObjectName(QStringLiteral("targetLabel"));
    layout->addWidget(target_);
    layout->addStretch(1);
    return page;
}

QWidget* AddPasswordWizard::BuildInteractionPage() {
    auto* page = new QWidget(sheet_);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        Text(page, tr("You may modify, or specify more details for the target application.")));
    layout->addWidget(
        Text(page, tr("Wildcards may be used in the window title.  For example, you may\n"
                      "wish to have Quillock look for any window that:\n"
                      "- contains the word \"bank\":  *Bank*\n"
                      "- ends with the word \"bank\":  *Bank\n"
                      "- starts with the word \"bank\":  Bank*")));
    auto* titlePrompt =
        Text(page, tr("What is the title of the window in the target application?"));
    windowTitle_ = new QComboBox(page);
    windowTitle_->setObjectName(QStringLiteral("windowTitleCombo"));
    windowTitle_->setEditable(true);
    // NoInsert keeps typed titles out of the list; RefreshTarget refills the list from the open
    // windows.
    windowTitle_->setInsertPolicy(QComboBox::NoInsert);
    LimitToStoredSize(*windowTitle_->lineEdit(), kTitleWidth);
    FitPickedTitles(*windowTitle_, kTitleWidth);
    windowTitle_->setToolTip(tr("Target this window title when sending text or monitoring"));
    titlePrompt->setBuddy(windowTitle_);
    // Finishing an edit runs the window search again and decides whether the contents fields show.
    connect(windowTitle_->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { TitleAccepted(); });
    layout->addWidget(titlePrompt);
    layout->addWidget(windowTitle_);
    layout->addWidget(Text(page, tr("Tip:")));
    // ShowWindowContents shows or hides this prompt and its box together.
    windowContentsPrompt_ =
        Text(page, tr("The window must contain the following text (optional):"));
    windowContentsPrompt_->setObjectName(QStringLiteral("windowContentsPrompt"));
    windowContents_ = new QComboBox(page);
    windowContents_->setObjectName(QStringLiteral("windowContentsCombo"));
    windowContents_->setEditable(true);
    windowContents_->setInsertPolicy(QComboBox::NoInsert);
    LimitToStoredSize(*windowContents_->lineEdit(), kWindowContentsWidth);
    windowContents_->setToolTip(
        tr("Text a window must contain in order to be confirmed as the target"));
    windowContentsPrompt_->setBuddy(windowContents_);
    layout->addWidget(windowContentsPrompt_);
    layout->addWidget(windowContents_);
    layout->addStretch(1);
    return page;
}

QWidget* AddPasswordWizard::BuildSendPage() {
    auto* page = new QWidget(sheet_);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Text(page, tr("What should be sent to the target application?")));
    auto* kinds = new QGroupBox(page);
    kinds->setObjectName(QStringLiteral("sendKindGroup"));
    sendKinds_ = new QButtonGroup(page);
    auto* kindRow = new QHBoxLayout(kinds);
    // The first three ids pick a fixed script in ApplySendKind, and 'D' lets the user type the
    // script.
    kindRow->addWidget(Radio(kinds, sendKinds_, tr("Password"), "sendPassword", 'A'));
    kindRow->addWidget(
        Radio(kinds, sendKinds_, tr("Name and Password"), "sendNameAndPassword", 'B'));
    kindRow->addWidget(Radio(kinds, sendKinds_, tr("Name"), "sendName", 'C'));
    kindRow->addWidget(Radio(kinds, sendKinds_, tr("Other"), "sendOther", 'D'));
    layout->addWidget(kinds);
    paste_ = Entry(page, "pasteEntry", 255, tr("Text or key presses to send to the target window"));
    layout->addWidget(paste_);

    appendKeyGroup_ = new QGroupBox(tr("Append a key press"), page);
    appendKeyGroup_->setObjectName(QStringLiteral("appendKeyGroup"));
    auto* keyRow = new QHBoxLayout(appendKeyGroup_);
    // The empty first item means no modifier, so TakeAppendKey then appends the bare key.
    modifier_ = Choice(appendKeyGroup_, "modifierCombo",
                       QStringLiteral("|Ctrl|Alt|Shift|CtrlAlt|CtrlShift|AltShift"));
    key_ = Choice(appendKeyGroup_, "keyCombo",
                  QStringLiteral("a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t|u|v|w|x|y|z|BS|DELETE|"
                                 "DOWN|END|ENTER|ESC|F1|F2|F3|F4|F5|F6|F7|F8|F9|F10|F11|F12|HOME|"
                                 "INSERT|LEFT|PGDN|PGUP|PLUS|PRINT|RIGHT|SLASH|SPACE|TAB|UP"));
    appendKey_ = Button(appendKeyGroup_, tr("&Append"), "appendKeyButton");
    keyRow->addWidget(modifier_);
    keyRow->addWidget(key_);
    keyRow->addWidget(appendKey_);
    layout->addWidget(appendKeyGroup_);

    appendPresetGroup_ = new QGroupBox(tr("Append a preset value"), page);
    appendPresetGroup_->setObjectName(QStringLiteral("appendPresetGroup"));
    auto* presetRow = new QHBoxLayout(appendPresetGroup_);
    // Only values the send script fills in: anything else would be typed as it is written.
    preset_ = Choice(appendPresetGroup_, "presetCombo",
                     QStringLiteral("NAME|PASSWORD|URL|SERVICE|NOTES|MORENOTES"));
    appendPreset_ = Button(appendPresetGroup_, tr("A&ppend"), "appendPresetButton");
    presetRow->addWidget(preset_);
    presetRow->addWidget(appendPreset_);
    layout->addWidget(appendPresetGroup_);
    layout->addStretch(1);
    return page;
}

QWidget* AddPasswordWizard::BuildOtherPage() {
    auto* page = new QWidget(sheet_);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Text(page, tr("You may wish to enter some miscellaneous information:")));
    auto* notesPrompt = Text(page, tr("No&tes:"));
    // The notes are plain text that may span lines. FromBuffer reads them with Text rather than
    // Clipped.
    notes_ = new QPlainTextEdit(page);
    notes_->setObjectName(QStringLiteral("notesEntry"));
    notesPrompt->setBuddy(notes_);
    auto* morePrompt = Text(page, tr("&Other:"));
    moreNotes_ = new QPlainTextEdit(page);
    moreNotes_->setObjectName(QStringLiteral("moreNotesEntry"));
    morePrompt->setBuddy(moreNotes_);
    layout->addWidget(notesPrompt);
    layout->addWidget(notes_, 1);
    layout->addWidget(morePrompt);
    layout->addWidget(moreNotes_, 1);
    return page;
}

// --- the buffer ---

void AddPasswordWizard::ToBuffer() {
    // Copies every widget into the buffer. The password goes in as typed, and only StoreRecord
    // enciphers it.
    record_.SetText("P_:Service", S(service_->text()));
    record_.SetText("P_:Name", S(name_->text()));
    record_.SetText("P_:Password", S(password_entry_->text()));
    record_.SetText("P_:URL", S(url_->text()));
    record_.SetText("P_:WindowTitleToLocate", S(windowTitle_->currentText()));
    record_.SetText("P_:WindowContents", S(windowContents_->currentText()));
    record_.SetText("P_:Paste", S(paste_->text()));
    record_.SetText("P_:Notes", S(notes_->toPlainText()));
    record_.SetText("P_:MoreNotes", S(moreNotes_->toPlainText()));
}

// Single-line fields come back through Clipped, and the two notes through Text.
void AddPasswordWizard::FromBuffer() {
    service_->setText(Q(record_.Clipped("P_:Service")));
    name_->setText(Q(record_.Clipped("P_:Name")));
    password_entry_->setText(Q(record_.Clipped("P_:Password")));
    url_->setText(Q(record_.Clipped("P_:URL")));
    windowTitle_->setEditText(Q(record_.Clipped("P_:WindowTitleToLocate")));
    windowContents_->setEditText(Q(record_.Clipped("P_:WindowContents")));
    paste_->setText(Q(record_.Clipped("P_:Paste")));
    notes_->setPlainText(Q(record_.Text("P_:Notes")));
    moreNotes_->setPlainText(Q(record_.Text("P_:MoreNotes")));
}

// --- kinds ---

void AddPasswordWizard::ApplyAccountKind(char kind) {
    // Each kind gives the window title, the pages shown, and the values for P_:Monitor and
    // P_:SecondsToWait. For example, 'B' shows the same seven pages as 'A' but sets Monitor to 1
    // and SecondsToWait to 3, while 'D' shows only Introduction, Description and Other.
    struct Kind {
        char kind;
        const char* title;
        std::vector<int> pages;
        int monitor;
        int secondsToWait;
    };
    static const Kind kinds[] = {
        {'A',
         "New Password Account - Store/Manual Send",
         {kIntroduction, kDescription, kPassword, kUrl, kTarget, kInteraction, kSend},
         0,
         1},
        {'B',
         "New Password Account - Store/Automatic Send",
         {kIntroduction, kDescription, kPassword, kUrl, kTarget, kInteraction, kSend},
         1,
         3},
        {'C',
         "New Password Account - Store Password",
         {kIntroduction, kDescription, kPassword, kUrl, kOther},
         0,
         1},
        {'D', "New Password Account - Store General", {kIntroduction, kDescription, kOther}, 0, 1},
    };
    const auto it = std::find_if(std::begin(kinds), std::end(kinds),
                                 [kind](const Kind& k) { return k.kind == kind; });
    // An unknown letter changes nothing: not the title, not the pages, not the record.
    if (it == std::end(kinds)) {
        return;
    }
    accountKind_ = kind;
    accountKinds_->button(kind)->setChecked(true);
    setWindowTitle(tr(it->title));
    // Every page that is not listed is hidden. Target, Interaction and Send show only for 'A' and
    // 'B', and Other only for 'C' and 'D'.
    for (int page = 0; page < kPageCount; ++page) {
        sheet_->setTabVisible(
            page, std::find(it->pages.begin(), it->pages.end(), page) != it->pages.end());
    }
    record_.SetNumber("P_:Monitor", it->monitor);
    record_.SetNumber("P_:SecondsToWait", it->secondsToWait);
    // The step buttons are updated after the page set changes, so Back, Next and Finish follow the
    // new set.
    steps_.UpdateButtons();
}

void AddPasswordWizard::ApplySendKind(char kind) {
    sendKind_ = kind;
    sendKinds_->button(kind)->setChecked(true);
    // The scripts for 'A', 'B' and 'C', indexed by kind - 'A'. For example, 'B' gives index 1,
    // "[name][tab][password][enter]". The kind must be 'A' to 'D'.
    const char* scripts[] = {"[password][enter]", "[name][tab][password][enter]", "[name][tab]"};
    const bool other = kind == 'D';
    // 'D' keeps whatever script is there and makes it editable with the append groups. The other
    // kinds overwrite the script and lock the entry.
    if (!other) {
        record_.SetText("P_:Paste", scripts[kind - 'A']);
        paste_->setText(Q(record_.Clipped("P_:Paste")));
    }
    paste_->setEnabled(other);
    appendKeyGroup_->setVisible(other);
    appendPresetGroup_->setVisible(other);
}

// --- the target window ---

void AddPasswordWizard::RefreshTarget() {
    // The first top window whose title, with trailing spaces clipped, matches the typed pattern
    // becomes the match. An empty pattern matches nothing. The title list is refilled from all
    // windows in either case.
    windows_ = ListTopWindows(services_.form.desktop);
    const QString pattern = Clipped(windowTitle_->currentText());
    WindowHandle match = 0;
    for (const WindowInfo& window : windows_) {
        if (!pattern.isEmpty() && WildcardMatches(pattern, Clipped(Q(window.text)))) {
            match = window.handle;
            break;
        }
    }
    QStringList titles;
    for (const WindowInfo& window : windows_) {
        titles << Q(window.text);
    }
    RefillDropList(*windowTitle_, titles);
    // Another application's controls take a moment to read: the list is filled when they come,
    // and holds nothing of the window chosen before meanwhile.
    ShowChildWindows({});
    // With no match, any read still pending is cancelled and the contents list stays empty.
    if (match == 0) {
        contentsReader_.Cancel();
        return;
    }
    contentsReader_.Read(match, [this](ChildWindowsReading reading) {
        ShowChildWindows(ListChildWindows(std::move(reading.windows)));
    });
}

void AddPasswordWizard::ShowChildWindows(std::vector<WindowInfo> children) {
    childWindows_ = std::move(children);
    QStringList texts;
    for (const WindowInfo& child : childWindows_) {
        texts << Q(child.text);
    }
    // When the refill reports false, the method stops there: no problem line is added and the
    // entry is left alone.
    if (!RefillDropList(*windowContents_, texts)) {
        return;
    }
    // The typed contents are saved here and put back below, so adding an item cannot replace what
    // the entry shows.
    const QString contents = windowContents_->currentText();
    // Without the desktop's accessibility service most windows show no contents here; the list
    // says why, in a line that cannot be chosen, and so does the empty entry.
    const QString problem = Q(services_.form.desktop.WindowContentsProblem());
    if (!problem.isEmpty()) {
        windowContents_->addItem(problem);
        if (auto* model = qobject_cast<QStandardItemModel*>(windowContents_->model())) {
            // Disabled so the explanation can be seen but not picked. This works only while the
            // combo uses a QStandardItemModel.
            model->item(windowContents_->count() - 1)->setEnabled(false);
        }
    }
    // An empty problem clears the placeholder.
    windowContents_->lineEdit()->setPlaceholderText(problem);
    windowContents_->setEditText(contents);
}

// Finds the current title of the window that lastForeignWindow reports. No callback, a zero
// handle, or a handle that is no longer among the top windows all give an empty title.
QString AddPasswordWizard::LastForeignTitle() {
    const WindowHandle handle = services_.lastForeignWindow ? services_.lastForeignWindow() : 0;
    if (handle == 0) {
        return {};
    }
    for (const WindowInfo& window : ListTopWindows(services_.form.desktop)) {
        if (window.handle == handle) {
            return Q(window.text);
        }
    }
    return {};
}

void AddPasswordWizard::OfferLastForeignWindow() {
    // A window that has gone since it was clicked leaves the title as it was.
    const QString title = LastForeignTitle();
    if (title.isEmpty()) {
        return;
    }
    // The combo and the record get the title fitted to kTitleWidth, and the target label gets the
    // full title with trailing spaces clipped.
    const QString kept = TitleThatFits(title, kTitleWidth);
    windowTitle_->setEditText(kept);
    record_.SetText("P_:WindowTitleToLocate", S(kept));
    target_->setText(tr("Target:  ") + Clipped(title));
}

void AddPasswordWizard::ShowWindowContents(bool shown) {
    windowContentsPrompt_->setVisible(shown);
    windowContents_->setVisible(shown);
}

void AddPasswordWizard::TitleAccepted() {
    RefreshTarget();
    // Upper-cased so the two browser names are found in any case. An empty title also hides the
    // contents fields.
    const QString title = Clipped(windowTitle_->currentText()).toUpper();
    // Browser titles change with every page: the text inside them says nothing lasting.
    ShowWindowContents(!title.trimmed().isEmpty() && !title.contains(QLatin1String("EXPLORER")) &&
                       !title.contains(QLatin1String("NETSCAPE")));
}

void AddPasswordWizard::AfterStep(bool forward) {
    // Arriving on the Target page offers the last outside window. A focus left on Back moves to
    // Next.
    if (steps_.CurrentTab() == kTarget) {
        OfferLastForeignWindow();
        if (back_->hasFocus()) {
            next_->setFocus();
        }
    }
    // Stepping forward shows the contents fields only when a title is set. The tab colours are
    // refreshed after every step.
    if (forward) {
        ShowWindowContents(!windowTitle_->currentText().trimmed().isEmpty());
    }
    tabColors_.Refresh();
}

// --- events ---

bool AddPasswordWizard::HandleWindowEvent(QEvent* event) {
    // Each activation, for example when the user comes back from clicking the target application,
    // refreshes the window list. On the Target page it also offers the window that was clicked.
    if (event->type() == QEvent::WindowActivate && helpersReady_) {
        RefreshTarget();
        if (steps_.CurrentTab() == kTarget) {
            OfferLastForeignWindow();
        }
    }
    // A move that puts the window, when not maximized, past the left or top edge is pushed back to
    // 1. For example, (-20, 50) becomes (1, 50).
    if (event->type() == QEvent::Move && !isMaximized() && (x() < 0 || y() < 0)) {
        move(x() < 0 ? 1 : x(), y() < 0 ? 1 : y());
    }
    return WindowManager::HandleWindowEvent(event);
}

bool AddPasswordWizard::HandleFieldEvent(QWidget* control, QEvent* event) {
    // Before Initialize has set up the helpers, every event goes straight to the base class.
    if (!helpersReady_) {
        return WindowManager::HandleFieldEvent(control, event);
    }
    // The hot key and the field history may each consume the event, and a consumed event goes no
    // further.
    if (hotKey_.TakeEvent(control, event) || history_.TakeEvent(control, event)) {
        return true;
    }
    // Focusing the title or contents box refreshes the window list. An empty title box first takes
    // the last outside window's title.
    if (event->type() == QEvent::FocusIn &&
        (control == windowTitle_ || control == windowContents_)) {
        if (control == windowTitle_ && windowTitle_->currentText().trimmed().isEmpty()) {
            OfferLastForeignWindow();
        }
        RefreshTarget();
    }
    return WindowManager::HandleFieldEvent(control, event);
}

void AddPasswordWizard::HandleAcceptedControl(QWidget* control) {
    if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        // A radio outside a group gets id -1 from it. Because the ids are letters, any member is
        // above 0, and a radio in neither group does nothing.
        if (const int kind = accountKinds_->id(radio); kind > 0) {
            ApplyAccountKind(char(kind));
        } else if (const int send = sendKinds_->id(radio); send > 0) {
            ApplySendKind(char(send));
        }
    } else if (control == back_ || control == next_) {
        // Back and Next save the widgets into the buffer before stepping; a tab click on the sheet
        // steps without saving.
        ToBuffer();
        steps_.TakeAccepted(control);
    } else if (control == sheet_) {
        steps_.TakeAccepted(control);
    } else if (control == generate_) {
        TakeGenerate();
    } else if (control == urlLookup_) {
        TakeUrlLookup();
    } else if (control == startUrl_) {
        TakeStartUrl();
    } else if (control == windowTitle_) {
        TitleAccepted();
    } else if (control == appendKey_) {
        TakeAppendKey();
    } else if (control == appendPreset_) {
        TakeAppendPreset();
    } else if (control == help_) {
        OpenHelp();
    } else if (control == finish_) {
        TakeFinish();
    } else {
        WindowManager::HandleAcceptedControl(control);
    }
}

// The fields are saved first because GeneratePassword works on record_. Its callback ignores its
// argument, reloads every widget from the buffer and moves the focus to Next.
void AddPasswordWizard::TakeGenerate() {
    ToBuffer();
    Dictionary& dictionary = services_.form.dictionary;
    GeneratorServices generator{services_.form.words, dictionary.Access(DataFileId::Users),
                                services_.form.settingsStore, services_.form.clipboard};
    GeneratePassword(this, generator, user_, record_, [this](int) {
        FromBuffer();
        next_->setFocus();
    });
}

void AddPasswordWizard::TakeUrlLookup() {
    // A cancelled picker gives no path and changes nothing. The record takes the entry's text only
    // when TakeChosenName accepts the chosen name.
    if (const auto path = Messages().OpenFile(tr("Select document"), QLatin1String(kDocumentFilter),
                                              url_->text())) {
        if (TakeChosenName(*url_, *path)) {
            record_.SetText("P_:URL", S(url_->text()));
        }
    }
}

void AddPasswordWizard::TakeStartUrl() {
    // As the browse's "Start URL".
    StartAddress(services_.launcher, url_->text());
}

void AddPasswordWizard::TakeAppendKey() {
    const QString modifier = Clipped(modifier_->currentText());
    const QString key = Clipped(key_->currentText());
    // For example, Ctrl with TAB gives "Ctrl-TAB" and the empty modifier with ENTER gives "ENTER".
    // The result is then wrapped in brackets and appended to the clipped script.
    const QString press = modifier.isEmpty() ? key : modifier + QLatin1Char('-') + key;
    ReplaceIfFits(*paste_, Clipped(paste_->text()) + QLatin1Char('[') + press + QLatin1Char(']'));
    // The record follows whatever the entry holds after ReplaceIfFits, whether or not the new text
    // was taken.
    record_.SetText("P_:Paste", S(paste_->text()));
}

void AddPasswordWizard::TakeAppendPreset() {
    ReplaceIfFits(*paste_, Clipped(paste_->text()) + QLatin1Char('[') +
                               Clipped(preset_->currentText()) + QLatin1Char(']'));
    record_.SetText("P_:Paste", S(paste_->text()));
}

void AddPasswordWizard::TakeFinish() {
    ToBuffer();
    if (required_.Validate(false) != nullptr) {
        // The steps go to the description, from before it or after it, so that it is shown
        // with the focus in it and Back and Next go on from there.
        while (steps_.CurrentTab() > kDescription) {
            steps_.Back();
        }
        while (steps_.CurrentTab() < kDescription && steps_.Next()) {
        }
        steps_.UpdateButtons();
        service_->setFocus();
        return;
    }
    // The owner, date and time are set only after validation passes, from the user record and the
    // clock's Today and Hundredths.
    record_.SetText("P_:User", user_.Clipped("U_:Name"));
    record_.SetNumber("P_:LastChangeDate", services_.form.clock.Today());
    record_.SetNumber("P_:LastChangeTime", services_.form.clock.Hundredths());
    Complete();
}

// On failure the wizard stays open. The history is saved, and the queues are told, only after a
// stored record.
void AddPasswordWizard::Complete() {
    if (!StoreRecord()) {
        // The next Finish takes the password from its entry again, as typed.
        return;
    }
    history_.Save();
    // A record sent automatically is watched from now on, as one added by the form.
    if (record_.Number("P_:Monitor") != 0 && services_.form.queues != nullptr) {
        // Only a monitored record (kind 'B' sets Monitor to 1) notifies the queues, and only when
        // the services provide them.
        services_.form.queues->NoteUserChanged(user_.Clipped("U_:Name"));
    }
    Close(kRequestCompleted);
}

bool AddPasswordWizard::StoreRecord() {
    RelationManager& relation = services_.form.dictionary.Relate(DataFileId::Passwords);
    FileManager& passwords = relation.file();
    DataFile& file = passwords.file();
    // The order is: range check, begin, cipher method, encipher, store, commit. A failed range
    // check returns before any transaction begins.
    if (passwords.CheckFieldRange(record_) != CompletionLevel::Benign) {
        return false;
    }
    if (!file.Begin()) {
        passwords.ReportErrorMessage(kErrorRecordNotAdded);
        return false;
    }
    // Enciphered inside the write transaction, under the cipher the records are under then:
    // no other program can change it until the record is written.
    cipher_.SetMethod(CipherInUse(services_.form));
    if (!EncipherRecordPasswords(cipher_, password_, confirmPassword_, record_)) {
        file.Rollback();
        // Never a record whose password lies in the file in clear: the user keeps the
        // wizard with the password as typed.
        Messages().Show(tr("Error"), Q(cipher_.FailureMessage()), MessageIcon::Stop,
                        MessageButtons::Ok);
        return false;
    }
    if (passwords.StorePrimedRecord(record_) == CompletionLevel::Benign && file.Commit()) {
        return true;
    }
    // A failed store or commit rolls back, and the row id is cleared to 0 before returning false.
    file.Rollback();
    record_.SetRowId(0);
    return false;
}

int AddPasswordWizard::Shutdown() {
    // The helpers are killed only when Initialize set them up. The cipher is killed in every case.
    if (helpersReady_) {
        required_.Kill();
        tabColors_.Kill();
        hotKey_.Kill();
    }
    cipher_.Kill();
    // Whatever was typed, a password stays nowhere in this window's memory.
    if (password_entry_ != nullptr) {
        WipeEntry(*password_entry_);
    }
    const int level = WindowManager::Shutdown();
    // The files opened by this wizard are closed after the base shutdown; files that were already
    // open when it started stay open.
    for (FileManager* file : openedFiles_) {
        file->Close();
    }
    return level;
}

AddPasswordWizard* AddPassword(QWidget* caller, AddPasswordWizardServices services, Record& user,
                               WindowManager::DoneHandler done) {
    auto* wizard = new AddPasswordWizard(std::move(services), user);
    // The caller gets the wizard pointer back as soon as Run has been called with done.
    wizard->Run(caller, std::move(done));
    return wizard;
}

}  // namespace ql
