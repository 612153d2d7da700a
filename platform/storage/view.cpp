/*
 * Builds and runs the SQL behind View. The setters turn a key, an order expression, a range and a
 * filter into order parts and WHERE pieces, and drop the view's cached statements because their
 * SQL text no longer applies. Each read (First, After, From and the others) goes through Fetch,
 * which calls FetchOnce and calls it once more after key damage that MendDamage mends. FetchOnce
 * builds the ORDER BY from FreeParts and splits a position into comparison components. It turns
 * those into one or more keyset reads, runs them through Statement and Bind until the page is
 * full, and reverses backward pages into view order. Every failure passes through Fail, which
 * keeps it for LastError and also hands it to the DataFile.
 */
#include "platform/storage/view.h"

#include <algorithm>

#include "platform/storage/damage.h"
#include "platform/storage/data_file.h"
#include "platform/storage/row_codec.h"

namespace ql {
namespace {

// Gives the SQL comparison for the ordered operators. FilterSql builds Like and Contains itself
// before reaching here; any other operator gives an empty string.
const char* ComparisonSql(FilterOp op) {
    switch (op) {
        case FilterOp::Equal:
            return " = ?";
        case FilterOp::NotEqual:
            return " <> ?";
        case FilterOp::Less:
            return " < ?";
        case FilterOp::LessEqual:
            return " <= ?";
        case FilterOp::Greater:
            return " > ?";
        case FilterOp::GreaterEqual:
            return " >= ?";
        default:
            return "";
    }
}

// Puts a backslash before each LIKE wildcard and before the backslash itself, to match the ESCAPE
// clause FilterSql writes. For example, 50%_off becomes 50\%\_off, so a Contains search matches
// those characters literally.
std::string LikeEscaped(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

}  // namespace

View::View(DataFile& file, std::map<std::string, SqlStatement>* statements)
    : file_(file), sharedStatements_(statements) {}

// The copy into lastError_ has to come before the error is moved into the DataFile. Returning
// false lets callers write return Fail(...).
bool View::Fail(StorageError error) {
    lastError_ = error;
    file_.Fail(std::move(error));
    return false;
}

// An unknown key name keeps the current order and reports BadExpression.
bool View::SetOrderKey(std::string_view keyName) {
    int key = file_.schema().KeyIndex(keyName);
    if (key < 0) {
        return Fail(MakeStorageError(StorageErrorCode::BadExpression,
                                     "unknown key '" + std::string(keyName) + "'"));
    }
    order_ = KeyOrder(file_.schema(), file_.schema().keys[key]);
    // Statements prepared for the old order are dropped from the view's own map. A shared map
    // keeps them, and lookups there go by full SQL text, so an old statement is never picked up
    // for the new order.
    statements_.clear();
    lastError_ = {};
    return true;
}

// ParseOrderExpression reports a problem as non-empty text. order_ is replaced only on success, so
// a bad expression keeps the old order.
bool View::SetOrderExpression(std::string_view text) {
    std::vector<OrderPart> order;
    std::string problem = ParseOrderExpression(text, file_.schema(), order);
    if (!problem.empty()) {
        return Fail(MakeStorageError(StorageErrorCode::BadExpression, problem));
    }
    order_ = std::move(order);
    statements_.clear();
    lastError_ = {};
    return true;
}

// Keeps the first leadingValues.size() parts of the key, each paired with its value, as equality
// terms. More values than the key has parts are refused, and zero values leave the range empty.
// For example, key (city, name) with {Oslo} keeps only records where city equals Oslo, compared
// under the key's collation for city.
bool View::SetRange(std::string_view keyName, std::vector<FieldValue> leadingValues) {
    int key = file_.schema().KeyIndex(keyName);
    if (key < 0 || leadingValues.size() > file_.schema().keys[key].parts.size()) {
        return Fail(
            MakeStorageError(StorageErrorCode::BadExpression,
                             "the range does not fit the key '" + std::string(keyName) + "'"));
    }
    std::vector<OrderPart> parts = KeyOrder(file_.schema(), file_.schema().keys[key]);
    range_.clear();
    for (size_t i = 0; i < leadingValues.size(); ++i) {
        range_.emplace_back(parts[i], std::move(leadingValues[i]));
    }
    statements_.clear();
    lastError_ = {};
    return true;
}

void View::ClearRange() {
    range_.clear();
    statements_.clear();
}

// The filter is translated here only to check it. The SQL and bindings are thrown away, and
// RangeAndFilter rebuilds them on every read.
bool View::SetFilter(Filter filter) {
    std::string sql;
    std::vector<Binding> bindings;
    std::string problem;
    if (!FilterSql(filter, sql, bindings, problem)) {
        return Fail(MakeStorageError(StorageErrorCode::BadExpression, problem));
    }
    filter_ = std::move(filter);
    statements_.clear();
    lastError_ = {};
    return true;
}

// Appends the filter depth first and pushes each binding in the same order as its placeholder, so
// Bind's 1-based indexes line up. An And with no children adds 1, which is always true, and an Or
// with none adds 0, which is never true.
bool View::FilterSql(const Filter& filter, std::string& sql, std::vector<Binding>& bindings,
                     std::string& problem) const {
    const TableSchema& schema = file_.schema();
    if (filter.kind != Filter::Kind::Term) {
        if (filter.children.empty()) {
            sql += filter.kind == Filter::Kind::And ? "1" : "0";
            return true;
        }
        sql += "(";
        for (size_t i = 0; i < filter.children.size(); ++i) {
            if (i > 0) {
                sql += filter.kind == Filter::Kind::And ? " AND " : " OR ";
            }
            if (!FilterSql(filter.children[i], sql, bindings, problem)) {
                return false;
            }
        }
        sql += ")";
        return true;
    }
    // Blob fields are refused with the same message as unknown fields.
    int field = schema.FieldIndex(filter.field);
    if (field < 0 || schema.fields[field].type == FieldType::Blob) {
        problem = "unknown field '" + filter.field + "' in the filter";
        return false;
    }
    const FieldDef& def = schema.fields[field];
    std::string column = QuoteIdentifier(schema.ColumnName(field));
    // Like passes the caller's pattern with its wildcards as given. Contains escapes the text and
    // wraps it in %, so a% becomes %a\%%. Both are bound with no field, so Bind binds the text as
    // it is.
    if (filter.op == FilterOp::Like || filter.op == FilterOp::Contains) {
        const auto* text = std::get_if<std::string>(&filter.value);
        if (text == nullptr) {
            problem = "a text is needed to match " + schema.FullName(field);
            return false;
        }
        sql += column + " LIKE ? ESCAPE '\\'";
        bindings.push_back(
            {nullptr, filter.op == FilterOp::Like ? *text : "%" + LikeEscaped(*text) + "%"});
        return true;
    }
    // Other operators compare under the field's collation, chosen with the filter's noCase. Their
    // binding carries the field definition, so Bind passes it to BindValue.
    sql += column + Collation(def, filter.noCase) + ComparisonSql(filter.op);
    bindings.push_back({&def, filter.value});
    return true;
}

// Returns the order parts that still separate records once the range applies. A part whose field
// the range fixes under the same collation has one value in every row of the view, so it is left
// out of the ORDER BY and out of positions. A range term under another collation does not fix it:
// a no-case city of Oslo still admits oslo and OSLO, which a case-sensitive order has to sort.
std::vector<OrderPart> View::FreeParts() const {
    std::vector<OrderPart> parts;
    const TableSchema& schema = file_.schema();
    for (const OrderPart& part : order_) {
        const FieldDef& def = schema.fields[part.field];
        bool fixed = std::any_of(range_.begin(), range_.end(), [&](const auto& term) {
            return term.first.field == part.field &&
                   std::string_view(Collation(def, term.first.noCase)) ==
                       Collation(def, part.noCase);
        });
        if (!fixed) {
            parts.push_back(part);
        }
    }
    return parts;
}

// Builds the WHERE text shared by every read and count: the range equalities, then the filter,
// joined by AND. bindings receives the values in placeholder order, and the text is empty when
// there is neither a range nor a filter.
std::string View::RangeAndFilter(std::vector<Binding>& bindings) {
    const TableSchema& schema = file_.schema();
    std::string sql;
    for (const auto& [part, value] : range_) {
        const FieldDef& def = schema.fields[part.field];
        sql += (sql.empty() ? "" : " AND ") + QuoteIdentifier(schema.ColumnName(part.field)) +
               Collation(def, part.noCase) + " = ?";
        bindings.push_back({&def, value});
    }
    if (!filter_.Empty()) {
        std::string problem;
        std::string filterSql;
        FilterSql(filter_, filterSql, bindings, problem);  // checked by SetFilter
        sql += (sql.empty() ? "" : " AND ") + filterSql;
    }
    return sql;
}

// Looks the statement up by its full SQL text, in the shared map when one was given and otherwise
// in the view's own map. A statement found there is reset and its bindings cleared before reuse. A
// failed preparation goes through Fail and gives nullptr. The returned pointer points into a
// std::map node, so it stays valid until that entry is removed.
SqlStatement* View::Statement(const std::string& sql) {
    std::map<std::string, SqlStatement>& statements =
        sharedStatements_ != nullptr ? *sharedStatements_ : statements_;
    auto it = statements.find(sql);
    if (it != statements.end()) {
        it->second.Reset();
        return &it->second;
    }
    SqlStatement statement;
    int rc = statement.Prepare(file_.database()->handle(), sql);
    if (rc != SQLITE_OK) {
        Fail(ErrorFromSqlite(file_.database()->handle(), rc));
        return nullptr;
    }
    return &statements.emplace(sql, std::move(statement)).first->second;
}

// Binds each value to its 1-based placeholder in vector order. A binding with a field goes through
// BindValue. One without a field is bound as int64 when it holds one and otherwise as UTF-8 text;
// this covers the LIKE patterns, the rowid and the LIMIT.
bool View::Bind(SqlStatement& statement, const std::vector<Binding>& bindings) {
    for (size_t i = 0; i < bindings.size(); ++i) {
        int index = static_cast<int>(i) + 1;
        int rc;
        if (bindings[i].field != nullptr) {
            rc = BindValue(statement.get(), index, *bindings[i].field, bindings[i].value);
        } else if (const auto* number = std::get_if<int64_t>(&bindings[i].value)) {
            rc = sqlite3_bind_int64(statement.get(), index, *number);
        } else {
            const std::string& text = std::get<std::string>(bindings[i].value);
            rc = sqlite3_bind_text64(statement.get(), index, text.data(), text.size(),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK) {
            return Fail(ErrorFromSqlite(file_.database()->handle(), rc));
        }
    }
    return true;
}

// Retries at most once: only when the first read fails with key damage that MendedDamage reports
// as mended is the same read made again.
bool View::Fetch(bool forward, const ViewPosition* position, bool inclusive, size_t count,
                 std::vector<Record>& rows) {
    return FetchOnce(forward, position, inclusive, count, rows) ||
           (MendedDamage() && FetchOnce(forward, position, inclusive, count, rows));
}

// Only KeyDamaged on a shared database is offered to MendDamage. The told flag records that the
// user has already been told, and the read is retried only on Mended.
bool View::MendedDamage() {
    const bool damaged = lastError_.code == StorageErrorCode::KeyDamaged &&
                         file_.database() != nullptr && file_.database()->shared();
    if (!damaged) {
        return false;
    }
    const DamageAnswer answer = MendDamage(file_);
    lastError_.told = answer == DamageAnswer::Told;
    return answer == DamageAnswer::Mended;
}

bool View::FetchOnce(bool forward, const ViewPosition* position, bool inclusive, size_t count,
                     std::vector<Record>& rows) {
    // rows starts empty and is emptied again on every failure below, so the caller never receives
    // a partial page.
    rows.clear();
    if (!file_.IsOpen()) {
        return Fail(MakeStorageError(StorageErrorCode::NotOpen, file_.schema().label));
    }
    const TableSchema& schema = file_.schema();
    std::vector<OrderPart> parts = FreeParts();
    std::vector<Binding> rangeBindings;
    const std::string rangeWhere = RangeAndFilter(rangeBindings);

    std::string orderBy;
    for (const OrderPart& part : parts) {
        // Reading backward flips every part's direction, so the rows nearest the position come
        // first and LIMIT keeps them; the page is reversed at the end. For example, an ascending
        // part gets no DESC when read forward and gets DESC when read backward.
        bool descending = part.descending == forward;
        orderBy += QuoteIdentifier(schema.ColumnName(part.field)) +
                   Collation(schema.fields[part.field], part.noCase) +
                   (descending ? " DESC, " : ", ");
    }
    // rowid comes last and breaks ties between equal order values, so a position that carries a
    // rowId names exactly one place in the order.
    orderBy += forward ? "rowid" : "rowid DESC";

    // The position's components in order: the values of its leading order fields and, when it
    // names them all, its row.
    struct Component {
        std::string expression;
        bool descending;
        Binding binding;
    };
    std::vector<Component> components;
    // A position may hold fewer values than there are free parts, as a typed locator does; values
    // beyond the parts are ignored. The rowid joins only when every free part has its value,
    // because with fields missing it would cut records that differ only in those fields.
    if (position != nullptr) {
        size_t valueCount = std::min(position->values.size(), parts.size());
        for (size_t i = 0; i < valueCount; ++i) {
            const FieldDef& def = schema.fields[parts[i].field];
            components.push_back({QuoteIdentifier(schema.ColumnName(parts[i].field)) +
                                      Collation(def, parts[i].noCase),
                                  parts[i].descending,
                                  {&def, position->values[i]}});
        }
        if (position->rowId && valueCount == parts.size()) {
            components.push_back({"rowid", false, {nullptr, *position->rowId}});
        }
    }

    // The reads that give the records past the position, in order. Those past a position of n
    // components are the ones that share its first n-1 values and lie past its last, then
    // those that share n-2 and lie past the (n-1)th, and so on: each such read is an index
    // search on equal leading values and one range, so a page costs the same wherever it lies,
    // also among many records that share their leading values (a synchronisation file's all
    // carry one verifier). A single condition over all levels lets the index bound only the
    // first field; it serves a filtered view, whose own ranges lead SQLite to another index
    // when the levels are read one by one.
    struct Read {
        std::string where;
        std::vector<Binding> bindings;
    };
    std::vector<Read> reads;
    // Picks the operator that keeps the records lying past component c in the reading direction.
    // An ascending part read forward, or a descending part read backward, gets > (>= when at is
    // true), and the other two cases get <. The rowid component counts as ascending.
    const auto comparison = [&](const Component& c, bool at) {
        const bool after = c.descending != forward;
        return after ? (at ? " >= ?" : " > ?") : (at ? " <= ?" : " < ?");
    };
    if (components.empty()) {
        reads.push_back({rangeWhere, rangeBindings});
    } else if (filter_.Empty()) {
        // Example with components a, b, rowid read forward: level 2 reads a = ? AND b = ? AND
        // rowid > ?, level 1 reads a = ? AND b > ?, and level 0 reads a > ?, which together follow
        // the view order. Only the deepest read of the full list can use >= for an inclusive
        // fetch, so a record at the position comes back once.
        for (size_t level = components.size(); level-- > 0;) {
            Read read{rangeWhere, rangeBindings};
            for (size_t i = 0; i <= level; ++i) {
                const Component& c = components[i];
                read.where +=
                    (read.where.empty() ? "" : " AND ") + c.expression +
                    (i < level ? " = ?" : comparison(c, inclusive && i + 1 == components.size()));
                read.bindings.push_back(c.binding);
            }
            reads.push_back(std::move(read));
        }
    } else {
        // (a > ?) OR (a = ? AND ((b > ?) OR (b = ? AND ...))), led by a >= ? so that the
        // index starts its scan at the position.
        Read read{rangeWhere, rangeBindings};
        std::string keyset = components[0].expression + comparison(components[0], true);
        read.bindings.push_back(components[0].binding);
        std::string nested;
        std::string closing;
        for (size_t i = 0; i < components.size(); ++i) {
            const Component& c = components[i];
            if (i + 1 == components.size()) {
                nested += c.expression + comparison(c, inclusive);
                read.bindings.push_back(c.binding);
            } else {
                nested += "(" + c.expression + comparison(c, false) + " OR (" + c.expression +
                          " = ? AND ";
                read.bindings.push_back(c.binding);
                read.bindings.push_back(c.binding);
                closing += "))";
            }
        }
        read.where += (read.where.empty() ? "" : " AND ") + keyset + " AND " + nested + closing;
        reads.push_back(std::move(read));
    }

    // The generation is read once, before any read, and handed to every row LoadRow fills, so all
    // rows of one page get the same value.
    int64_t generation = 0;
    if (StorageError error = file_.database()->ReadGeneration(generation)) {
        return Fail(error);
    }
    // Runs the reads in order until the page is full, and each one asks LIMIT only for the rows
    // still missing. For example, a count of 20 with 12 rows from the first read leaves LIMIT 8
    // for the next.
    for (Read& read : reads) {
        if (rows.size() >= count) {
            break;
        }
        std::string sql = "SELECT " + SelectList(schema) + " FROM " +
                          QuoteIdentifier(schema.table) +
                          (read.where.empty() ? "" : " WHERE " + read.where) + " ORDER BY " +
                          orderBy + " LIMIT ?";
        read.bindings.push_back({nullptr, static_cast<int64_t>(count - rows.size())});

        SqlStatement* statement = Statement(sql);
        if (statement == nullptr || !Bind(*statement, read.bindings)) {
            rows.clear();
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(statement->get())) == SQLITE_ROW) {
            rows.emplace_back(schema);
            // A row LoadRow cannot fill is reported through DamagedText. The statement is reset
            // first so that it is left inactive.
            if (!LoadRow(statement->get(), rows.back(), generation)) {
                statement->Reset();
                rows.clear();
                return Fail(DamagedText(schema));
            }
        }
        // Resetting after every read keeps statements from staying active past their read, which
        // is what lets views that share a map follow one another and nest.
        statement->Reset();
        if (rc != SQLITE_DONE) {
            rows.clear();
            return Fail(ErrorFromSqlite(file_.database()->handle(), rc));
        }
    }
    // A backward read returns rows nearest-first, and reversing them gives the page in view order.
    if (!forward) {
        std::reverse(rows.begin(), rows.end());
    }
    lastError_ = {};
    return true;
}

bool View::First(size_t count, std::vector<Record>& rows) {
    return Fetch(true, nullptr, false, count, rows);
}

bool View::Last(size_t count, std::vector<Record>& rows) {
    return Fetch(false, nullptr, false, count, rows);
}

bool View::After(const ViewPosition& position, size_t count, std::vector<Record>& rows) {
    return Fetch(true, &position, false, count, rows);
}

bool View::Before(const ViewPosition& position, size_t count, std::vector<Record>& rows) {
    return Fetch(false, &position, false, count, rows);
}

bool View::From(const ViewPosition& position, size_t count, std::vector<Record>& rows) {
    return Fetch(true, &position, true, count, rows);
}

bool View::UpTo(const ViewPosition& position, size_t count, std::vector<Record>& rows) {
    return Fetch(false, &position, true, count, rows);
}

// Matches FetchOnce's components: one stored value per free order part, in order, plus the row id.
// A position is therefore meaningful only under the order and range in force when it was taken.
ViewPosition View::PositionOf(const Record& record) const {
    ViewPosition position;
    for (const OrderPart& part : FreeParts()) {
        position.values.push_back(StoredValue(record, part.field));
    }
    position.rowId = record.RowId();
    return position;
}

// Uses the same single retry after mended key damage as Fetch.
bool View::Count(int64_t& count) {
    return CountOnce(count) || (MendedDamage() && CountOnce(count));
}

// Counts under the same range and filter as the reads; order and position play no part here. The
// statement is reset after its single step.
bool View::CountOnce(int64_t& count) {
    count = 0;
    if (!file_.IsOpen()) {
        return Fail(MakeStorageError(StorageErrorCode::NotOpen, file_.schema().label));
    }
    std::vector<Binding> bindings;
    std::string where = RangeAndFilter(bindings);
    std::string sql = "SELECT count(*) FROM " + QuoteIdentifier(file_.schema().table) +
                      (where.empty() ? "" : " WHERE " + where);
    SqlStatement* statement = Statement(sql);
    if (statement == nullptr || !Bind(*statement, bindings)) {
        return false;
    }
    int rc = sqlite3_step(statement->get());
    if (rc != SQLITE_ROW) {
        statement->Reset();
        return Fail(ErrorFromSqlite(file_.database()->handle(), rc));
    }
    count = sqlite3_column_int64(statement->get(), 0);
    statement->Reset();
    lastError_ = {};
    return true;
}

}  // namespace ql
