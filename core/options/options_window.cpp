/*
 * Builds and runs the Options window: five tabs of settings that LoadValues fills from the
 * settings store and Save writes back, plus database validation, a backup hook and a report-font
 * chooser. Initialize must open both files and key the cipher, registering the work record's two
 * password fields with it, before any tab is built. Save writes each setting and then reads it
 * back into the running Settings. When a different encryption type is picked, Save hands off to an
 * asynchronous conversion, and the window stays open with OK and Cancel disabled and closing
 * refused until the conversion's callback closes it.
 */
#include "core/options/options_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <iterator>
#include <utility>

#include "core/cipher/convert_encryption_type.h"
#include "core/options/date_formats.h"
#include "core/options/validate_database.h"
#include "platform/cipherlib/cipher_lib.h"
#include "platform/runtime/message_service.h"
#include "platform/ui/window_color.h"
#include "platform/ui/window_resizer.h"

namespace ql {
namespace {

// A radio's button id is its index here, and that id is the encryption type: LoadValues checks the
// button numbered oldEncType_, and Save reads the checked id back.
const char* const kAlgorithms[] = {"Normal",  "Blowfish", "Triple DES", "DES",
                                   "MDC/SHS", "RC4",      "Safer"};

// Upper limits of the spin boxes; the clipboard and inactivity boxes start at 0, which their tips
// describe as turning the feature off.
constexpr int kMostClearSeconds = 9999;
constexpr int kMostInactivityMinutes = 120;
constexpr int kMostGroupDelay = 250;
// Characters per send group run from kFewestGroupCharacters to kMostGroupCharacters; the send
// interval's floor is kLowestGroupDelay.
constexpr int kFewestGroupCharacters = 1;
constexpr int kMostGroupCharacters = 10;

// Passed to tabColors_.Init in Initialize.
constexpr int32_t kSelectedTabColor = 0x00C0FFFF;
constexpr int32_t kSelectedTextColor = 0x00800000;
constexpr int32_t kUnselectedTextColor = 0x00000000;

// The window's minimum size, in dialog units.
constexpr int kMinimumWidth = 272;
constexpr int kMinimumHeight = 139;

// Makes a spin box with the given object name and range; a null tip leaves it without a tooltip,
// and any value set later is clamped into the range by QSpinBox.
QSpinBox* Spin(QWidget* parent, const char* name, int lowest, int highest, const char* tip) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(lowest, highest);
    if (tip != nullptr) {
        spin->setToolTip(QString::fromLatin1(tip));
    }
    return spin;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* text, const char* tip) {
    auto* check = new QCheckBox(QString::fromLatin1(text), parent);
    check->setObjectName(QString::fromLatin1(name));
    if (tip != nullptr) {
        check->setToolTip(QString::fromLatin1(tip));
    }
    return check;
}

// QL_GD as the program may use it: the send engine's floor applies here as at start, so
// the window never stores a pause the next start would refuse.
int32_t GroupDelayOf(int64_t stored) {
    // A stored 0, or any value below kLowestGroupDelay, becomes kLowestGroupDelay; larger values
    // pass through.
    return stored < kLowestGroupDelay ? kLowestGroupDelay : int32_t(stored);
}

}  // namespace

// With no cipher library supplied, the system one is used; Save applies the same fallback for the
// conversion.
OptionsWindow::OptionsWindow(OptionsServices services, QWidget* parent)
    : WindowManager(QStringLiteral("Setup"), parent),
      services_(std::move(services)),
      cipher_(services_.cipherLibrary != nullptr ? *services_.cipherLibrary
                                                 : SystemCipherLibrary()) {
    SetKeepsPosition(false);
}

OptionsWindow::~OptionsWindow() {
    // work_ is the record the cipher decrypts password fields into, so its bytes are wiped when
    // the window goes.
    cph::SecureWipe(&work_, sizeof work_);
}

int OptionsWindow::Initialize() {
    // A nonzero level from the base stops start-up with that level.
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    const Settings& settings = services_.settings;
    // The window shows, and converts from, the cipher the records are under now.
    oldEncType_ = CipherInUse();
    // The font and date format are copied from the running settings and edited in these members
    // until Save.
    font_ = {settings.fontType, settings.fontSize, settings.fontColour, settings.fontStyle};
    dateFormat_ = QString::fromStdString(settings.dateFormat);

    // The passwords file and the settings store's file must both be open; if either fails,
    // start-up ends with level 3 before any widget is built.
    if (services_.passwords.EnsureFileOpen() != CompletionLevel::Benign ||
        services_.store.file().EnsureFileOpen() != CompletionLevel::Benign) {
        return 3;
    }
    // The cipher is keyed once here; ValidateDatabase later switches its method to whatever the
    // records are under at that moment.
    if (cipher_.Init(services_.cipherKey, 1, kCipherDefaultMode) != 0) {
        Messages().Show(QStringLiteral("Error"), QString::fromStdString(cipher_.FailureMessage()),
                        MessageIcon::Stop, MessageButtons::Ok);
        return 3;
    }
    // The two password fields of work_ are the ones the cipher encrypts and decrypts.
    cipher_.AddField(work_.password, true);
    cipher_.AddField(work_.confirmPassword, true);
    cipher_.SetMethod(oldEncType_);

    setWindowTitle(QStringLiteral("Quillock Options"));
    auto* layout = new QVBoxLayout(this);
    sheet_ = new QTabWidget(this);
    sheet_->setObjectName(QStringLiteral("sheet"));
    // Every tab stays in view: the window is as wide as its tab row.
    sheet_->setUsesScrollButtons(false);
    layout->addWidget(sheet_);
    sheet_->addTab(BuildPreferencesTab(), QStringLiteral("Preferences"));
    sheet_->addTab(BuildSecurityTab(), QStringLiteral("Security"));
    sheet_->addTab(BuildEncryptionTab(), QStringLiteral("Encryption Type"));
    sheet_->addTab(BuildSendTab(), QStringLiteral("Send to Other Applications"));
    sheet_->addTab(BuildReportsTab(), QStringLiteral("Reports"));
    layout->addLayout(
        MakeOkCancelRow(QStringLiteral("&OK"), QStringLiteral("okButton"), ok_, cancel_));

    // Colouring is set up only after every tab exists, and refreshed at once so the current tab
    // shows its colours before any tab change.
    tabColors_.Init(*this, kSelectedTabColor, kSelectedTextColor, true, false, false,
                    kUnselectedTextColor, kNoColor);
    tabColors_.Refresh();
    WindowResizer().Init(*this, QSize(kMinimumWidth, kMinimumHeight));
    // Values are loaded last, since they go into the widgets built above.
    LoadValues();
    return 0;
}

QWidget* OptionsWindow::BuildPreferencesTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    skipCopyPaste_ =
        Check(page, "skipCopyPaste", "Skip Copy/Paste Buttons when tabbing through password form",
              "Copy/paste buttons in tab sequence?");
    hideClipboard_ = Check(page, "hideClipboard", "Hide Clipboard Contents",
                           "Hide clipboard display on passwords windows");
    layout->addWidget(skipCopyPaste_);
    layout->addWidget(hideClipboard_);
    layout->addStretch();
    return page;
}

QWidget* OptionsWindow::BuildSecurityTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    clearSeconds_ = Spin(page, "clearClipboardSeconds", 0, kMostClearSeconds,
                         "Enter # of seconds or 0 to disable");
    inactivityMinutes_ = Spin(page, "inactivityMinutes", 0, kMostInactivityMinutes,
                              "Enter # of minutes or 0 to disable");
    form->addRow(QStringLiteral("Clear clipboard contents after how many seconds:"), clearSeconds_);
    form->addRow(QStringLiteral("Close after how many minutes of inactivity:"), inactivityMinutes_);
    layout->addLayout(form);
    validate_ = new QPushButton(QStringLiteral("Validate database"), page);
    validate_->setObjectName(QStringLiteral("validateButton"));
    auto* row = new QHBoxLayout;
    row->addWidget(validate_);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

QWidget* OptionsWindow::BuildEncryptionTab() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* option = new QGroupBox(QStringLiteral("Encryption Type"), page);
    option->setObjectName(QStringLiteral("encryptionType"));
    auto* radios = new QVBoxLayout(option);
    encType_ = new QButtonGroup(this);
    for (int i = 0; i < int(std::size(kAlgorithms)); ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(kAlgorithms[i]), option);
        // Object names run from encType0 to encType6, one for each entry of kAlgorithms.
        radio->setObjectName(QStringLiteral("encType%1").arg(i));
        encType_->addButton(radio, i);
        radios->addWidget(radio);
    }
    radios->addStretch();
    layout->addWidget(option);
    auto* side = new QVBoxLayout;
    auto* note = new QLabel(QStringLiteral("Changing the encryption type will require a short\n"
                                           "delay while the database records are decrypted\n"
                                           "using the old encryption type and re-encrypted\n"
                                           "using the new encryption type (after the OK button\n"
                                           "is pressed).\n"
                                           "\n"
                                           "We also recommend that all other copies\n"
                                           "of Quillock and the Monitor be closed now\n"
                                           "and that you make a backup before proceeding."),
                            page);
    note->setObjectName(QStringLiteral("encryptionNote"));
    side->addWidget(note);
    backup_ = new QPushButton(QStringLiteral("&Make Backup"), page);
    backup_->setObjectName(QStringLiteral("backupButton"));
    auto* row = new QHBoxLayout;
    row->addWidget(backup_);
    row->addStretch();
    side->addLayout(row);
    side->addStretch();
    layout->addLayout(side, 1);
    return page;
}

QWidget* OptionsWindow::BuildSendTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    // The interval box's lowest value is the same floor GroupDelayOf applies, so the box cannot
    // hold a value that Save would raise.
    sendInterval_ = Spin(page, "sendInterval", kLowestGroupDelay, kMostGroupDelay, nullptr);
    groupSize_ = Spin(page, "groupSize", kFewestGroupCharacters, kMostGroupCharacters, nullptr);
    form->addRow(QStringLiteral("Send Interval (1/100ths of a second):"), sendInterval_);
    form->addRow(QStringLiteral("Maximum Number of Characters per Send Group:"), groupSize_);
    layout->addLayout(form);
    monitorAtStart_ = Check(page, "monitorAtStart", "Monitor Active at Startup", nullptr);
    layout->addWidget(monitorAtStart_);
    layout->addStretch();
    return page;
}

QWidget* OptionsWindow::BuildReportsTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    dateFormatList_ = new QComboBox(page);
    dateFormatList_->setObjectName(QStringLiteral("dateFormat"));
    dateFormatList_->addItems(DateFormatTexts());
    form->addRow(QStringLiteral("Date Format:"), dateFormatList_);
    layout->addLayout(form);
    fontButton_ = new QPushButton(QStringLiteral("Select Report Font"), page);
    fontButton_->setObjectName(QStringLiteral("fontButton"));
    sample_ = new QLabel(QStringLiteral("Sample Text"), page);
    sample_->setObjectName(QStringLiteral("sampleText"));
    auto* row = new QHBoxLayout;
    row->addWidget(fontButton_);
    row->addWidget(sample_, 1);
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

void OptionsWindow::LoadValues() {
    SettingsStore& store = services_.store;
    // Each setting is read from the store rather than from Settings, so the window shows what was
    // last saved.
    skipCopyPaste_->setChecked(store.GetConfigNumber("QL_Skip") != 0);
    clearSeconds_->setValue(int(store.GetConfigNumber("QL_CI")));
    inactivityMinutes_->setValue(int(store.GetConfigNumber("QL_IT")));
    hideClipboard_->setChecked(store.GetConfigNumber("QL_HC") != 0);
    // A stored delay below the floor is raised in the store itself, not only in the box.
    const int64_t groupDelay = store.GetConfigNumber("QL_GD");
    if (groupDelay < kLowestGroupDelay) {
        store.PutConfigNumber(kLowestGroupDelay, "QL_GD");
    }
    sendInterval_->setValue(GroupDelayOf(groupDelay));
    int64_t groupSize = store.GetConfigNumber("QL_BS");
    // A group size of 0 means it was never set: the default is stored, and Monitor Active at
    // Startup is switched on along with it.
    if (groupSize == 0) {
        groupSize = kDefaultGroupSize;
        store.PutConfigNumber(groupSize, "QL_BS");
        store.PutConfigNumber(1, "QL_MA");
    }
    groupSize_->setValue(int(groupSize));
    monitorAtStart_->setChecked(store.GetConfigNumber("QL_MA") != 0);

    // A stored type with no radio leaves none checked, and Save then keeps oldEncType_.
    if (QAbstractButton* radio = encType_->button(oldEncType_)) {
        radio->setChecked(true);
    }
    const QString text = DateFormatText(dateFormat_);
    // For example, a token missing from the table comes back from DateFormatText as itself, is not
    // found in the list, and is appended so the combo can show it.
    if (dateFormatList_->findText(text) < 0) {
        // A token this window does not offer is shown as it is and kept unless changed.
        dateFormatList_->addItem(text);
    }
    dateFormatList_->setCurrentText(text);
    ShowSample();
}

void OptionsWindow::ShowSample() {
    // The sample takes the font ReportQFont builds from font_ and the window's font; an invalid
    // colour clears the style sheet, so the label uses its normal text colour.
    sample_->setFont(ReportQFont(font_, font()));
    const QColor colour = ReportFontColor(font_);
    sample_->setStyleSheet(colour.isValid() ? QStringLiteral("color: %1").arg(colour.name())
                                            : QString());
}

bool OptionsWindow::HandleWindowEvent(QEvent* event) {
    // Closing is refused only while a conversion runs; at other times the base decides.
    if (event->type() == QEvent::Close && converting_) {
        // The conversion's progress window belongs to this one; it closes it when done.
        event->ignore();
        return true;
    }
    return WindowManager::HandleWindowEvent(event);
}

void OptionsWindow::HandleAcceptedControl(QWidget* control) {
    // Dispatches on the accepted control; a tab change on sheet_ redoes the tab colours, and
    // anything not handled here goes to the base.
    if (control == ok_) {
        Save();
    } else if (control == validate_) {
        ValidateDatabase();
    } else if (control == backup_) {
        // Without a backup hook the button does nothing.
        if (services_.makeBackup) {
            services_.makeBackup();
        }
    } else if (control == fontButton_) {
        SelectReportFont();
    } else if (control == sheet_) {
        tabColors_.Refresh();
    } else {
        WindowManager::HandleAcceptedControl(control);
    }
}

int32_t OptionsWindow::CipherInUse() {
    // A supplied cipherInUse wins; otherwise the type recorded in the store is used, and the
    // running settings' encType only when the store has none.
    return services_.cipherInUse
               ? services_.cipherInUse()
               : StoredCipherType(services_.store).value_or(services_.settings.encType);
}

void OptionsWindow::ValidateDatabase() {
    // What is blank is decided under the cipher the records are under when they are read.
    cipher_.SetMethod(CipherInUse());
    // The scratch record work_ and the cipher are lent to the removal; the result says whether it
    // ran to the end and how many records went.
    const ValidationResult result = RemoveEmptyPasswords(services_.passwords, cipher_, work_);
    // An unfinished run that removed nothing shows no message; a complete run reports its count
    // even when it is 0, as "0 empty record(s) removed."
    if (!result.complete && result.removed == 0) {
        return;
    }
    Messages().Show(
        QStringLiteral("Status"),
        QStringLiteral("Validation complete.  %1 empty record(s) removed.").arg(result.removed),
        MessageIcon::Information, MessageButtons::Ok);
}

void OptionsWindow::SelectReportFont() {
    const ChosenFont current{ReportQFont(font_, font()), ReportFontColor(font_)};
    // Cancelling leaves font_ and the sample as they were.
    const std::optional<ChosenFont> chosen = services_.chooseFont(this, current);
    if (!chosen) {
        return;
    }
    // The chosen font and colour are turned back into the stored font fields, then shown on the
    // sample.
    font_ = ReportFontOf(chosen->font, chosen->colour);
    ShowSample();
}

void OptionsWindow::Save() {
    SettingsStore& store = services_.store;
    Settings& settings = services_.settings;
    // Every number is written first; the block below then reloads Settings from the store.
    store.PutConfigNumber(skipCopyPaste_->isChecked() ? 1 : 0, "QL_Skip");
    store.PutConfigNumber(clearSeconds_->value(), "QL_CI");
    store.PutConfigNumber(inactivityMinutes_->value(), "QL_IT");
    store.PutConfigNumber(hideClipboard_->isChecked() ? 1 : 0, "QL_HC");
    store.PutConfigNumber(sendInterval_->value(), "QL_GD");
    store.PutConfigNumber(groupSize_->value(), "QL_BS");
    store.PutConfigNumber(monitorAtStart_->isChecked() ? 1 : 0, "QL_MA");
    // The running version is stored along with the options.
    store.PutConfigValue(settings.version, "QL_Version");

    // The program takes what the store now holds, so a write that failed leaves the setting
    // as it was in both.
    settings.skipCopyPaste = int(store.GetConfigNumber("QL_Skip"));
    settings.clipboardClearSeconds = int32_t(store.GetConfigNumber("QL_CI"));
    settings.inactivityMinutes = int32_t(store.GetConfigNumber("QL_IT"));
    // QL_Tray is not edited in this window, but it is reloaded with the rest.
    settings.tray = int32_t(store.GetConfigNumber("QL_Tray"));
    settings.hideClipboard = int(store.GetConfigNumber("QL_HC"));
    // The floor applies again on reading; for example, a stored 0 gives kLowestGroupDelay.
    settings.groupDelay = GroupDelayOf(store.GetConfigNumber("QL_GD"));
    const int64_t groupSize = store.GetConfigNumber("QL_BS");
    // As in LoadValues, 0 is read as unset and gives kDefaultGroupSize.
    settings.groupSize = groupSize == 0 ? kDefaultGroupSize : int(groupSize);
    settings.monitorAtStart = int(store.GetConfigNumber("QL_MA"));

    // A text not in the table, such as an unknown token shown as itself, keeps the previous token.
    dateFormat_ = DateFormatToken(dateFormatList_->currentText(), dateFormat_);
    store.PutConfigValue(dateFormat_.toStdString(), "DateFormat");
    store.PutConfigValue(font_.colour, "FontColour");
    store.PutConfigValue(font_.style, "FontStyle");
    store.PutConfigValue(font_.type, "FontType");
    store.PutConfigValue(font_.size, "FontSize");
    // Read back as the numbers were, so the settings hold what the store holds.
    settings.dateFormat = store.GetConfigValue("DateFormat");
    settings.fontColour = store.GetConfigValue("FontColour");
    settings.fontStyle = store.GetConfigValue("FontStyle");
    settings.fontType = store.GetConfigValue("FontType");
    settings.fontSize = store.GetConfigValue("FontSize");

    // No radio checked counts as no change.
    const int32_t newEncType = encType_->checkedId() < 0 ? oldEncType_ : encType_->checkedId();
    if (newEncType == oldEncType_) {
        // Same type: there is nothing to convert, so the window closes at once.
        Close(kRequestCompleted);
        return;
    }
    // EncType is stored by the conversion together with the records, and only when all of
    // them have been converted, so the setting never names an algorithm the records are not
    // under.
    if (services_.closeOtherWindows) {
        services_.closeOtherWindows(this);
    }
    // From here the window can be neither closed nor accepted again until the conversion's
    // callback runs.
    converting_ = true;
    ok_->setEnabled(false);
    cancel_->setEnabled(false);
    // Runs with this window as the parent of the progress window; the error manager and cipher
    // library fall back to the global ones when none were supplied.
    ConvertEncryptionType(
        oldEncType_, newEncType, this,
        {.passwords = services_.passwords,
         .settings = store,
         .cipherKey = services_.cipherKey,
         .errors = services_.errors != nullptr ? *services_.errors : GlobalErrorManager(),
         .library =
             services_.cipherLibrary != nullptr ? *services_.cipherLibrary : SystemCipherLibrary()},
        [this](const ConversionResult& result) {
            converting_ = false;
            // The running encType takes the type the conversion reports rather than newEncType.
            services_.settings.encType = result.encType;
            Close(kRequestCompleted);
        });
}

int OptionsWindow::Shutdown() {
    // The tab colouring and the cipher are released before the base shuts the window down.
    tabColors_.Kill();
    cipher_.Kill();
    return WindowManager::Shutdown();
}

OptionsWindow* OpenOptions(OptionsServices services, QWidget* parent) {
    auto* window = new OptionsWindow(std::move(services), parent);
    // Qt::Window makes it a top-level window even though it has a parent; a failed Start gives
    // nullptr.
    window->setWindowFlag(Qt::Window);
    return window->Start() ? window : nullptr;
}

}  // namespace ql
