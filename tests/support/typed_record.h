#pragma once

#include <QLineEdit>
#include <QWidget>

namespace ql::testing {

// Types a record into the password form as a user would: its service, its name and the same
// password in both password entries.
inline void TypeRecord(QWidget* form, const char* service, const char* name,
                       const char* password = "pw") {
    form->findChild<QLineEdit*>("serviceEntry")->setText(service);
    form->findChild<QLineEdit*>("nameEntry")->setText(name);
    form->findChild<QLineEdit*>("passwordEntry")->setText(password);
    form->findChild<QLineEdit*>("confirmPasswordEntry")->setText(password);
}

}  // namespace ql::testing
