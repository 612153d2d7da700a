#pragma once

#include <QAbstractItemView>
#include <QTest>

namespace ql::testing {

// A double-click on a list's cell as the desktop delivers it: a press and release, then the
// second press as a double-click.
inline void DoubleClickCell(QAbstractItemView& list, int row, int column) {
    const QPoint at = list.visualRect(list.model()->index(row, column)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
}

}  // namespace ql::testing
