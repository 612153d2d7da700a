#pragma once

#include <functional>

#include "core/dictionary/relation_manager.h"
#include "core/helpers/required_fields.h"
#include "platform/runtime/clock.h"
#include "platform/storage/record.h"
#include "platform/ui/window_manager.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace ql {

// The form "Update User Information" ("Adding User", "Changing User") for one Users
// record. Tab "General": "nameEntry", "passwordEntry", "confirmPasswordEntry",
// "lastChanged"; tab "Preferences": "showPasswords", "passwordSize", "passwordType",
// "concatenationType"; "okButton", "cancelButton".
//
// The password entries always start empty; a stored password is never shown. On OK:
// entries that differ are refused ("Passwords do not match."); both empty give a new
// user no password ("Not Required") and keep a changed user's password as it was;
// "Not Required" typed in both gives no password; any other text is stored as its
// hashes. A change goes through the relation manager, so a new name is carried into the
// user's password records.
class UpdateUsers : public WindowManager {
    Q_OBJECT

  public:
    // `user` is the record to change (as read), or ignored for kInsertRecord; the request
    // is set with SetRequest before the form is run.
    UpdateUsers(RelationManager& users, Record user, const Clock& clock, QWidget* parent = nullptr);

    // The record as stored once the response is kRequestCompleted.
    const Record& Stored() const { return record_; }

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;
    int Shutdown() override;

  private:
    QWidget* BuildGeneralTab();
    QWidget* BuildPreferencesTab();
    void ShowRecord();
    // Takes the entries into `record`; false (told) when the passwords do not match.
    bool TakeEntries(Record& record);
    void Save();

    RelationManager& users_;
    Record before_;  // the record as it was read
    Record record_;
    const Clock& clock_;
    RequiredFieldsClass required_;
    QTabWidget* sheet_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QCheckBox* noPassword_ = nullptr;  // a changed user's one way to drop his password
    QLabel* lastChanged_ = nullptr;
    QCheckBox* showPasswords_ = nullptr;
    QSpinBox* passwordSize_ = nullptr;
    QComboBox* passwordType_ = nullptr;
    QComboBox* concatenationType_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The update procedure of the users list: for kInsertRecord and kChangeRecord the form
// above, for kDeleteRecord the delete without a form. A change or delete of a user who
// has a password asks it first (ConfirmPassword); anything but a confirmed password ends
// the request. The last user is never deleted ("You must have at least one user."); a
// delete is confirmed by the user and takes the user's password records with it.
// done receives the response and the record as stored (as it was, for a delete).
using UpdateUsersHandler = std::function<void(int response, const Record& user)>;
void RunUpdateUsers(QWidget* caller, int request, const Record& user, RelationManager& users,
                    const Clock& clock, UpdateUsersHandler done);

}  // namespace ql
