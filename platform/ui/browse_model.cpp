/*
 * Holds a sliding window of rows read from a View a page at a time, together with the columns that
 * pick and format fields from each row. The Load calls replace the whole window through a model
 * reset; ExtendForward and ExtendBackward add a page at one end with row-insert notices and then
 * trim the other end back to kPagesHeld pages. atStart_ and atEnd_ tell whether the window reaches
 * either end of the view: a short read sets them, and trimming clears the trimmed side. failed_
 * reflects only the most recent read.
 */
#include "platform/ui/browse_model.h"

#include <stdexcept>

#include "platform/runtime/picture.h"

namespace ql {

namespace {

// At the default page size of 100 the window keeps up to 500 rows.
constexpr int kPagesHeld = 5;

}  // namespace

BrowseModel::BrowseModel(View& view, const TableSchema& schema, QObject* parent)
    : QAbstractTableModel(parent), view_(view), schema_(schema) {}

void BrowseModel::AddColumn(const std::string& field, const QString& header,
                            const std::string& picture) {
    const int index = schema_.FieldIndex(field);
    if (index < 0) {
        // Thrown before beginInsertColumns, so the model is left as it was.
        throw std::out_of_range("no field " + field + " in " + schema_.label);
    }
    beginInsertColumns({}, int(columns_.size()), int(columns_.size()));
    columns_.push_back({size_t(index), header, picture});
    endInsertColumns();
}

int BrowseModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int BrowseModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

// The field type chooses how the value is read for its picture; an integer field is formatted as a
// double, and an empty picture shows the stored text. A missing value shows as an empty cell.
QString BrowseModel::CellText(const Record& record, const Column& column) const {
    const FieldType type = schema_.fields[column.field].type;
    std::optional<std::string> shown;
    if (column.picture.empty()) {
        shown = record.Text(column.field);
    } else if (IsNumberType(type)) {
        shown = Format(double(record.Number(column.field)), column.picture);
    } else if (type == FieldType::Real) {
        shown = Format(record.Real(column.field), column.picture);
    } else {
        shown = Format(record.Text(column.field), column.picture);
    }
    return QString::fromStdString(ClipRight(shown.value_or(std::string())));
}

void BrowseModel::SetIconColumn(const std::string& field,
                                std::function<QIcon(const Record&)> icon) {
    const int index = schema_.FieldIndex(field);
    if (index < 0) {
        throw std::out_of_range("no field " + field + " in " + schema_.label);
    }
    iconField_ = size_t(index);
    icon_ = std::move(icon);
}

QVariant BrowseModel::data(const QModelIndex& index, int role) const {
    if ((role != Qt::DisplayRole && role != Qt::DecorationRole) || !index.isValid() ||
        index.row() >= int(rows_.size()) || index.column() >= int(columns_.size())) {
        return {};
    }
    const Column& column = columns_[size_t(index.column())];
    // Every column on the icon field shows the icon with empty text, but only once an icon
    // function is set.
    const bool iconColumn = icon_ && column.field == iconField_;
    if (role == Qt::DecorationRole) {
        return iconColumn ? QVariant(icon_(rows_[size_t(index.row())])) : QVariant();
    }
    return iconColumn ? QVariant(QString())
                      : QVariant(CellText(rows_[size_t(index.row())], column));
}

QVariant BrowseModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= int(columns_.size())) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return columns_[size_t(section)].header;
}

bool BrowseModel::canFetchMore(const QModelIndex& parent) const {
    // An empty window fetches nothing, since ExtendForward reads after the last held row.
    return !parent.isValid() && !atEnd_ && !rows_.empty();
}

void BrowseModel::fetchMore(const QModelIndex& parent) {
    if (!parent.isValid()) {
        ExtendForward();
    }
}

bool BrowseModel::Read(bool ok, std::vector<Record>& rows) {
    // Set on every read, so a later success clears it; a failed read leaves no partial rows
    // behind.
    failed_ = !ok;
    if (!ok) {
        rows.clear();
    }
    return ok;
}

void BrowseModel::Replace(std::vector<Record> rows, bool atStart, bool atEnd) {
    beginResetModel();
    rows_.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    atStart_ = atStart;
    atEnd_ = atEnd;
    endResetModel();
}

void BrowseModel::Clear() {
    Replace({}, true, true);
}

bool BrowseModel::LoadFirst() {
    std::vector<Record> rows;
    if (!Read(view_.First(size_t(pageSize_), rows), rows)) {
        Clear();
        return false;
    }
    // A full page may end exactly at the last record: with 100 records and pages of 100 atEnd
    // stays false, and the next ExtendForward reads none and sets it.
    const bool atEnd = rows.size() < size_t(pageSize_);
    Replace(std::move(rows), true, atEnd);
    return true;
}

bool BrowseModel::LoadLast() {
    std::vector<Record> rows;
    if (!Read(view_.Last(size_t(pageSize_), rows), rows)) {
        Clear();
        return false;
    }
    const bool atStart = rows.size() < size_t(pageSize_);
    Replace(std::move(rows), atStart, true);
    return true;
}

int BrowseModel::LoadAt(const ViewPosition& position) {
    std::vector<Record> after;
    if (!Read(view_.From(position, size_t(pageSize_), after), after)) {
        Clear();
        return -1;
    }
    // When the view is empty, LoadLast succeeds with no rows and the answer is -1.
    if (after.empty()) {
        // Past the last record: show the end of the list on its last row.
        if (!LoadLast()) {
            return -1;
        }
        return rows_.empty() ? -1 : int(rows_.size()) - 1;
    }
    std::vector<Record> before;
    // Half a page plus one are asked for before the located record: with pages of 100, 51 rows;
    // fewer than 51 back means the start of the view was reached, and the located record sits at
    // the row count read before it.
    if (!Read(view_.Before(view_.PositionOf(after.front()), size_t(pageSize_ / 2 + 1), before),
              before)) {
        Clear();
        return -1;
    }
    const int located = int(before.size());
    const bool atStart = before.size() < size_t(pageSize_ / 2 + 1);
    const bool atEnd = after.size() < size_t(pageSize_);
    before.insert(before.end(), std::make_move_iterator(after.begin()),
                  std::make_move_iterator(after.end()));
    Replace(std::move(before), atStart, atEnd);
    return located;
}

int BrowseModel::ExtendForward() {
    if (atEnd_ || rows_.empty()) {
        return 0;
    }
    std::vector<Record> rows;
    // On a failed read the window and atEnd_ stay as they were; only failed_ is set.
    if (!Read(view_.After(view_.PositionOf(rows_.back()), size_t(pageSize_), rows), rows)) {
        return 0;
    }
    atEnd_ = rows.size() < size_t(pageSize_);
    if (!rows.empty()) {
        const int first = int(rows_.size());
        beginInsertRows({}, first, first + int(rows.size()) - 1);
        rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                     std::make_move_iterator(rows.end()));
        endInsertRows();
        // Once the window passes the limit the oldest rows go: 500 rows plus a page of 100 drops
        // the first 100.
        TrimFront();
    }
    return int(rows.size());
}

int BrowseModel::ExtendBackward() {
    if (atStart_ || rows_.empty()) {
        return 0;
    }
    std::vector<Record> rows;
    if (!Read(view_.Before(view_.PositionOf(rows_.front()), size_t(pageSize_), rows), rows)) {
        return 0;
    }
    atStart_ = rows.size() < size_t(pageSize_);
    if (!rows.empty()) {
        beginInsertRows({}, 0, int(rows.size()) - 1);
        rows_.insert(rows_.begin(), std::make_move_iterator(rows.begin()),
                     std::make_move_iterator(rows.end()));
        endInsertRows();
        TrimBack();
    }
    return int(rows.size());
}

void BrowseModel::TrimFront() {
    const int excess = int(rows_.size()) - kPagesHeld * pageSize_;
    if (excess > 0) {
        beginRemoveRows({}, 0, excess - 1);
        rows_.erase(rows_.begin(), rows_.begin() + excess);
        // Rows were dropped before the window, so it no longer starts at the first record.
        atStart_ = false;
        endRemoveRows();
    }
}

void BrowseModel::TrimBack() {
    const int excess = int(rows_.size()) - kPagesHeld * pageSize_;
    if (excess > 0) {
        const int keep = int(rows_.size()) - excess;
        beginRemoveRows({}, keep, int(rows_.size()) - 1);
        rows_.erase(rows_.begin() + keep, rows_.end());
        // Rows were dropped after the window, so it no longer ends at the last record.
        atEnd_ = false;
        endRemoveRows();
    }
}

}  // namespace ql
