#pragma once

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <string>

namespace ql::testing {

// Every cell of the list's column `logicalColumn` shows whole: its text, as the list's delegate
// lays it out (indent and margins counted), fits the column. A failure names the cell's text
// after `prefix`.
inline void ExpectCellsFit(const QTableView& list, int logicalColumn, const std::string& prefix) {
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.font = list.font();
    const QAbstractItemModel* model = list.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex cell = model->index(row, logicalColumn);
        EXPECT_GE(list.horizontalHeader()->sectionSize(logicalColumn),
                  list.itemDelegate()->sizeHint(option, cell).width())
            << prefix << cell.data().toString().toStdString();
    }
}

}  // namespace ql::testing
