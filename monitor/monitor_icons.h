#pragma once

#include <QIcon>
#include <QString>
#include <cstdint>

namespace ql {

// The row icons of the monitor's list: 1 blank, 2 glasses for a watched record, 3 a red box
// for a record that is not watched and has expired.
enum class RowIconKind { Blank = 1, Watched = 2, Expired = 3 };
RowIconKind RowIconOf(int64_t monitor, int64_t expiryDate, int32_t today);
QIcon RowIcon(RowIconKind kind);

// The tray icons by their resource names: "QL_ICO" and "RED_ICO" stand still; "bar1_ico" to
// "bar5_ico" and "rbar1_ico" to "rbar5_ico" make the animation while the monitor watches.
// The red ones are used while every restore asks for the user (QL_ASK).
QString IdleTrayIconName(bool askEveryTime);
// The icon of animation step 1..8: bars 1, 2, 3, 4, 5, 4, 3, 2.
QString AnimationIconName(int step, bool askEveryTime);
QIcon TrayIcon(const QString& name);
// The window's own icon: the red set's while QL_ASK is on.
QIcon MonitorWindowIcon(bool askEveryTime);

}  // namespace ql
