#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/storage/record.h"
#include "platform/storage/view.h"

namespace ql {

// The rows of a list: a sliding window of pages read from a storage view. Only the pages
// around what the user looks at are held, so a list opens on a file of any size as fast
// as on a small one; Qt's fetchMore extends it forward and ExtendBackward backward, and
// rows far from the current place are dropped again.
class BrowseModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    struct Column {
        size_t field;
        QString header;
        std::string picture;  // empty: the field's text as stored
    };

    BrowseModel(View& view, const TableSchema& schema, QObject* parent = nullptr);

    // A column of a field ("P_:Service"); throws std::out_of_range for an unknown field.
    void AddColumn(const std::string& field, const QString& header, const std::string& picture);
    const std::vector<Column>& Columns() const { return columns_; }
    // The column of `field` shows, in place of its text, the icon `icon` gives for the row;
    // throws std::out_of_range for an unknown field.
    void SetIconColumn(const std::string& field, std::function<QIcon(const Record&)> icon);

    // Rows read per page (default 100); the window holds at most five pages.
    void SetPageSize(int rows) { pageSize_ = rows < 1 ? 1 : rows; }
    int PageSize() const { return pageSize_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Reloading the window; false (and the window empty) when the view failed.
    bool LoadFirst();
    bool LoadLast();
    // The window around a position: the records at or after it, with a half page before
    // them. Answers the row of the first record at or after the position, or of the last
    // record when none is; -1 when the view is empty or failed.
    int LoadAt(const ViewPosition& position);
    // Reads a page after the window; the number of rows added (0 at the end or on failure).
    int ExtendForward();
    // Reads a page before the window; the number of rows added at the top.
    int ExtendBackward();
    void Clear();

    bool AtStart() const { return atStart_; }
    bool AtEnd() const { return atEnd_; }
    const Record& RecordAt(int row) const { return rows_[size_t(row)]; }
    // The text a cell shows.
    QString CellText(const Record& record, const Column& column) const;
    // True when the last read failed (View::LastError says why).
    bool Failed() const { return failed_; }

  private:
    bool Read(bool ok, std::vector<Record>& rows);
    void Replace(std::vector<Record> rows, bool atStart, bool atEnd);
    void TrimFront();
    void TrimBack();

    View& view_;
    const TableSchema& schema_;
    std::vector<Column> columns_;
    size_t iconField_ = SIZE_MAX;
    std::function<QIcon(const Record&)> icon_;
    std::deque<Record> rows_;
    int pageSize_ = 100;
    bool atStart_ = true;
    bool atEnd_ = true;
    bool failed_ = false;
};

}  // namespace ql
