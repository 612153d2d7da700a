#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/record.h"
#include "platform/storage/sql_statement.h"
#include "platform/storage/storage_error.h"
#include "platform/storage/view_order.h"

namespace ql {

class DataFile;

// A place in a view's order: the values of its leading order components (those
// not fixed by the range) and, for a position taken from a record, its row. A
// position with fewer values (a locator's typed text) stands before or after
// every record that starts with them.
struct ViewPosition {
    std::vector<FieldValue> values;
    std::optional<int64_t> rowId;
};

// An ordered, ranged and filtered window on one open DataFile, read a page at a
// time. Pages are found by their position in the order (values of the order's
// fields plus the row), never by counting, so the first, the last and any page
// next to a known record cost the same on a table of any size. Every page is
// returned in the view's order, whichever way it was read.
//
// The DataFile must stay open while the view is used.
class View {
  public:
    // `statements`: where the view keeps its prepared statements (by SQL text) when they are to
    // outlive it, so that the same read made again by a new view is not prepared again; by
    // default the view keeps its own. A view never holds a statement past its read, so views
    // that share them may follow one another and nest.
    explicit View(DataFile& file, std::map<std::string, SqlStatement>* statements = nullptr);

    // The order: a declared key's, or an order expression. Unknown names → 801.
    bool SetOrderKey(std::string_view keyName);
    bool SetOrderExpression(std::string_view text);
    const std::vector<OrderPart>& order() const { return order_; }

    // Only records whose leading fields of the key equal these values (compared
    // as the key compares them: a "no case" key ignores case).
    bool SetRange(std::string_view keyName, std::vector<FieldValue> leadingValues);
    void ClearRange();

    bool SetFilter(Filter filter);
    void ClearFilter() { SetFilter(Filter{}); }

    bool First(size_t count, std::vector<Record>& rows);
    bool Last(size_t count, std::vector<Record>& rows);
    // The records strictly after (before) a position.
    bool After(const ViewPosition& position, size_t count, std::vector<Record>& rows);
    bool Before(const ViewPosition& position, size_t count, std::vector<Record>& rows);
    // The records at or after (at or before) a position.
    bool From(const ViewPosition& position, size_t count, std::vector<Record>& rows);
    bool UpTo(const ViewPosition& position, size_t count, std::vector<Record>& rows);

    ViewPosition PositionOf(const Record& record) const;

    // The number of records within the range and the filter.
    bool Count(int64_t& count);

    const StorageError& LastError() const { return lastError_; }

  private:
    struct Binding {
        const FieldDef* field = nullptr;  // nullptr: bind the value as it is
        FieldValue value;
    };

    bool Fetch(bool forward, const ViewPosition* position, bool inclusive, size_t count,
               std::vector<Record>& rows);
    bool FetchOnce(bool forward, const ViewPosition* position, bool inclusive, size_t count,
                   std::vector<Record>& rows);
    bool CountOnce(int64_t& count);
    // After a failed read: whether it met damage that the program then mended (MendDamage),
    // so that the read is made once more.
    bool MendedDamage();
    std::vector<OrderPart> FreeParts() const;
    std::string RangeAndFilter(std::vector<Binding>& bindings);
    bool FilterSql(const Filter& filter, std::string& sql, std::vector<Binding>& bindings,
                   std::string& problem) const;
    SqlStatement* Statement(const std::string& sql);
    bool Bind(SqlStatement& statement, const std::vector<Binding>& bindings);
    bool Fail(StorageError error);

    DataFile& file_;
    std::vector<OrderPart> order_;
    std::vector<std::pair<OrderPart, FieldValue>> range_;  // field, case rule, value
    Filter filter_;
    std::map<std::string, SqlStatement> statements_;         // by SQL text
    std::map<std::string, SqlStatement>* sharedStatements_;  // or nullptr: statements_
    StorageError lastError_;
};

}  // namespace ql
