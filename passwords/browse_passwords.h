#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "core/cipher/password_cipher.h"
#include "core/helpers/lookup_hot_key.h"
#include "core/helpers/tab_color.h"
#include "core/login/user_session.h"
#include "passwords/form/update_passwords.h"
#include "passwords/send/password_decipher.h"
#include "platform/storage/record.h"
#include "platform/ui/window_manager.h"

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace ql {

class Application;
class PasswordList;
class PopupMenuManager;
class RecordLauncher;

// What a password browse may be given in place of the desktop's own services.
struct BrowseOptions {
    RecordLauncher* launcher = nullptr;      // nullptr: the desktop's URL handler and programs
    QString keyCodesFile;                    // the form's "List All Keys"; empty: KeyCodesPath()
    CipherLibrary* cipherLibrary = nullptr;  // nullptr: the system's
};

// The service a copy of a record is stored under: "Copy of " and the service, or, for a
// service that already begins with "Copy of ", that service, a blank and the clock value
// (hundredths since midnight) so that repeated copies differ; at most 128 characters.
std::string CopiedServiceName(const std::string& service, int32_t clock);

// "Passwords", the main working window: the logged-in user's password records on the tabs
// "Service", "URL", "Name", "Date" and "Expired", and every action on the highlighted record.
// Several may be open at once, each with its own user, record buffer and cipher objects.
//
// Log-in, once the window shows: after a toolbar user button (Application::autoLoginUser 1..3)
// the first, second or third user in record order, whose password is asked unless it is "Not
// Required"; otherwise "Select User". No such user or a cancelled log-in closes the window.
// The title then reads "Passwords - " and the user's name, followed by " (Filter: " and the
// list's filters and ")" while a filter of the list's menu is in force.
//
// A user is watched by the send queue exactly while a browse of his is open: his log-in here
// reports him opened ('A', or 'C' when another browse of his is open), "Set User" moves the
// watch from the old user (unless another browse still shows him) to the new one, and closing
// reports him closed ('D') unless another browse still shows him, whatever else fails then.
//
// Controls by object name: the sheet "sheet" over the list "list"; "startUrlButton",
// "sendButton", "setUserButton"; in the group "Copy to clipboard" "copyNameButton",
// "copyPasswordButton", "copyUrlButton", "copyNotesButton", "copyMoreNotesButton",
// "copyServiceButton"; "wizardButton" (the add-password wizard), "addButton", "copyButton",
// "changeButton", "deleteButton", "closeButton"; the clipboard box "clipboardBox". The list's
// popup offers the first three buttons, the six copy buttons, "Filter Clipboard", "Display
// All" and "Cop&y", then the list extension's items.
//
// What the buttons take from the clipboard or put on it is the trimmed text (no field
// padding). A password that cannot be deciphered is told ("Encryption failed: ...") and
// nothing is copied, typed or shown in its place. "Start URL" opens only http, https, ftp
// and mailto addresses and existing local documents (StartAddress), and "Send" starts the
// record's program without a shell.
class BrowsePasswords : public WindowManager {
    Q_OBJECT

  public:
    static constexpr int kServiceTab = 1;
    static constexpr int kExpiredTab = 5;
    // Where the last tab chosen is kept in the window-position file.
    static constexpr char kTabSection[] = "Settings";
    static constexpr char kTabEntry[] = "BrowsePasswords";
    // The smallest size of the window, in dialog units.
    static constexpr int kMinimumWidth = 384;
    static constexpr int kMinimumHeight = 200;

    BrowsePasswords(Application& app, BrowseOptions options = {}, QWidget* parent = nullptr);
    ~BrowsePasswords() override;

    // The user logged in; nothing until the log-in completed.
    const std::optional<UserSession>& Session() const { return session_; }
    std::string UserName() const { return session_ ? session_->Name() : std::string(); }
    PasswordList* List() const { return list_; }
    // Reads the user's records again into the list, in its present order and filters.
    void ShowStoredRecords();

  protected:
    int Initialize() override;
    bool HandleWindowEvent(QEvent* event) override;
    bool HandleFieldEvent(QWidget* control, QEvent* event) override;
    void HandleAcceptedControl(QWidget* control) override;
    int Shutdown() override;

  private:
    void BuildWindow();
    void BuildPopup();
    void LogIn();
    void LogInAs(int number);
    void LoggedIn(UserSession session);
    void LogInFailed();
    // False, after telling the user and closing the window, when the logged-in user is no
    // longer in the Users file (deleted or renamed in User Setup, in this program or another
    // one): the window never acts for him.
    bool UserStillThere();
    void SetUser();
    void ShowTitle();
    void ShowTab(int index);
    void UpdateControlStates();
    void RefreshClipboardBox();
    bool OtherBrowseOf(const std::string& user) const;
    void NoteOpened(const std::string& user);
    void NoteClosed(const std::string& user);

    bool ReadHighlighted();
    std::optional<SecretString> DecipherRecord();
    void StartUrl();
    void Send();
    void CopyField(const char* field);
    void CopyPassword();
    void PutOnClipboard(const QString& text);
    void Insert();
    void InsertCopy();
    void RunWizard();
    void Update(int request);
    void UpdateDone();
    void FilterClipboard();
    void ShowAll();
    void PopupItem(const QString& name);

    Application& app_;
    BrowseOptions options_;
    RecordLauncher& launcher_;
    PasswordFormServices formServices_;
    std::optional<UserSession> session_;
    Record listBuffer_;
    Record record_;
    CipherPasswordDecipher decipher_;
    bool copyFlag_ = false;
    bool dataOpen_ = false;
    bool loggingIn_ = false;
    bool userGone_ = false;
    QString filter_;  // the list's filters in force, as the title shows them
    int tab_ = kServiceTab;
    QWidget* lastSelected_ = nullptr;

    PasswordList* list_ = nullptr;
    std::unique_ptr<PopupMenuManager> popup_;
    TabColorClass tabColors_;
    LookupHotKey hotKey_;
    QTabWidget* sheet_ = nullptr;
    QTableView* listView_ = nullptr;
    QWidget* controls_ = nullptr;
    QPushButton* startUrl_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* setUser_ = nullptr;
    QPushButton* copyName_ = nullptr;
    QPushButton* copyPassword_ = nullptr;
    QPushButton* copyUrl_ = nullptr;
    QPushButton* copyNotes_ = nullptr;
    QPushButton* copyMoreNotes_ = nullptr;
    QPushButton* copyService_ = nullptr;
    QPushButton* wizard_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* change_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* close_ = nullptr;
    QLineEdit* clipboardBox_ = nullptr;
};

// File > Passwords and the toolbar's user buttons: starts a browse as an independent window.
// Returns it, or nullptr when it could not open.
BrowsePasswords* OpenBrowsePasswords(Application& app, BrowseOptions options = {});

// After records of `user` were added or changed behind his lists (an import, a
// synchronisation receive), every open password list of his (the name in any case) shows
// them.
void ShowStoredRecordsOf(Application& app, const std::string& user);

}  // namespace ql
