#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringView>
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

// Types text into a control key by key, each key carrying one whole character (a character
// beyond the 16-bit range comes as its two halves in one key), as a keyboard or an input method
// delivers it: the control may refuse any key.
inline void TypeCharacters(QWidget* control, QStringView text) {
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length).toString();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(control, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(control, &release);
        i += length;
    }
}

}  // namespace ql::testing
