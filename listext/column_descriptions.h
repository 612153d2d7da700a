#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <optional>
#include <vector>

#include "listext/list_column.h"

namespace ql {

// One column as a browse describes it to its list extension.
struct ColumnDescription {
    QString field;  // "P_:Service"
    int width = 0;  // dialog units
    QString header;
    QString picture;
    QString description;
    QChar justification = u'L';
    bool shown = false;
    bool colors = false;
    bool icon = false;
    bool viewField = true;
    int tabControl = 0;
    bool totalOk = false;
    bool graphOk = false;
    int sortField = 0;  // 1: the column can be sorted on
    QChar locatorType = u'S';
};

// A column's own sort: the components of its order, by field label.
struct SortDescription {
    QString field;
    std::vector<SortComponent> components;  // fieldName, ascDesc and picture are used
};

// The packed tables: records back to back, a counted text being one length byte and that
// many Latin-1 characters, numbers low byte first. Texts longer than 255 characters
// cannot be packed and throw std::invalid_argument.
QByteArray PackColumnDescriptions(const std::vector<ColumnDescription>& columns);
QByteArray PackSortDescriptions(const std::vector<SortDescription>& sorts);
QByteArray PackAppendedComponents(bool applyAll, const std::vector<SortComponent>& components);

// The queues a list extension keeps, filled from the packed tables.
struct DescribedColumns {
    std::vector<ListColumn> all;                    // FQ: every described field, by queue position
    std::vector<ListColumn> shown;                  // SQ: the designed list's columns, in order
    std::vector<SortComponent> sortComponents;      // SOQ
    std::vector<SortComponent> appendedComponents;  // AOQ
    bool applyAll = false;
};

// Reads `count` column records, `sortCount` sort records and the appended components
// (an empty table means none). Queue positions count every record, and four more after
// a column with colours and one more after a column with an icon; a record with locator
// type 'X' that is not shown takes its position but no column. Nothing when a table is
// shorter than its counts say or has bytes left over; `error` then says which.
std::optional<DescribedColumns> UnpackDescriptions(const QByteArray& columns, int count,
                                                   const QByteArray& sorts, int sortCount,
                                                   const QByteArray& appended,
                                                   QString* error = nullptr);

}  // namespace ql
