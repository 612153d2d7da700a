/*
 * Add and change form for one user record. The General tab holds the name, the password and its
 * confirmation, the date of the last change, and the no-password check; the Preferences tab holds
 * the generator defaults. Initialize opens the users relation, primes a fresh record for an
 * insert, builds both tabs and shows record_. OK runs Save, which has TakeEntries write the
 * entries into a copy while wiping every password text, stamps the change time, checks the
 * required name, and stores an insert or updates against before_. Only then does the copy become
 * record_ and the form close. RunUpdateUsers is the entry point: a delete checks the user count,
 * the password and a Yes/No question, a change first confirms the password, and any other request
 * opens the form for an insert.
 */
#include "core/login/update_users.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "core/login/confirm_password.h"
#include "core/login/password_preferences.h"
#include "core/login/user_password.h"
#include "core/login/users_file.h"
#include "platform/runtime/message_service.h"
#include "platform/runtime/picture.h"
#include "platform/ui/stored_size.h"
#include "platform/ui/window_resizer.h"

namespace ql {
namespace {

// The generator's sizes; 0 leaves the size to the program-wide setting.
constexpr int kLargestPasswordSize = 128;

// A combo box over fixed choices; a stored value outside them shows as no choice.
template <size_t N>
QComboBox* ChoiceBox(QWidget* parent, const char* name, const std::array<const char*, N>& choices) {
    // Items follow the array's order, so a box's index is the index in its array.
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    for (const char* choice : choices) {
        box->addItem(QString::fromLatin1(choice));
    }
    return box;
}

void ShowChoice(QComboBox* box, const std::string& value) {
    // findText gives -1 for a value not in the box, and index -1 shows no choice.
    box->setCurrentIndex(box->findText(QString::fromStdString(value)));
}

// The choice into the field; with none shown the stored value stays, so a value this form
// does not offer is not lost by saving the user.
void TakeChoice(const QComboBox* box, Record& record, const char* field) {
    // A negative index means no choice is shown.
    if (box->currentIndex() >= 0) {
        record.SetText(field, box->currentText().toStdString());
    }
}

// Trailing blanks never counted in a password; clipped where the text is held, so no
// unwiped copy is left behind.
void ClipInPlace(std::string& text) {
    // Example: for "abc  ", end is 2 and keep is 3, so the two blanks are zeroed and cut off. All
    // blanks give npos and keep 0, so the whole text is zeroed and emptied. Only spaces count as
    // blanks here.
    const size_t end = text.find_last_not_of(' ');
    const size_t keep = end == std::string::npos ? 0 : end + 1;
    std::fill(text.begin() + std::ptrdiff_t(keep), text.end(), '\0');
    text.resize(keep);
}

}  // namespace

// record_ starts as a copy of the user; before_ keeps the record as read for UpdateRecord to
// compare against.
UpdateUsers::UpdateUsers(RelationManager& users, Record user, const Clock& clock, QWidget* parent)
    : WindowManager(QStringLiteral("UpdateUsers"), parent),
      users_(users),
      before_(std::move(user)),
      record_(before_),
      clock_(clock) {}

int UpdateUsers::Initialize() {
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    if (const CompletionLevel level = users_.OpenWithRelated(); level != CompletionLevel::Benign) {
        return int(level);
    }
    if (Request() == kInsertRecord) {
        // For an insert, the record passed in is replaced by a cleared, primed record of the file.
        users_.file().ClearAndPrime(record_);
    }
    setWindowTitle(Request() == kInsertRecord ? QStringLiteral("Adding User")
                                              : QStringLiteral("Changing User"));
    auto* layout = new QVBoxLayout(this);
    sheet_ = new QTabWidget(this);
    sheet_->setObjectName(QStringLiteral("sheet"));
    layout->addWidget(sheet_);
    sheet_->addTab(BuildGeneralTab(), QStringLiteral("General"));
    sheet_->addTab(BuildPreferencesTab(), QStringLiteral("Preferences"));
    layout->addLayout(
        MakeOkCancelRow(QStringLiteral("&OK"), QStringLiteral("okButton"), ok_, cancel_));

    // ShowRecord writes to controls on both tabs, so both must be built first.
    ShowRecord();
    // Save stops while Validate reports a control, which keeps a blank login name from being
    // stored.
    required_.Init(*this, QStringLiteral("Missing Information"),
                   QStringLiteral("@PROMPT must be entered."), false);
    required_.SetField(name_, QStringLiteral("Login Name"), {}, name_->toolTip(),
                       QStringLiteral("U_:Name"), false);
    WindowResizer().Init(*this, QSize(212, 146));
    name_->setFocus();
    return 0;
}

QWidget* UpdateUsers::BuildGeneralTab() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    name_ = new QLineEdit(page);
    name_->setObjectName(QStringLiteral("nameEntry"));
    LimitToStoredSize(*name_, 128);
    name_->setToolTip(QStringLiteral("Login Name"));
    name_->setProperty("required", true);
    password_ = new QLineEdit(page);
    password_->setObjectName(QStringLiteral("passwordEntry"));
    password_->setToolTip(QStringLiteral("Login Password"));
    confirm_ = new QLineEdit(page);
    confirm_->setObjectName(QStringLiteral("confirmPasswordEntry"));
    confirm_->setToolTip(QStringLiteral("Confirmation Password"));
    for (QLineEdit* entry : {password_, confirm_}) {
        entry->setEchoMode(QLineEdit::Password);
        entry->setMaxLength(128);
    }
    lastChanged_ = new QLabel(page);
    lastChanged_->setObjectName(QStringLiteral("lastChanged"));
    form->addRow(QStringLiteral("&Name:"), name_);
    form->addRow(QStringLiteral("&Password:"), password_);
    form->addRow(QStringLiteral("Confirm Password:"), confirm_);
    form->addRow(QStringLiteral("Last Changed:"), lastChanged_);
    // The form never shows a stored password, so for a user who has one, blank entries keep
    // it; he drops it with the check box instead, behind the password that opened the form.
    const bool hasPassword = Request() != kInsertRecord && !PasswordNotRequired(record_);
    noPassword_ = new QCheckBox(QStringLiteral("&No password required"), page);
    noPassword_->setObjectName(QStringLiteral("noPasswordCheck"));
    noPassword_->setVisible(hasPassword);
    // Checking the box clears and disables both entries, so a half-typed password cannot be stored
    // alongside "no password".
    connect(noPassword_, &QCheckBox::toggled, this, [this](bool none) {
        for (QLineEdit* entry : {password_, confirm_}) {
            entry->clear();
            entry->setEnabled(!none);
        }
    });
    // Row 3 comes after name, password and confirmation, which moves "Last Changed" below the
    // check box.
    form->insertRow(3, noPassword_);
    auto* tip = new QLabel(
        hasPassword
            ? QStringLiteral("Tip:  Leave the password blank to keep the current one.  Check\n"
                             "\"No password required\" if a password should not be required\n"
                             "to view password information for this user.")
            : QStringLiteral("Tip:  Leave the password blank (or enter \"Not Required\") if\n"
                             "a password should not be required to view password information\n"
                             "for this user."),
        page);
    tip->setObjectName(QStringLiteral("passwordTip"));
    form->addRow(tip);
    return page;
}

QWidget* UpdateUsers::BuildPreferencesTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    showPasswords_ = new QCheckBox(QStringLiteral("Show Passwords (instead of asterisks)"), page);
    showPasswords_->setObjectName(QStringLiteral("showPasswords"));
    layout->addWidget(showPasswords_);
    auto* defaults = new QGroupBox(QStringLiteral("Defaults"), page);
    auto* form = new QFormLayout(defaults);
    passwordSize_ = new QSpinBox(defaults);
    passwordSize_->setObjectName(QStringLiteral("passwordSize"));
    passwordSize_->setRange(0, kLargestPasswordSize);
    passwordType_ = ChoiceBox(defaults, "passwordType", kPasswordTypes);
    concatenationType_ = ChoiceBox(defaults, "concatenationType", kConcatenationTypes);
    form->addRow(QStringLiteral("Password Size:"), passwordSize_);
    form->addRow(QStringLiteral("Password Type:"), passwordType_);
    form->addRow(QStringLiteral("Concatenation Type:"), concatenationType_);
    layout->addWidget(defaults);
    layout->addStretch();
    return page;
}

void UpdateUsers::ShowRecord() {
    name_->setText(QString::fromStdString(record_.Clipped("U_:Name")));
    const int64_t date = record_.Number("U_:LastDateChanged");
    // A zero date means the record was never stamped, so the label stays empty. A date or time
    // that fails to format shows as empty text.
    if (date != 0) {
        const std::string day = Format(double(date), "@d4").value_or(std::string());
        const std::string time =
            Format(double(record_.Number("U_:LastTimeChanged")), "@t3").value_or(std::string());
        lastChanged_->setText(QStringLiteral("Last changed ") + QString::fromStdString(day) +
                              QLatin1Char(' ') + QString::fromStdString(time));
    }
    showPasswords_->setChecked(record_.Number("U_:ShowPasswords") != 0);
    // QSpinBox clamps the stored size into 0 to 128.
    passwordSize_->setValue(int(record_.Number("U_:PasswordSize")));
    // The type goes through RememberedPasswordType so older records still find their choice; the
    // separator is only clipped.
    ShowChoice(passwordType_, RememberedPasswordType(record_.Text("U_:PasswordType")));
    ShowChoice(concatenationType_, record_.Clipped("U_:ConcatenationType"));
}

void UpdateUsers::HandleAcceptedControl(QWidget* control) {
    if (control == ok_) {
        Save();
        return;
    }
    WindowManager::HandleAcceptedControl(control);
}

// Returns false when the passwords differ or cannot be stored, and then leaves the other fields
// alone. Either way, every copy of both entries is wiped before returning.
bool UpdateUsers::TakeEntries(Record& record) {
    QString passwordText = password_->text();
    QString confirmText = confirm_->text();
    std::string password = passwordText.toStdString();
    std::string confirm = confirmText.toStdString();
    ClipInPlace(password);
    ClipInPlace(confirm);
    WipeText(passwordText);
    WipeText(confirmText);
    bool taken = true;
    // The no-password check wins over anything typed.
    if (noPassword_->isChecked()) {
        SetNoPassword(record);
    } else if (password != confirm) {
        Messages().Show(QStringLiteral("Warning"), QStringLiteral("Passwords do not match."),
                        MessageIcon::Exclamation, MessageButtons::Ok);
        // The General tab is brought forward so the password entry can take focus.
        sheet_->setCurrentIndex(0);
        password_->setFocus();
        taken = false;
    } else if (password.empty()) {
        // Blank entries give a new user no password and leave a changed user's as it is (a
        // user without one keeps none, one with a password keeps it).
        if (Request() == kInsertRecord) {
            SetNoPassword(record);
        }
    } else if (!SetUserPassword(record, password)) {
        Messages().Show(QStringLiteral("Warning"),
                        QStringLiteral("The password could not be stored: not enough memory."),
                        MessageIcon::Stop, MessageButtons::Ok);
        taken = false;
    }
    WipeText(password);
    WipeText(confirm);
    if (!taken) {
        return false;
    }
    // The name is stored as typed, without clipping.
    record.SetText("U_:Name", name_->text().toStdString());
    record.SetNumber("U_:ShowPasswords", showPasswords_->isChecked() ? 1 : 0);
    record.SetNumber("U_:PasswordSize", passwordSize_->value());
    TakeChoice(passwordType_, record, "U_:PasswordType");
    TakeChoice(concatenationType_, record, "U_:ConcatenationType");
    return true;
}

void UpdateUsers::Save() {
    // Working on a copy leaves record_ untouched and the form open when any later step fails.
    Record candidate = record_;
    if (!TakeEntries(candidate)) {
        return;
    }
    // Today and Hundredths give the date and time that ShowRecord formats as @d4 and @t3.
    candidate.SetNumber("U_:LastDateChanged", clock_.Today());
    candidate.SetNumber("U_:LastTimeChanged", clock_.Hundredths());
    if (required_.Validate(false) != nullptr) {
        return;
    }
    // An insert stores the primed record in the file; a change goes through the relation, with
    // before_ as the record it was read as. A level other than Benign keeps the form open.
    const CompletionLevel level = Request() == kInsertRecord
                                      ? users_.file().StorePrimedRecord(candidate)
                                      : users_.UpdateRecord(candidate, before_);
    if (level != CompletionLevel::Benign) {
        return;
    }
    // record_ takes the new values only after the store succeeded.
    record_ = std::move(candidate);
    password_->clear();
    confirm_->clear();
    Close(kRequestCompleted);
}

int UpdateUsers::Shutdown() {
    // Clears both entries however the form closes; password_ is null when Initialize stopped
    // before building the tabs.
    if (password_ != nullptr) {
        password_->clear();
        confirm_->clear();
    }
    return WindowManager::Shutdown();
}

namespace {

// Steps run in this order: open the relation, count the users, refuse to delete the last one,
// confirm his password, ask Yes/No, then delete. Every return path here and in the callback calls
// done once, always with the user as passed.
void DeleteUser(QWidget* caller, Record user, RelationManager& users, UpdateUsersHandler done) {
    if (users.OpenWithRelated() != CompletionLevel::Benign) {
        done(WindowManager::kRequestCancelled, user);
        return;
    }
    const int64_t count = CountUsers(users.file());
    // A negative count means counting failed, so nothing is deleted.
    if (count < 0) {
        done(WindowManager::kRequestCancelled, user);
        return;
    }
    // The last user is never deleted, so at least one user always remains.
    if (count <= 1) {
        Messages().Show(QStringLiteral("Cannot Delete"),
                        QStringLiteral("You must have at least one user."),
                        MessageIcon::Exclamation, MessageButtons::Ok);
        done(WindowManager::kRequestCancelled, user);
        return;
    }
    // users is captured by reference, so the relation must outlive the password window.
    ConfirmUserPassword(caller, user, [user, &users, done = std::move(done)](int response) mutable {
        if (response != WindowManager::kRequestCompleted) {
            done(WindowManager::kRequestCancelled, user);
            return;
        }
        const MessageButton answer = Messages().Show(
            QStringLiteral("Confirm Delete"),
            QStringLiteral("Are you sure you want to delete the highlighted record?"),
            MessageIcon::Question, MessageButtons::YesNo, MessageButton::No);
        // Anything but Yes cancels; the question's default answer is No.
        if (answer != MessageButton::Yes) {
            done(WindowManager::kRequestCancelled, user);
            return;
        }
        // The relation takes the user's password records with him, in one transaction.
        const CompletionLevel level = users.DeleteRecord(user);
        done(level == CompletionLevel::Benign ? WindowManager::kRequestCompleted
                                              : WindowManager::kRequestCancelled,
             user);
    });
}

void OpenForm(QWidget* caller, int request, const Record& user, RelationManager& users,
              const Clock& clock, UpdateUsersHandler done) {
    auto* form = new UpdateUsers(users, user, clock, caller);
    // The request is set before Run, because Initialize and BuildGeneralTab read it.
    form->SetRequest(request);
    form->Run(caller,
              [form, done = std::move(done)](int response) { done(response, form->Stored()); });
}

}  // namespace

void RunUpdateUsers(QWidget* caller, int request, const Record& user, RelationManager& users,
                    const Clock& clock, UpdateUsersHandler done) {
    // Anything but delete or change, kInsertRecord included, opens the form for an insert.
    switch (request) {
        case WindowManager::kDeleteRecord:
            DeleteUser(caller, user, users, std::move(done));
            return;
        case WindowManager::kChangeRecord:
            // The user's own password opens his record: the form is never shown to
            // someone who does not know it.
            ConfirmUserPassword(
                caller, user,
                [caller, user, &users, &clock, done = std::move(done)](int response) mutable {
                    if (response != WindowManager::kRequestCompleted) {
                        done(WindowManager::kRequestCancelled, user);
                        return;
                    }
                    OpenForm(caller, WindowManager::kChangeRecord, user, users, clock,
                             std::move(done));
                });
            return;
        default:
            OpenForm(caller, WindowManager::kInsertRecord, user, users, clock, std::move(done));
            return;
    }
}

}  // namespace ql
