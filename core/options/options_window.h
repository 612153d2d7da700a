#pragma once

#include <functional>
#include <string>

#include "core/cipher/cipher_manager.h"
#include "core/cipher/password_cipher.h"
#include "core/dictionary/file_manager.h"
#include "core/helpers/tab_color.h"
#include "core/options/font_dialog.h"
#include "core/options/report_font.h"
#include "core/settings/settings_store.h"
#include "platform/runtime/error_manager.h"
#include "platform/ui/window_manager.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace ql {

// What the Options window works with.
struct OptionsServices {
    FileManager& passwords;
    SettingsStore& store;  // over the open Configuration file
    Settings& settings;    // the program's settings: changed only by OK
    std::string cipherKey;
    // "&Make Backup": starts the backup program with "BACKUP=ENCCHG.ZIP".
    std::function<void()> makeBackup;
    // Closes every other window that may touch the password records (the frame stays), so
    // none of them writes a record under the old algorithm once the records are converted.
    std::function<void(QWidget* options)> closeOtherWindows;
    FontChooser chooseFont = ChooseFontWithDialog;
    // The field cipher the records are under now, a change made by another program taken up
    // by the program (its windows read their records again). None: EncType as the store
    // reads it now.
    std::function<int32_t()> cipherInUse = {};
    ErrorManager* errors = nullptr;          // the global error manager when null
    CipherLibrary* cipherLibrary = nullptr;  // the system's when null
};

// The window "Quillock Options" (procedure "Setup"): a sheet "sheet" with the tabs
// "Preferences" ("skipCopyPaste", "hideClipboard"), "Security" ("clearClipboardSeconds"
// 0..9999, "inactivityMinutes" 0..120, "validateButton"), "Encryption Type" (radios
// "encType0".."encType6", "backupButton"), "Send to Other Applications" ("sendInterval"
// 25..250, "groupSize" 1..10, "monitorAtStart") and "Reports" ("dateFormat", "fontButton",
// "sampleText"); "okButton", "cancelButton".
//
// The controls hold copies of the settings; the program's settings change only on OK, which
// writes the rows, reloads Settings and, when another algorithm was chosen, closes the other
// windows and re-enciphers every password record (ConvertEncryptionType, which stores EncType
// itself and only when every record has been converted). Cancel writes nothing.
class OptionsWindow : public WindowManager {
    Q_OBJECT

  public:
    explicit OptionsWindow(OptionsServices services, QWidget* parent = nullptr);
    ~OptionsWindow() override;

  protected:
    int Initialize() override;
    bool HandleWindowEvent(QEvent* event) override;
    void HandleAcceptedControl(QWidget* control) override;
    int Shutdown() override;

  private:
    QWidget* BuildPreferencesTab();
    QWidget* BuildSecurityTab();
    QWidget* BuildEncryptionTab();
    QWidget* BuildSendTab();
    QWidget* BuildReportsTab();
    void LoadValues();
    void ShowSample();
    void ValidateDatabase();
    void SelectReportFont();
    void Save();
    int32_t CipherInUse();

    OptionsServices services_;
    CipherManager cipher_;
    PasswordFields work_;
    int32_t oldEncType_ = 0;
    bool converting_ = false;
    ReportFont font_;
    QString dateFormat_;
    TabColorClass tabColors_;
    QTabWidget* sheet_ = nullptr;
    QCheckBox* skipCopyPaste_ = nullptr;
    QCheckBox* hideClipboard_ = nullptr;
    QSpinBox* clearSeconds_ = nullptr;
    QSpinBox* inactivityMinutes_ = nullptr;
    QPushButton* validate_ = nullptr;
    QButtonGroup* encType_ = nullptr;
    QPushButton* backup_ = nullptr;
    QSpinBox* sendInterval_ = nullptr;
    QSpinBox* groupSize_ = nullptr;
    QCheckBox* monitorAtStart_ = nullptr;
    QComboBox* dateFormatList_ = nullptr;
    QPushButton* fontButton_ = nullptr;
    QLabel* sample_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Opens the Options window as a window of its own; nullptr when it could not open.
OptionsWindow* OpenOptions(OptionsServices services, QWidget* parent = nullptr);

}  // namespace ql
