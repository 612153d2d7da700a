/*
 * Refills a combo box's drop list while keeping its edit text, unless the list is open.
 */
#include "platform/ui/drop_list.h"

#include <QAbstractItemView>

namespace ql {

bool RefillDropList(QComboBox& box, const QStringList& items) {
    if (box.view()->isVisible()) {
        return false;
    }
    const QString text = box.currentText();
    box.clear();
    box.addItems(items);
    box.setEditText(text);
    return true;
}

}  // namespace ql
