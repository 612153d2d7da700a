#pragma once

#include <QString>

#include <memory>

#include "passwords/form/password_generator.h"
#include "passwords/form/word_source.h"
#include "platform/ui/window_manager.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;

namespace ql {

class FileManager;
class Clipboard;
class Record;
class SettingsStore;

// What the generator works with besides the two record buffers.
struct GeneratorServices {
    WordSource& words;        // the program's word list, read once
    FileManager& users;       // where the user's remembered choices are written
    SettingsStore& settings;  // "SaveSize", "SaveType", "SaveConc"
    Clipboard& clipboard;
    bool fastGenerate = true;  // the tray monitor's generator has no "Fast Generate"
};

// The window "Generate Password": makes a new password into the Passwords buffer's
// P_:Password and P_:ConfirmPassword (in clear) and puts it on the clipboard.
// Controls: radio buttons "typeWord", "typeConcatenatedWords", "typeAlphabetOnly",
// "typeAlphanumeric", "typeAllCharacters" in the group box "typeGroup"; the spin box
// "sizeSpin"; radio buttons "separatorPlusSign", "separatorHyphen", "separatorNumber" in
// "separatorGroup"; buttons "okButton", "fastGenerateButton", "cancelButton"; the label
// "wordListState" while the program's word list is still being read (the window opens at once;
// OK waits for the list only when a kind made of words is chosen).
// Responds 1 when a password was made, 2 when cancelled (the buffer is then unchanged).
class GeneratePasswordWindow : public WindowManager {
    Q_OBJECT

  public:
    GeneratePasswordWindow(GeneratorServices services, Record& user, Record& passwords,
                           QWidget* parent = nullptr);

    // The choices the window shows.
    QString Type() const;
    int Size() const;
    QString Separator() const;
    const WordList& Words() const { return *words_; }

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;

  private:
    void ShowChoices(const QString& type, int size, const QString& separator);
    void ApplyTypeRules();
    // Takes the word list once it has been read (telling a failure to read it).
    void TakeWords();
    // Makes the password into the buffer and onto the clipboard; false (the user told why)
    // when none could be made.
    bool Generate(const QString& type, int size, const QString& separator);
    void TakeOk();
    void TakeFastGenerate();

    GeneratorServices services_;
    Record& user_;
    Record& passwords_;
    std::shared_ptr<const WordList> words_;
    QTimer* wordsWait_ = nullptr;
    QLabel* wordsState_ = nullptr;
    QButtonGroup* types_ = nullptr;
    QButtonGroup* separators_ = nullptr;
    QGroupBox* typeGroup_ = nullptr;
    QGroupBox* separatorGroup_ = nullptr;
    QSpinBox* size_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* fast_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Runs the generator window-modal to the caller; done gets its response. Returns the
// window, which deletes itself after done has returned.
GeneratePasswordWindow* GeneratePassword(QWidget* caller, GeneratorServices services, Record& user,
                                         Record& passwords, WindowManager::DoneHandler done);

}  // namespace ql
