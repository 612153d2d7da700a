#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/cipher/cipher_manager.h"
#include "core/helpers/lookup_hot_key.h"
#include "platform/storage/record.h"
#include "platform/ui/window_manager.h"

class QLineEdit;

namespace ql {

// What "Display All Information" needs to show a record's password.
struct DisplayAllSetup {
    std::string cipherKey;
    int32_t encType = 0;                     // the field cipher in use (EncType)
    CipherLibrary* cipherLibrary = nullptr;  // nullptr: the system's
    QString datePicture = QStringLiteral("@d17");
};

// The window "Display All Information": every field of one Passwords record, read-only, the
// password deciphered by the window's own CipherManager. Controls by object name: entries
// "userEntry", "serviceEntry", "nameEntry", "passwordEntry", "urlEntry", "windowEntry",
// "sendTextEntry", "notesEntry", "moreNotesEntry", "lastChangeDateEntry",
// "lastChangeTimeEntry", "secondsToWaitEntry", "repeatIntervalEntry", the check
// "monitorCheck" and "okButton". A password that cannot be deciphered is told ("Encryption
// failed: ...") and its box stays empty: nothing stands in its place. A cipher that does not
// start keeps the window closed.
class DisplayAllWindow : public WindowManager {
    Q_OBJECT

  public:
    // `record` holds the password fields as stored.
    DisplayAllWindow(const Record& record, DisplayAllSetup setup, QWidget* parent = nullptr);
    ~DisplayAllWindow() override;

  protected:
    int Initialize() override;
    bool HandleFieldEvent(QWidget* control, QEvent* event) override;
    int Shutdown() override;

  private:
    QString DecipheredPassword();

    Record record_;
    DisplayAllSetup setup_;
    CipherManager cipher_;
    std::array<char, kCipherFieldSize> password_{};
    std::array<char, kCipherFieldSize> confirmPassword_{};
    LookupHotKey hotKey_;
};

// Runs the window for the record, window-modal to the caller; done (optional) is told when it
// closes. Returns the window, which deletes itself once closed.
DisplayAllWindow* DisplayAll(QWidget* caller, const Record& record, DisplayAllSetup setup,
                             WindowManager::DoneHandler done = {});

}  // namespace ql
