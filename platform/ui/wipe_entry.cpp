/*
 * Clears a password entry, then wipes the characters it held.
 */
#include "platform/ui/wipe_entry.h"

#include <QLineEdit>

#include "platform/runtime/wipe_text.h"

namespace ql {

void WipeEntry(QLineEdit& entry) {
    QString held = entry.text();
    entry.clear();
    WipeText(held);
}

}  // namespace ql
