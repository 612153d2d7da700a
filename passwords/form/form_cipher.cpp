// The password form's field cipher at the write of a record: the cipher the records are under
// when the record is written, whatever another program changed while the form was open.

#include "passwords/form/update_passwords.h"

#include <algorithm>

#include "core/settings/settings_store.h"
#include "platform/runtime/wipe_text.h"

namespace ql {

int32_t CipherInUse(const PasswordFormServices& services) {
    return services.cipherInUse ? services.cipherInUse() : services.settings.encType;
}

bool EncipherRecordPasswords(CipherManager& cipher, std::array<char, kCipherFieldSize>& password,
                             std::array<char, kCipherFieldSize>& confirm, Record& record) {
    std::string typed = record.Text("P_:Password");
    password.fill(' ');
    std::copy_n(typed.begin(), std::min(typed.size(), password.size()), password.begin());
    WipeText(typed);
    confirm = password;
    cipher.SetAllFlags(false);
    if (cipher.Encrypt(false) != 0) {
        return false;
    }
    record.SetText("P_:Password", std::string(password.data(), password.size()));
    record.SetText("P_:ConfirmPassword", std::string(confirm.data(), confirm.size()));
    return true;
}

std::optional<UpdatePasswordsWindow::Refusal> UpdatePasswordsWindow::EncipherForStore() {
    const int32_t inUse = CipherInUse(services_);
    if (inUse != method_) {
        if (request_ == kChangeRecord) {
            // Its passwords were deciphered under the cipher of the opening, and the record
            // has been enciphered anew under another since: writing it would lose them.
            return Refusal{services_.monitorEditor ? tr("Cannot Save Changes") : tr("Error"),
                           tr("The encryption type was changed by another program while this "
                              "record was open, so it cannot be saved.|Cancel, and edit the "
                              "record again.")};
        }
        // A new record's password is as typed: it takes the cipher in use.
        method_ = inUse;
        cipher_.SetMethod(method_);
    }
    if (!EncipherRecordPasswords(cipher_, password_, confirmPassword_, record_)) {
        // A record whose password could not be enciphered is not written at all: the user
        // keeps the form with the password as typed.
        return Refusal{tr("Error"), QString::fromStdString(cipher_.FailureMessage())};
    }
    return std::nullopt;
}

}  // namespace ql
