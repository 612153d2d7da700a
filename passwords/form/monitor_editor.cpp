// The tray monitor's editor: the password form without what the main program's form offers
// beyond it.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "passwords/form/update_passwords.h"

namespace ql {

void UpdatePasswordsWindow::ReduceForMonitorEditor() {
    // The paste and copy buttons of the one-line fields, the script list's helpers, Direct Send
    // (a record's DirectSend stays as it is), the last-changed line, and the expiry and the
    // program or stored-file pages, whose fields the editor leaves as they are (the clipboard
    // display the form keeps hidden itself for the editor). Taken out before the window is
    // sized, so that it opens no larger than what it shows; the form's own handling is
    // unchanged.
    for (const TextField& field : textFields_) {
        if (qobject_cast<QLineEdit*>(field.entry) != nullptr) {
            field.paste->hide();
            field.copy->hide();
        }
    }
    for (QWidget* extra :
         {static_cast<QWidget*>(listKeys_), static_cast<QWidget*>(addDefaults_),
          static_cast<QWidget*>(directSend_), static_cast<QWidget*>(lastChanged_)}) {
        extra->hide();
    }
    for (int i = 0; i < sheet_->count(); ++i) {
        const QString tab = sheet_->tabText(i);
        if (tab == tr("Expiry") || tab == tr("Files")) {
            sheet_->setTabVisible(i, false);
        }
    }
}

}  // namespace ql
