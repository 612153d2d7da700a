#pragma once

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <csignal>

#include "passwords/form/update_passwords.h"

namespace ql::testing {

// What a termination signal met in a password form: whether a message box was up over it,
// and whether the form closed as a window closes, before the window it was opened from (which
// lends it its services).
struct FormAtTermination {
    QPointer<UpdatePasswordsWindow> form;
    bool boxShown = false;
    bool formClosed = false;
    bool callerStillOpen = false;  // when the form closed, the window it was opened from
};

// Raises SIGTERM while the form is open: at once, or (withBox) from inside the message box its
// Save to Disk shows for a record that has no stored file.
inline void RaiseTerminationOverForm(UpdatePasswordsWindow* form, bool withBox,
                                     FormAtTermination& seen) {
    seen.form = form;
    if (form == nullptr) {
        ADD_FAILURE() << "no password form";
        return;
    }
    QObject::connect(form, &QDialog::finished, [&seen, form] {
        seen.formClosed = true;
        const auto* caller = qobject_cast<const WindowManager*>(form->parentWidget());
        seen.callerStillOpen = caller != nullptr && caller->Opened();
    });
    if (!withBox) {
        raise(SIGTERM);
        return;
    }
    QTimer::singleShot(0, [&seen] {
        seen.boxShown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        raise(SIGTERM);
    });
    form->findChild<QPushButton*>(QStringLiteral("saveToDiskButton"))->click();
}

}  // namespace ql::testing
