#pragma once

#include <QComboBox>
#include <QStringList>

namespace ql {

// Puts `items` in the box's drop list and keeps the text of its edit field. A list the user has
// open is left as it is (false): filled under him, it loses what he picks there. Under X11 the
// box takes the focus again while its list opens, and windows that fill their lists on the
// focus would do just that.
bool RefillDropList(QComboBox& box, const QStringList& items);

}  // namespace ql
