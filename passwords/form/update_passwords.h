#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/cipher/cipher_manager.h"
#include "core/dictionary/file_manager.h"
#include "core/helpers/lookup_hot_key.h"
#include "core/helpers/required_fields.h"
#include "core/helpers/tab_color.h"
#include "platform/desktop/desktop.h"
#include "platform/storage/record.h"
#include "platform/ui/window_manager.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace ql {

class Clock;
class Dictionary;
class Clipboard;
class FieldChecks;
class SendQueues;
class WordSource;
class SettingsStore;
struct Settings;

// The default send scripts, stored into an empty ScriptPaste file in this order.
const std::vector<std::string>& DefaultSendScripts();

// What the password form works with. The references must outlive the form.
struct PasswordFormServices {
    Dictionary& dictionary;  // Passwords, Users, ScriptPaste, Words
    const Clock& clock;
    Desktop& desktop;  // the open windows offered as titles to locate
    Clipboard& clipboard;
    SettingsStore& settingsStore;  // the generator's remembered choices
    const Settings& settings;      // QL_HC, QL_Skip, EncType
    std::string cipherKey;
    // Told when a watched record changes or goes ('C' for the user); none in tests that
    // do not watch.
    SendQueues* queues = nullptr;
    CipherLibrary* cipherLibrary = nullptr;  // nullptr: the system's
    WordSource& words;                       // the generator's word list
    // "List All Keys": shows the key names of the send scripts (SelectKeys). The button is
    // disabled while none is given.
    std::function<void(QWidget* caller)> selectKeys;
    // The tray monitor's reduced editor: its own texts (FormTexts); no paste and copy buttons
    // beside the one-line fields, "List All Keys", "Add to Defaults", "Direct Send", expiry and
    // files pages, clipboard box, last-changed line or "Fast Generate"; a password mismatch is
    // told under "Cannot Save Changes".
    bool monitorEditor = false;
    // The field cipher the records are under now (EncType read from the file), a change made
    // by another program taken up by the program. Asked when a record is deciphered and again
    // inside the write transaction of its save. None: settings.encType.
    std::function<int32_t()> cipherInUse = {};
};

// The cipher in use as the services tell it.
int32_t CipherInUse(const PasswordFormServices& services);

// Enciphers the password of `record` (P_:Password, as typed) into both its password fields
// with `cipher`, whose two registered fields are `password` and `confirm`; the copy of the
// typed text is wiped on the way. False, the record untouched, when the cipher fails.
bool EncipherRecordPasswords(CipherManager& cipher, std::array<char, kCipherFieldSize>& password,
                             std::array<char, kCipherFieldSize>& confirm, Record& record);

// The form "Update the Passwords File" that adds (request 1), changes (2) or deletes (3)
// one Passwords record of the user. `record` is the caller's buffer: for a change or a
// delete the record as read (password fields as stored), for an insert the primed buffer,
// or, when copying, the record copied as read (its row included) with its password in clear:
// the copy keeps every field and the stored file, and gets a new ID and change stamp. A completed
// insert or change leaves it as stored (password fields enciphered); a delete is made at once with
// a confirmation and the form never shows. `user` is the logged-in Users record; its
// U_:LastNameUsed is written back on completion.
//
// Controls by object name: the sheet "sheet" with the pages "General", "Notes", "More
// Notes", "Settings for Send", "Expiry", "Files"; entries "serviceEntry", "urlEntry",
// "nameEntry", "passwordEntry", "confirmPasswordEntry", "notesEntry", "moreNotesEntry";
// beside each of the six text fields "paste<Field>Button" and "copy<Field>Button"
// (Field: Service, Url, Name, Password, Notes, MoreNotes); "generateButton"; the combo
// "pasteCombo" with "listKeysButton" and "addDefaultsButton"; "waitSpin",
// "directSendCheck", the combo "windowTitleCombo" with "advancedButton", "monitorCheck",
// "intervalSpin" with its note "intervalNote" and "tipButton"; "expiryDateEntry" with
// "expirySelectButton", "expiryIntervalSpin"; "filenameEntry" with "programSelectButton" and
// "testButton"; "encryptedFilenameEntry" with "encryptButton" and "saveToDiskButton"; the clipboard
// box "clipboardBox"; "okButton", "cancelButton" and the label "lastChangedLabel".
class UpdatePasswordsWindow : public WindowManager {
    Q_OBJECT

  public:
    UpdatePasswordsWindow(PasswordFormServices& services, Record& user, Record& record,
                          QWidget* parent = nullptr);
    ~UpdatePasswordsWindow() override;

    // The open windows' titles the window-title combo offers (the form's own list).
    const std::vector<WindowInfo>& WindowList() const { return windows_; }
    // The scripts the send-script combo offers.
    QStringList ScriptList() const;

  protected:
    int Initialize() override;
    bool HandleWindowEvent(QEvent* event) override;
    bool HandleFieldEvent(QWidget* control, QEvent* event) override;
    void HandleAcceptedControl(QWidget* control) override;
    int Shutdown() override;

  private:
    struct TextField {
        const char* field;
        QWidget* entry;
        QPushButton* paste;
        QPushButton* copy;
    };

    int DeleteAtOnce();
    void PrimeInsert();
    void FillDefaultScripts();
    void SeedDefaultScripts();
    void BuildWindow();
    void ReduceForMonitorEditor();
    QWidget* BuildGeneralPage();
    QWidget* BuildNotesPage(const char* field, const QString& prompt, const QString& tip,
                            QPlainTextEdit*& entry, const char* name, const char* title);
    QWidget* BuildSendPage();
    QWidget* BuildExpiryPage();
    QWidget* BuildFilesPage();
    // The bytes the record's field holds: what its entry accepts.
    int FieldWidth(const char* field) const {
        return static_cast<int>(record_.schema().fields.at(record_.IndexOf(field)).size);
    }
    void PrefillWebAddress();
    bool DecipherForChange();

    void ToBuffer();
    void FromBuffer();
    void UpdateControlStates();
    void RefreshClipboardBox();
    void RefreshWindowList();
    void ShowLastChanged();

    void PasteInto(const TextField& field);
    void CopyFrom(const TextField& field);
    void TakeGenerate();
    void TakeListKeys();
    void TakeAddToDefaults();
    bool CheckWaitSpin();
    bool CheckWindowTitle();
    void TakeAdvanced();
    void TakeExpirySelect();
    void TakeProgramSelect();
    void TakeTest();
    void TakeEncrypt();
    void TakeSaveToDisk();
    void TakeOk();
    bool CheckDuplicates();
    void CompleteForm();
    bool StoreRecord();
    // Why the record cannot be enciphered for its write: a title and a text.
    struct Refusal {
        QString title;
        QString text;
    };
    std::optional<Refusal> EncipherForStore();
    void Fail(const QString& text, QWidget* focus, const QString& title = QStringLiteral("Error"));

    PasswordFormServices& services_;
    Record& user_;
    Record& record_;
    Record before_;
    int request_ = 0;
    bool copying_ = false;  // an insert of a copy of another record
    bool monitorAtOpen_ = false;
    std::vector<FileManager*> openedFiles_;

    CipherManager cipher_;
    int32_t method_ = 0;  // the cipher the form deciphered and enciphers with
    std::array<char, kCipherFieldSize> password_{};
    std::array<char, kCipherFieldSize> confirmPassword_{};
    RequiredFieldsClass required_;
    TabColorClass tabColors_;
    LookupHotKey hotKey_;
    bool helpersReady_ = false;
    FieldChecks* fieldChecks_ = nullptr;

    std::vector<QString> scripts_;
    std::vector<WindowInfo> windows_;
    // A file read by "Encrypt" in this session, stored with the record on completion.
    std::optional<std::vector<uint8_t>> newFile_;

    QTabWidget* sheet_ = nullptr;
    std::vector<TextField> textFields_;
    QLineEdit* service_ = nullptr;
    QLineEdit* url_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* password_entry_ = nullptr;
    QLineEdit* confirm_entry_ = nullptr;
    QPushButton* generate_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QPlainTextEdit* moreNotes_ = nullptr;
    QComboBox* paste_ = nullptr;
    QPushButton* listKeys_ = nullptr;
    QPushButton* addDefaults_ = nullptr;
    QSpinBox* wait_ = nullptr;
    QCheckBox* directSend_ = nullptr;
    QComboBox* windowTitle_ = nullptr;
    QPushButton* advanced_ = nullptr;
    QCheckBox* monitor_ = nullptr;
    QLabel* intervalPrompt_ = nullptr;
    QSpinBox* interval_ = nullptr;
    QLabel* intervalText_ = nullptr;
    QPushButton* tip_ = nullptr;
    QLineEdit* expiryDate_ = nullptr;
    QPushButton* expirySelect_ = nullptr;
    QSpinBox* expiryInterval_ = nullptr;
    QLineEdit* filename_ = nullptr;
    QPushButton* programSelect_ = nullptr;
    QPushButton* test_ = nullptr;
    QLineEdit* encryptedFilename_ = nullptr;
    QPushButton* encrypt_ = nullptr;
    QPushButton* saveToDisk_ = nullptr;
    QLabel* clipboardPrompt_ = nullptr;
    QLineEdit* clipboardBox_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* lastChanged_ = nullptr;
};

// Runs the form for the request, window-modal to the caller; done gets the response
// (1 completed, 2 cancelled), also for a delete, which never shows the form. Returns the
// window, which deletes itself after done has returned.
UpdatePasswordsWindow* UpdatePasswords(QWidget* caller, PasswordFormServices& services,
                                       Record& user, Record& record, int request,
                                       WindowManager::DoneHandler done);

}  // namespace ql
