/*
 * Maps list records and tray states to images in the "monitor" Qt resource. RowIconOf picks a kind
 * from a record's monitor flag and expiry date, and RowIcon loads its image. The name functions
 * build tray resource names, which TrayIcon turns into resource paths.
 */
#include "monitor/monitor_icons.h"

#include <array>

// Kept at global scope because Q_INIT_RESOURCE cannot be used inside a namespace; it is called
// before each load.
static void InitMonitorIconResources() {
    Q_INIT_RESOURCE(monitor);
}

namespace ql {

RowIconKind RowIconOf(int64_t monitor, int64_t expiryDate, int32_t today) {
    // A watched record shows glasses even when it has expired.
    if (monitor == 1) {
        return RowIconKind::Watched;
    }
    // An expiry of 0 means no date; with today 1000, expiry 999 is Expired and 1000 is Blank.
    return expiryDate != 0 && expiryDate < today ? RowIconKind::Expired : RowIconKind::Blank;
}

QIcon RowIcon(RowIconKind kind) {
    InitMonitorIconResources();
    switch (kind) {
        case RowIconKind::Watched:
            return QIcon(QStringLiteral(":/qlmon/glasses.png"));
        case RowIconKind::Expired:
            return QIcon(QStringLiteral(":/qlmon/redbox.png"));
        case RowIconKind::Blank:
            break;
    }
    return QIcon(QStringLiteral(":/qlmon/blank.png"));
}

QString IdleTrayIconName(bool askEveryTime) {
    return askEveryTime ? QStringLiteral("RED_ICO") : QStringLiteral("QL_ICO");
}

QString AnimationIconName(int step, bool askEveryTime) {
    static constexpr std::array<int, 8> kBars = {1, 2, 3, 4, 5, 4, 3, 2};
    // Step 1 gives index 0 and 1 bar, step 6 gives 4 bars, and step 9 wraps to 1 bar.
    const int bars = kBars[static_cast<size_t>((step - 1) % 8)];
    return QStringLiteral("%1bar%2_ico").arg(askEveryTime ? "r" : "").arg(bars);
}

QIcon TrayIcon(const QString& name) {
    InitMonitorIconResources();
    if (name == QLatin1String("RED_ICO")) {
        return QIcon(QStringLiteral(":/qlmon/red.png"));
    }
    if (name.endsWith(QLatin1String("_ico"))) {
        // chopped(4) drops "_ico", so "rbar5_ico" loads ":/qlmon/rbar5.png"; "QL_ICO" ends in
        // upper case and falls through to ql.png.
        return QIcon(QStringLiteral(":/qlmon/%1.png").arg(name.chopped(4)));
    }
    return QIcon(QStringLiteral(":/qlmon/ql.png"));
}

QIcon MonitorWindowIcon(bool askEveryTime) {
    return TrayIcon(IdleTrayIconName(askEveryTime));
}

}  // namespace ql
