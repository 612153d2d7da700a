/*
 * Builds and runs the password generator window. Initialize picks the starting type, size and
 * separator from the user's record, then from the program settings, then from defaults. It then
 * lays out the option groups and starts reading the word list without waiting for it.
 * ApplyTypeRules runs again on every type toggle and after the words arrive: it enables the size
 * or the separator box, sets the size range and decides whether OK can be pressed. OK and Fast
 * Generate both go through Generate, which writes the password into the passwords record and onto
 * the clipboard. Only OK then stores the choices before closing.
 */
#include "passwords/form/generate_password.h"

#include <sodium.h>

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "core/dictionary/file_manager.h"
#include "core/helpers/form_controls.h"
#include "core/settings/settings_store.h"
#include "platform/runtime/message_service.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/window_resizer.h"

namespace ql {
namespace {

// Settings keys under which a successful OK stores the last size, type and separator; Initialize
// reads them back when the user's record has none.
constexpr const char* kSaveSize = "SaveSize";
constexpr const char* kSaveType = "SaveType";
constexpr const char* kSaveConc = "SaveConc";
// "Fast Generate" and a first use without any remembered size draw the size from here.
constexpr int kQuickSizeLow = 6;
constexpr int kQuickSizeHigh = 12;
// How often the window looks whether the word list has been read.
constexpr int kWordsWaitMs = 20;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// One radio button of an option group: its value is kept in the button's "value" property, which
// CheckedValue and CheckValue compare; its label marks the mnemonic with &; its object name is how
// the button is found.
struct Choice {
    const char* value;
    const char* label;
    const char* objectName;
};

// The buttons appear in this order, and TakeOk focuses the first of them when no type is checked.
constexpr Choice kTypes[] = {
    {kTypeWord, "Wor&d", "typeWord"},
    {kTypeConcatenatedWords, "&Concatenated Words", "typeConcatenatedWords"},
    {kTypeAlphabetOnly, "Alphabet Only", "typeAlphabetOnly"},
    {kTypeAlphanumeric, "Alpha&numeric", "typeAlphanumeric"},
    {kTypeAllCharacters, "A&ll Characters", "typeAllCharacters"},
};

// A separator value that matches none of these, blank included, makes GeneratePasswordByType join
// the words with a random digit.
constexpr Choice kSeparators[] = {
    {kSeparatorPlusSign, "&Plus Sign", "separatorPlusSign"},
    {kSeparatorHyphen, "&Hyphen", "separatorHyphen"},
    {kSeparatorNumber, "N&umber", "separatorNumber"},
};

// The value of the checked button of an option group, blank when none is checked.
QString CheckedValue(const QButtonGroup* group) {
    const QAbstractButton* checked = group->checkedButton();
    return checked != nullptr ? checked->property("value").toString() : QString();
}

void CheckValue(QButtonGroup* group, const QString& value) {
    // An option whose value matches none of its buttons shows none checked.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons()) {
        button->setChecked(button->property("value").toString() == value);
    }
    // Exclusivity is off during the loop because an exclusive group will not let its checked
    // button be unchecked; switching it back on keeps later clicks one-at-a-time.
    group->setExclusive(true);
}

// Makes one radio button per choice as children of box, in array order, adds them to a new group
// owned by box, and places them in layout; none starts checked.
QButtonGroup* OptionGroup(QGroupBox* box, const Choice* choices, size_t count, QBoxLayout* layout) {
    auto* group = new QButtonGroup(box);
    for (size_t i = 0; i < count; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(choices[i].label), box);
        radio->setObjectName(QString::fromUtf8(choices[i].objectName));
        radio->setProperty("value", QString::fromUtf8(choices[i].value));
        group->addButton(radio);
        layout->addWidget(radio);
    }
    return group;
}

}  // namespace

// Only stores its collaborators; the widgets, and so Type, Size and Separator, exist only after
// Initialize has run.
GeneratePasswordWindow::GeneratePasswordWindow(GeneratorServices services, Record& user,
                                               Record& passwords, QWidget* parent)
    : WindowManager(QStringLiteral("GeneratePassword"), parent),
      services_(std::move(services)),
      user_(user),
      passwords_(passwords) {}

QString GeneratePasswordWindow::Type() const {
    return CheckedValue(types_);
}

int GeneratePasswordWindow::Size() const {
    return size_->value();
}

QString GeneratePasswordWindow::Separator() const {
    return CheckedValue(separators_);
}

int GeneratePasswordWindow::Initialize() {
    // A nonzero level from the base class is passed straight back, and nothing is built.
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    // The remembered choices: the user's own, else the program's, else the defaults.
    int size = static_cast<int>(user_.Number("U_:PasswordSize"));
    // A size of 0 is treated as absent: it falls through to the settings, then to a random size
    // from 6 to 12.
    if (size == 0) {
        size = static_cast<int>(services_.settings.GetConfigNumber(kSaveSize));
    }
    if (size == 0) {
        size = RandomBetween(kQuickSizeLow, kQuickSizeHigh);
    }
    // An empty result for the stored type falls back to the settings, then to Alphanumeric.
    QString type = Q(RememberedPasswordType(user_.Text("U_:PasswordType")));
    if (type.isEmpty()) {
        type = Q(RememberedPasswordType(services_.settings.GetConfigValue(kSaveType))).trimmed();
    }
    if (type.isEmpty()) {
        type = QString::fromUtf8(kTypeAlphanumeric);
    }
    // A blank separator is kept: no separator button is then checked, and generating with it joins
    // the words by a random digit.
    QString separator = Q(user_.Clipped("U_:ConcatenationType"));
    if (separator.isEmpty()) {
        separator = Q(services_.settings.GetConfigValue(kSaveConc)).trimmed();
    }

    // The word list is read once per program, beside the window: it never holds it up.
    services_.words.Load();
    // Set here so that words_ is non-empty before ShowChoices runs ApplyTypeRules, which reads it;
    // TakeWords takes the list again once the source is Ready.
    words_ = services_.words.Words();

    setWindowTitle(tr("Generate Password"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    typeGroup_ = new QGroupBox(tr("Password Type"), this);
    typeGroup_->setObjectName(QStringLiteral("typeGroup"));
    auto* typeLayout = new QVBoxLayout(typeGroup_);
    types_ = OptionGroup(typeGroup_, kTypes, std::size(kTypes), typeLayout);
    top->addWidget(typeGroup_);

    auto* right = new QVBoxLayout;
    auto* sizeRow = new QHBoxLayout;
    auto* sizePrompt = new QLabel(tr("&Size:"), this);
    size_ = new QSpinBox(this);
    size_->setObjectName(QStringLiteral("sizeSpin"));
    sizePrompt->setBuddy(size_);
    sizeRow->addWidget(sizePrompt);
    sizeRow->addWidget(size_);
    sizeRow->addWidget(new QLabel(tr("characters"), this));
    right->addLayout(sizeRow);
    separatorGroup_ = new QGroupBox(tr("Type Of Concatenation"), this);
    separatorGroup_->setObjectName(QStringLiteral("separatorGroup"));
    auto* separatorLayout = new QVBoxLayout(separatorGroup_);
    separators_ =
        OptionGroup(separatorGroup_, kSeparators, std::size(kSeparators), separatorLayout);
    right->addWidget(separatorGroup_);
    top->addLayout(right);
    layout->addLayout(top);
    wordsState_ = new QLabel(tr("Reading the word list..."), this);
    wordsState_->setObjectName(QStringLiteral("wordListState"));
    layout->addWidget(wordsState_);

    auto* buttons = new QHBoxLayout;
    // Helper buttons are not auto-default, so only OK, made default below, answers Enter.
    auto button = [this, buttons](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch();
    ok_ = button("okButton", tr("&OK"));
    ok_->setDefault(true);
    // fast_ stays null when the service turns this option off.
    if (services_.fastGenerate) {
        fast_ = button("fastGenerateButton", tr("Fast Generat&e"));
    }
    cancel_ = button("cancelButton", tr("Cancel"));
    layout->addLayout(buttons);
    // Cancel closes with kRequestCancelled and never reaches Generate, so the passwords record
    // keeps its content.
    SetCloseButton(cancel_, kRequestCancelled);
    // A switch toggles two buttons and so runs the rules twice; each run reads only the type
    // checked at that moment, so the second run settles the state.
    connect(types_, &QButtonGroup::buttonToggled, this, [this] { ApplyTypeRules(); });

    ShowChoices(type, size, separator);
    // The dialog-unit size 200 by 89, converted to pixels and grown to at least the layout's size
    // hint.
    resize(DialogUnitsToPixels(*this, QSize(200, 89)).expandedTo(sizeHint()));
    // When the list is already read, no timer is made and wordsWait_ stays null, which TakeWords
    // checks before stopping it.
    if (services_.words.Ready()) {
        TakeWords();
    } else {
        wordsWait_ = new QTimer(this);
        wordsWait_->setInterval(kWordsWaitMs);
        // Polls on the GUI thread every 20 ms; TakeWords stops the timer at the first Ready.
        connect(wordsWait_, &QTimer::timeout, this, [this] {
            if (services_.words.Ready()) {
                TakeWords();
            }
        });
        wordsWait_->start();
    }
    return 0;
}

void GeneratePasswordWindow::TakeWords() {
    if (wordsWait_ != nullptr) {
        wordsWait_->stop();
    }
    words_ = services_.words.Words();
    wordsState_->hide();
    // Runs again because the Word size range and OK's enabled state depend on the list just taken.
    ApplyTypeRules();
    // A Words file that cannot be read is told as one that cannot be opened; the word kinds
    // then say that there are no words.
    if (const std::optional<StorageError> failure = services_.words.TakeFailure()) {
        services_.words.file().ReportStoredError(kErrorFileOpen, *failure);
    }
}

void GeneratePasswordWindow::ShowChoices(const QString& type, int size, const QString& separator) {
    CheckValue(types_, type);
    CheckValue(separators_, separator);
    // The range is set before the value because QSpinBox clamps setValue to its current range: a
    // remembered 120 under the default 0..99 range would become 99.
    ApplyTypeRules();
    size_->setValue(size);
}

void GeneratePasswordWindow::ApplyTypeRules() {
    const QString type = Type();
    const bool joined = type == QLatin1String(kTypeConcatenatedWords);
    // Concatenated Words ignores the size, so its spin box is off, and only that type uses the
    // separator.
    size_->setEnabled(!joined);
    separatorGroup_->setEnabled(joined);
    // A size is bounded by what it can give: the password field's width, and for a word
    // the lengths the word list has.
    if (type == QLatin1String(kTypeWord) && !words_->Empty()) {
        // For example, a list whose words run from 2 to 15 letters limits Word to 2..15. An empty
        // list falls to 1..128, and GeneratePasswordByType then refuses Word.
        size_->setRange(words_->ShortestLength(), words_->LongestLength());
    } else {
        size_->setRange(kSmallestPasswordSize, kLargestPasswordSize);
    }
    // The kinds made of words wait for the list; the others need none.
    const bool ofWords = type == QLatin1String(kTypeWord) || joined;
    ok_->setEnabled(!ofWords || services_.words.Ready());
}

bool GeneratePasswordWindow::Generate(const QString& type, int size, const QString& separator) {
    GeneratedPassword made =
        GeneratePasswordByType(type.toStdString(), size, separator.toStdString(), *words_);
    // A problem ends here with nothing written. A warning, such as Word finding no word of that
    // size, is shown, and the password is still used.
    if (!made.Made()) {
        Messages().Show(tr("Warning"), made.problem, MessageIcon::Exclamation, MessageButtons::Ok);
        return false;
    }
    if (!made.warning.isEmpty()) {
        Messages().Show(tr("Warning"), made.warning, MessageIcon::Exclamation, MessageButtons::Ok);
    }
    passwords_.SetText("P_:Password", made.password);
    passwords_.SetText("P_:ConfirmPassword", made.password);
    services_.clipboard.SetText(QString::fromStdString(made.password));
    // Wipes the local string's bytes once the record and clipboard calls have returned.
    sodium_memzero(made.password.data(), made.password.size());
    return true;
}

void GeneratePasswordWindow::TakeOk() {
    const QString type = Type();
    // With no type checked, focus goes to the first type button, and nothing is generated or
    // stored.
    if (type.isEmpty()) {
        SelectControl(types_->buttons().front());
        return;
    }
    const int size = Size();
    const QString separator = Separator();
    // On failure, focus goes to the control most likely at fault: the checked type button for
    // Concatenated Words, whose size box is disabled, and otherwise the size box.
    if (!Generate(type, size, separator)) {
        SelectControl(type == QLatin1String(kTypeConcatenatedWords)
                          ? static_cast<QWidget*>(types_->checkedButton())
                          : size_);
        return;
    }
    // Reached only after a password was made; the choices are stored program-wide and in the
    // user's record, which is then written back.
    SettingsStore& settings = services_.settings;
    settings.PutConfigNumber(size, kSaveSize);
    settings.PutConfigValue(type.toStdString(), kSaveType);
    settings.PutConfigValue(separator.toStdString(), kSaveConc);
    user_.SetNumber("U_:PasswordSize", size);
    user_.SetText("U_:PasswordType", type.toStdString());
    user_.SetText("U_:ConcatenationType", separator.toStdString());
    services_.users.UpdateRecord(user_);
    Close(kRequestCompleted);
}

void GeneratePasswordWindow::TakeFastGenerate() {
    // A quick alphanumeric password; the remembered choices stay as they are.
    if (Generate(QString::fromUtf8(kTypeAlphanumeric), RandomBetween(kQuickSizeLow, kQuickSizeHigh),
                 QString())) {
        Close(kRequestCompleted);
    }
}

// OK and Fast Generate close the window only when Generate succeeds; every other accepted control
// goes to the base class.
void GeneratePasswordWindow::HandleAcceptedControl(QWidget* control) {
    if (control == ok_) {
        TakeOk();
    } else if (control == fast_) {
        TakeFastGenerate();
    } else {
        WindowManager::HandleAcceptedControl(control);
    }
}

GeneratePasswordWindow* GeneratePassword(QWidget* caller, GeneratorServices services, Record& user,
                                         Record& passwords, WindowManager::DoneHandler done) {
    // Created without a parent; Run receives the caller and done.
    auto* window = new GeneratePasswordWindow(std::move(services), user, passwords);
    window->Run(caller, std::move(done));
    return window;
}

}  // namespace ql
