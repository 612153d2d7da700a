#pragma once

#include <QString>
#include <filesystem>
#include <string>

#include "core/helpers/tab_color.h"
#include "platform/ui/window_manager.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ql {

class Clock;
class Dictionary;

// The words of one of the two sealed-file wizards.
struct SealedFileWizardTexts {
    QString procedure;       // "Wizard:EncryptFile"
    QString title;           // "Encryption Wizard"
    QString introduction;    // the line of text on the tab
    QString filePrompt;      // "Which file do you wish to encrypt?"
    QString passwordPrompt;  // "Password to use for encryption:"
    QString deleteBox;       // "Delete original file after encrypting"
    // The prompt of a second password entry, asked while the box is checked; none when empty.
    QString confirmPrompt;
    QString fileMissing;     // asked for when OK finds no file named
    QString selectorTitle;   // the file selector's title
    QString selectorFilter;  // "All Files|*.*"
    QString picture;         // resource shown beside the form
};

// The form both sealed-file wizards share: the sheet with the one tab "Introduction"
// ("sheet"), the file entry "fileEntry" with its "..." button "lookupButton", the password
// entry "passwordEntry" (shown as dots, "Enter a password here." as its hint), the check
// box "deleteBox" (checked), with a confirmation prompt the entry "confirmEntry" (dots, enabled
// while the box is checked), and the buttons "okButton" ("&OK"), "cancelButton" ("Cancel")
// and "helpButton" ("Help"). "&OK" asks for a file when none is named, else runs TakeOk; the
// window closes when it answers true.
class SealedFileWizard : public WindowManager {
    Q_OBJECT

  public:
    SealedFileWizard(Dictionary& dictionary, const Clock& clock, SealedFileWizardTexts texts,
                     QWidget* parent = nullptr);

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;

    // The action of "&OK"; true closes the window (completed).
    virtual bool TakeOk() = 0;

    // The file entry, clipped.
    std::filesystem::path FileName() const;
    QString FileText() const;
    // The password entry as UTF-8; the caller wipes it after use.
    std::string Password() const;
    bool DeleteAfter() const;
    // Whether the confirmation entry holds the password (compared in constant time).
    bool ConfirmationAgrees() const;
    QWidget* PasswordEntry() const;

    Dictionary& dictionary() { return dictionary_; }
    const Clock& clock() const { return clock_; }
    const SealedFileWizardTexts& texts() const { return texts_; }

  private:
    void BuildWindow();
    void TakeLookup();

    Dictionary& dictionary_;
    const Clock& clock_;
    SealedFileWizardTexts texts_;
    TabColorClass tabColors_;
    QTabWidget* sheet_ = nullptr;
    QLineEdit* file_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* delete_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QPushButton* lookup_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* help_ = nullptr;
};

// Shows a sealed-file failure with the stop icon under the title.
void ShowSealedFileFailure(const QString& title, const QString& text);

}  // namespace ql
