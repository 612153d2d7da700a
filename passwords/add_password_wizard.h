#pragma once

#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "core/cipher/cipher_manager.h"
#include "core/helpers/field_history.h"
#include "core/helpers/lookup_hot_key.h"
#include "core/helpers/required_fields.h"
#include "core/helpers/sheet_wizard.h"
#include "core/helpers/tab_color.h"
#include "passwords/form/update_passwords.h"
#include "platform/desktop/child_windows_reader.h"
#include "platform/desktop/desktop.h"
#include "platform/storage/record.h"
#include "platform/ui/window_manager.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace ql {

class RecordLauncher;

// What the wizard works with besides the password form's services.
struct AddPasswordWizardServices {
    PasswordFormServices& form;
    // "Start this URL or document now".
    RecordLauncher& launcher;
    // The last foreground window that was not quillock's own (0 for none): the wizard offers
    // it as the target application.
    std::function<WindowHandle()> lastForeignWindow;
};

// "Wizard:AddPassword": leads the user through the pages of a sheet to one new Passwords
// record of the logged-in user, stored with both password fields enciphered. The kind of
// account chosen on the first page decides which pages are stepped through and presets
// P_:Monitor and P_:SecondsToWait; the kind of send presets the send script.
//
// Pages of the sheet "sheet", in order: "Introduction", "Description", "Password", "URL",
// "Target", "Interaction", "Send", "Other". Controls by object name: the radio buttons
// "kindManualSend", "kindAutomaticSend", "kindStorePassword", "kindStoreGeneral" (group box
// "accountKindGroup"); "serviceEntry"; "nameEntry", "passwordEntry", "generateButton";
// "urlEntry", "urlLookupButton" ("..."), "startUrlButton"; the label "targetLabel"; the combos
// "windowTitleCombo" and "windowContentsCombo" with its prompt "windowContentsPrompt"; the
// radio buttons "sendPassword", "sendNameAndPassword", "sendName", "sendOther" (group box
// "sendKindGroup"), "pasteEntry", the group boxes "appendKeyGroup" ("modifierCombo",
// "keyCombo", "appendKeyButton") and "appendPresetGroup" ("presetCombo",
// "appendPresetButton"); "notesEntry", "moreNotesEntry"; "backButton", "nextButton",
// "finishButton", "cancelButton", "helpButton".
//
// "&Finish" works from any page: a blank description stops it with "Missing Information".
// A password that cannot be enciphered is told and nothing is written; the wizard stays
// open with the password as typed. Responds 1 when the record was stored, 2 when cancelled.
class AddPasswordWizard : public WindowManager {
    Q_OBJECT

  public:
    // Page indexes of the sheet.
    enum Page : int {
        kIntroduction,
        kDescription,
        kPassword,
        kUrl,
        kTarget,
        kInteraction,
        kSend,
        kOther,
        kPageCount
    };

    // `user` is the logged-in Users record; it must outlive the wizard.
    AddPasswordWizard(AddPasswordWizardServices services, Record& user, QWidget* parent = nullptr);
    ~AddPasswordWizard() override;

    // The record buffer the wizard fills: after completion the record as stored.
    const Record& Buffer() const { return record_; }
    char AccountKind() const { return accountKind_; }
    char SendKind() const { return sendKind_; }
    // The page the wizard shows.
    int CurrentPage() const;

  protected:
    int Initialize() override;
    bool HandleWindowEvent(QEvent* event) override;
    bool HandleFieldEvent(QWidget* control, QEvent* event) override;
    void HandleAcceptedControl(QWidget* control) override;
    int Shutdown() override;

  private:
    // The sheet wizard with this window's step hooks.
    class Steps : public SheetWizard {
      public:
        explicit Steps(AddPasswordWizard& wizard) : wizard_(wizard) {}
        void OnBack() override { wizard_.AfterStep(false); }
        void OnNext() override { wizard_.AfterStep(true); }

      private:
        AddPasswordWizard& wizard_;
    };

    void BuildWindow();
    QWidget* BuildIntroductionPage();
    QWidget* BuildDescriptionPage();
    QWidget* BuildPasswordPage();
    QWidget* BuildUrlPage();
    QWidget* BuildTargetPage();
    QWidget* BuildInteractionPage();
    QWidget* BuildSendPage();
    QWidget* BuildOtherPage();
    void PrefillWebAddress();

    void ToBuffer();
    void FromBuffer();
    void ApplyAccountKind(char kind);
    void ApplySendKind(char kind);
    void AfterStep(bool forward);
    void RefreshTarget();
    void ShowChildWindows(std::vector<WindowInfo> children);
    void OfferLastForeignWindow();
    QString LastForeignTitle();
    void ShowWindowContents(bool shown);
    void TitleAccepted();
    void TakeGenerate();
    void TakeUrlLookup();
    void TakeStartUrl();
    void TakeAppendKey();
    void TakeAppendPreset();
    void TakeFinish();
    void Complete();
    bool StoreRecord();

    AddPasswordWizardServices services_;
    Record& user_;
    Record record_;
    char accountKind_ = 'A';
    char sendKind_ = 'A';
    std::vector<FileManager*> openedFiles_;

    CipherManager cipher_;
    std::array<char, kCipherFieldSize> password_{};
    std::array<char, kCipherFieldSize> confirmPassword_{};
    Steps steps_{*this};
    RequiredFieldsClass required_;
    TabColorClass tabColors_;
    LookupHotKey hotKey_;
    FieldHistory history_{QStringLiteral("Wizard:AddPassword")};
    bool helpersReady_ = false;
    std::vector<WindowInfo> windows_;
    std::vector<WindowInfo> childWindows_;
    ChildWindowsReader contentsReader_{services_.form.desktop};

    QTabWidget* sheet_ = nullptr;
    QButtonGroup* accountKinds_ = nullptr;
    QGroupBox* accountKindGroup_ = nullptr;
    QLineEdit* service_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* password_entry_ = nullptr;
    QPushButton* generate_ = nullptr;
    QLineEdit* url_ = nullptr;
    QPushButton* urlLookup_ = nullptr;
    QPushButton* startUrl_ = nullptr;
    QLabel* target_ = nullptr;
    QComboBox* windowTitle_ = nullptr;
    QLabel* windowContentsPrompt_ = nullptr;
    QComboBox* windowContents_ = nullptr;
    QButtonGroup* sendKinds_ = nullptr;
    QLineEdit* paste_ = nullptr;
    QGroupBox* appendKeyGroup_ = nullptr;
    QComboBox* modifier_ = nullptr;
    QComboBox* key_ = nullptr;
    QPushButton* appendKey_ = nullptr;
    QGroupBox* appendPresetGroup_ = nullptr;
    QComboBox* preset_ = nullptr;
    QPushButton* appendPreset_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QPlainTextEdit* moreNotes_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* finish_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* help_ = nullptr;
};

// Runs the wizard window-modal to the caller; done gets its response (1 stored, 2
// cancelled). Returns the window, which deletes itself after done has returned.
AddPasswordWizard* AddPassword(QWidget* caller, AddPasswordWizardServices services, Record& user,
                               WindowManager::DoneHandler done);

}  // namespace ql
