/*
 * Keeps the records of one TableSchema in an SQLite table reached through a Database connection,
 * with each BLOB field held outside the table as numbered pieces in a side table named after it.
 * Open validates the schema, opens the connection, brings the table, its indexes and the side
 * table to the schema, and only then prepares the insert, update, read-by-rowid and delete
 * statements the other methods reuse. Add and Put work under a transaction of their own unless the
 * caller has begun one, and Put writes only when the row still matches the record's read state.
 * Set chooses a key for Next and Previous, which walk it through a View. Every method reports
 * failure by returning false with lastError_ set by Fail; most successful calls clear lastError_.
 */
#include "platform/storage/data_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/storage/row_codec.h"
#include "platform/storage/structure_registry.h"

namespace ql {
namespace {

// Size of the pieces a BLOB is kept in: large enough for few rows, small enough
// that a copy holds little in memory.
constexpr size_t kBlobPiece = 256 * 1024;

// The index name is the table name, an underscore and the key name after its first colon, e.g.
// table "orders" with key "ord:byDate" or "byDate" gives "orders_byDate".
std::string IndexName(const TableSchema& schema, const KeyDef& key) {
    size_t colon = key.name.find(':');
    return schema.table + "_" +
           (colon == std::string::npos ? key.name : key.name.substr(colon + 1));
}

// EnsureStructure compares this text with the sql that sqlite_master keeps for the index, so any
// change to its wording makes every existing index look different: it is dropped and created again
// at the next open.
std::string IndexSql(const TableSchema& schema, const KeyDef& key) {
    std::string sql = std::string("CREATE ") + (key.unique ? "UNIQUE " : "") + "INDEX " +
                      QuoteIdentifier(IndexName(schema, key)) + " ON " +
                      QuoteIdentifier(schema.table) + "(";
    for (size_t i = 0; i < key.parts.size(); ++i) {
        int field = schema.FieldIndex(key.parts[i].field);
        sql += (i > 0 ? ", " : "") + QuoteIdentifier(schema.ColumnName(field)) +
               Collation(schema.fields[field], key.noCase) +
               (key.parts[i].descending ? " DESC" : "");
    }
    return sql + ")";
}

// Decides whether the side table of BLOB pieces and its delete trigger are needed.
bool HasBlobFields(const TableSchema& schema) {
    for (const FieldDef& field : schema.fields) {
        if (field.type == FieldType::Blob) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The quoted table names are built once here for splicing into every statement below.
DataFile::DataFile(const TableSchema& schema)
    : schema_(schema),
      table_(QuoteIdentifier(schema.table)),
      blobTable_(QuoteIdentifier(schema.table + "_blobs")) {}

// Close releases the cursor and the prepared statements before the connection they were prepared
// on.
DataFile::~DataFile() {
    Close();
}

// Returning false lets callers end with `return Fail(...)` or `return ok || Fail(...)`.
bool DataFile::Fail(StorageError error) {
    lastError_ = std::move(error);
    return false;
}

bool DataFile::NotOpen() {
    return Fail(MakeStorageError(StorageErrorCode::NotOpen, schema_.label));
}

// Needs an open connection: db_ is used without a check.
bool DataFile::Prepare(SqlStatement& statement, const std::string& sql) {
    int rc = statement.Prepare(db_->handle(), sql);
    return rc == SQLITE_OK || Fail(ErrorFromSqlite(db_->handle(), rc));
}

// Steps run in order: a second Open of an open file is refused before anything changes, the schema
// is validated before the file is touched, and the statements are prepared only after
// EnsureStructure, since they name columns that an ALTER TABLE there may have just added.
bool DataFile::Open(const std::filesystem::path& path, std::string_view password,
                    const DataFileOptions& options) {
    if (IsOpen()) {
        return Fail(MakeStorageError(StorageErrorCode::AlreadyOpen, schema_.label));
    }
    std::string problem = schema_.Validate();
    if (!problem.empty()) {
        return Fail(MakeStorageError(StorageErrorCode::BadLayout, problem));
    }
    StorageError error;
    db_ = Database::Open(
        path, password, {options.create, options.busyTimeoutMs, options.privateConnection}, &error);
    if (!db_) {
        return Fail(error);
    }
    // A file whose structure could not be brought to the schema is not kept open.
    if (!EnsureStructure(options.create)) {
        db_.reset();
        return false;
    }
    std::string columns;
    std::string values;
    std::string assignments;
    // BLOB fields have no column in the main table. The three lists follow schema order and skip
    // BLOBs, and Add and Put bind in that same order: fields a, b (BLOB), c give columns "a, c",
    // values "?, ?" and assignments "a = ?, c = ?".
    for (size_t i = 0; i < schema_.fields.size(); ++i) {
        if (schema_.fields[i].type == FieldType::Blob) {
            continue;
        }
        std::string column = QuoteIdentifier(schema_.ColumnName(i));
        columns += (columns.empty() ? "" : ", ") + column;
        values += values.empty() ? "?" : ", ?";
        assignments += (assignments.empty() ? "" : ", ") + column + " = ?";
    }
    if (!Prepare(insert_, "INSERT INTO " + table_ + "(" + columns + ") VALUES(" + values + ")") ||
        !Prepare(update_, "UPDATE " + table_ + " SET " + assignments + " WHERE rowid = ?") ||
        !Prepare(current_,
                 "SELECT " + SelectList(schema_) + " FROM " + table_ + " WHERE rowid = ?") ||
        !Prepare(delete_, "DELETE FROM " + table_ + " WHERE rowid = ?")) {
        // The error of the failed prepare is copied before Close tears down the statements already
        // prepared, then reported as the failure of Open.
        StorageError failure = lastError_;
        Close();
        return Fail(failure);
    }
    lastError_ = {};
    return true;
}

// Brings the table to the schema. Everything is checked first, so a file that
// needs nothing is only read (two processes opening at once take no write lock),
// and a file that is refused is never written.
bool DataFile::EnsureStructure(bool create) {
    sqlite3* db = db_->handle();
    StorageError error;
    // The registered version is what this program expects; the stored one is what the file
    // records. A file stored at a higher version than registered is refused before any write.
    std::optional<StructureVersion> registered = RegisteredStructureVersion(schema_.prefix);
    std::optional<int> stored = StoredStructureVersion(db, schema_.prefix, &error);
    if (error) {
        return Fail(error);
    }
    if (registered && stored && *stored > registered->version) {
        return Fail(MakeStorageError(StorageErrorCode::BadLayout,
                                     schema_.label + " has structure version " +
                                         std::to_string(*stored) + ", newer than this program's " +
                                         std::to_string(registered->version)));
    }

    // table_info gives one row per column with its name in column 1; a table that does not exist
    // gives no rows, so an empty set means the table must be created.
    std::set<std::string> columns;
    SqlStatement info;
    if (!Prepare(info, "PRAGMA table_info(" + table_ + ")")) {
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        columns.insert(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)));
    }
    if (rc != SQLITE_DONE) {
        return Fail(ErrorFromSqlite(db, rc));
    }
    const bool tableExists = !columns.empty();
    if (!tableExists && !create) {
        return Fail(MakeStorageError(StorageErrorCode::NotFound, schema_.label));
    }

    // The sql of an index SQLite made itself (for a primary key or UNIQUE column) is NULL, and is
    // kept as an empty string.
    std::map<std::string, std::string> objects;  // name -> sql of our indexes, triggers, tables
    SqlStatement master;
    if (!Prepare(master, "SELECT name, sql FROM sqlite_master WHERE tbl_name IN (?, ?)")) {
        return false;
    }
    std::string blobTableName = schema_.table + "_blobs";
    sqlite3_bind_text(master.get(), 1, schema_.table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(master.get(), 2, blobTableName.c_str(), -1, SQLITE_TRANSIENT);
    while ((rc = sqlite3_step(master.get())) == SQLITE_ROW) {
        const unsigned char* sql = sqlite3_column_text(master.get(), 1);
        objects[reinterpret_cast<const char*>(sqlite3_column_text(master.get(), 0))] =
            sql != nullptr ? reinterpret_cast<const char*>(sql) : "";
    }
    if (rc != SQLITE_DONE) {
        return Fail(ErrorFromSqlite(db, rc));
    }

    // Changes are only collected here; nothing is written unless one is needed.
    std::vector<std::string> changes;
    if (!tableExists) {
        std::string definition;
        for (size_t i = 0; i < schema_.fields.size(); ++i) {
            if (schema_.fields[i].type != FieldType::Blob) {
                definition += (definition.empty() ? "" : ", ") + ColumnDefinition(schema_, i);
            }
        }
        changes.push_back("CREATE TABLE " + table_ + "(" + definition + ")");
    } else {
        for (size_t i = 0; i < schema_.fields.size(); ++i) {
            if (schema_.fields[i].type != FieldType::Blob &&
                columns.count(schema_.ColumnName(i)) == 0) {
                changes.push_back("ALTER TABLE " + table_ + " ADD COLUMN " +
                                  ColumnDefinition(schema_, i));
            }
        }
    }
    // An index is left alone only when one of its name exists with exactly the text IndexSql
    // makes; otherwise an existing one is dropped before it is created anew.
    for (const KeyDef* key : schema_.Indexes()) {
        std::string name = IndexName(schema_, *key);
        std::string sql = IndexSql(schema_, *key);
        auto it = objects.find(name);
        if (it == objects.end() || it->second != sql) {
            if (it != objects.end()) {
                changes.push_back("DROP INDEX " + QuoteIdentifier(name));
            }
            changes.push_back(sql);
        }
    }
    // The side table and its trigger are made together when the side table is missing. The trigger
    // deletes a row's pieces whenever the row is deleted, so Delete need not.
    if (HasBlobFields(schema_) && objects.count(blobTableName) == 0) {
        changes.push_back("CREATE TABLE " + blobTable_ +
                          "(owner INTEGER NOT NULL, field TEXT NOT NULL, piece INTEGER NOT NULL, "
                          "data BLOB NOT NULL, PRIMARY KEY(owner, field, piece)) WITHOUT ROWID");
        changes.push_back("CREATE TRIGGER " + QuoteIdentifier(schema_.table + "_blobs_delete") +
                          " AFTER DELETE ON " + table_ + " BEGIN DELETE FROM " + blobTable_ +
                          " WHERE owner = old.rowid; END");
    }
    // The version is written when there is one registered and the file holds none or a different
    // one, e.g. registered 3, stored 2. With registered 3, stored 3 and no changes, the open
    // returns here having only read.
    const bool versionDue = registered && (!stored || *stored != registered->version);
    if (changes.empty() && !versionDue) {
        return true;
    }

    Transaction transaction(*db_);
    if (transaction.error()) {
        return Fail(transaction.error());
    }
    // Another process may have done the same work since we looked: re-read the
    // version under the write lock before changing anything.
    stored = StoredStructureVersion(db, schema_.prefix, &error);
    if (error) {
        return Fail(error);
    }
    if (registered && stored && *stored > registered->version) {
        return Fail(MakeStorageError(StorageErrorCode::BadLayout,
                                     schema_.label + " was changed by a newer program"));
    }
    // `rfind(..., 0) == 0` tests for a CREATE prefix; only a CREATE of an object that already
    // exists is passed over, while any DROP or ALTER failure stops the upgrade.
    for (const std::string& change : changes) {
        rc = ExecuteSql(db, change);
        // A concurrent opener may have added the same object in the meantime.
        if (rc != SQLITE_OK && change.rfind("CREATE", 0) == 0 &&
            std::string(sqlite3_errmsg(db)).find("already exists") != std::string::npos) {
            continue;
        }
        if (rc != SQLITE_OK) {
            return Fail(ErrorFromSqlite(db, rc));
        }
    }
    // The version is stored in the same transaction as the changes, so both are committed together
    // or not at all.
    if (registered) {
        error = StoreStructureVersion(db, *registered);
        if (error) {
            return Fail(error);
        }
    }
    error = transaction.Commit();
    return !error || Fail(error);
}

// The cursor goes first, as its View reads through this file; statements are finalized before db_
// is released, including the ones cached in highest_, fieldUpdates_ and keyReads_.
void DataFile::Close() {
    cursor_.reset();
    cursorPosition_.reset();
    insert_ = SqlStatement();
    update_ = SqlStatement();
    current_ = SqlStatement();
    delete_ = SqlStatement();
    blobPieces_ = SqlStatement();
    highest_.clear();
    fieldUpdates_.clear();
    keyReads_.clear();
    db_.reset();
}

bool DataFile::NumberAutoKey(Record& record) {
    for (const KeyDef& key : schema_.keys) {
        if (!key.autoNumber) {
            continue;
        }
        size_t numberField = static_cast<size_t>(schema_.FieldIndex(key.parts.back().field));
        if (record.Number(numberField) != 0) {
            continue;
        }
        std::string sql =
            "SELECT max(" + QuoteIdentifier(schema_.ColumnName(numberField)) + ") FROM " + table_;
        // The group parts compare with the key's collation, so a case-blind key numbers "ab" and
        // "AB" in one group.
        std::string where;
        for (size_t i = 0; i + 1 < key.parts.size(); ++i) {
            int field = schema_.FieldIndex(key.parts[i].field);
            where += (where.empty() ? " WHERE " : " AND ") +
                     QuoteIdentifier(schema_.ColumnName(field)) +
                     Collation(schema_.fields[field], key.noCase) + " = ?";
        }
        // One prepared statement is kept per distinct query text.
        SqlStatement& statement = highest_[sql + where];
        if (!statement && !Prepare(statement, sql + where)) {
            return false;
        }
        statement.Reset();
        for (size_t i = 0; i + 1 < key.parts.size(); ++i) {
            BindField(statement.get(), static_cast<int>(i) + 1, record,
                      static_cast<size_t>(schema_.FieldIndex(key.parts[i].field)));
        }
        int rc = sqlite3_step(statement.get());
        if (rc != SQLITE_ROW) {
            statement.Reset();
            return Fail(ErrorFromSqlite(db_->handle(), rc));
        }
        record.SetNumber(numberField, sqlite3_column_int64(statement.get(), 0) + 1);
        statement.Reset();
    }
    return true;
}

bool DataFile::Add(Record& record) {
    if (!IsOpen()) {
        return NotOpen();
    }
    // Numbering and insert need a transaction of their own only when the caller
    // has none: inside one the write lock is already held, and a failed insert
    // undoes itself.
    std::optional<Transaction> transaction;
    // A caller's own transaction (begun with Begin) is counted by TransactionDepth; only without
    // one does Add open and commit its own.
    if (db_->TransactionDepth() == 0) {
        transaction.emplace(*db_);
        if (transaction->error()) {
            return Fail(transaction->error());
        }
    }
    // Numbering and the rowid go into a copy, so the caller's record is changed only once
    // everything has succeeded.
    Record numbered = record;
    if (!NumberAutoKey(numbered)) {
        return false;
    }
    insert_.Reset();
    int index = 1;
    // Binds in the order of the column list built in Open, skipping BLOB fields.
    for (size_t i = 0; i < schema_.fields.size(); ++i) {
        if (schema_.fields[i].type != FieldType::Blob) {
            BindField(insert_.get(), index++, numbered, i);
        }
    }
    int rc = sqlite3_step(insert_.get());
    insert_.Reset();
    if (rc != SQLITE_DONE) {
        return Fail(ErrorFromSqlite(db_->handle(), rc));
    }
    // The rowid of the insert just made on this connection.
    numbered.SetRowId(sqlite3_last_insert_rowid(db_->handle()));
    int64_t generation = 0;
    if (StorageError error = db_->ReadGeneration(generation)) {
        return Fail(error);
    }
    // The record gets the image of what was stored and the current generation as its read state,
    // so a Put of it without another read is accepted.
    numbered.SetReadState(
        {std::make_shared<const std::string>(StoredImage(numbered)), nullptr, generation});
    if (transaction) {
        StorageError error = transaction->Commit();
        if (error) {
            return Fail(error);
        }
    }
    record = std::move(numbered);
    lastError_ = {};
    return true;
}

// Finds the first record whose fields equal the given record's in every part of the key's order.
bool DataFile::Get(std::string_view keyName, Record& record) {
    if (!IsOpen()) {
        return NotOpen();
    }
    int key = schema_.KeyIndex(keyName);
    if (key < 0) {
        return Fail(MakeStorageError(StorageErrorCode::BadExpression,
                                     "unknown key '" + std::string(keyName) + "'"));
    }
    View view(*this, &keyReads_);
    view.SetOrderKey(keyName);
    // One value per part of the view's order, taken from the record as it would be stored.
    std::vector<FieldValue> values;
    for (const OrderPart& part : view.order()) {
        values.push_back(StoredValue(record, part.field));
    }
    if (!view.SetRange(keyName, std::move(values))) {
        return false;
    }
    std::vector<Record> rows;
    if (!view.First(1, rows)) {
        return false;
    }
    if (rows.empty()) {
        return Fail(MakeStorageError(StorageErrorCode::RecordNotFound, schema_.label));
    }
    record = std::move(rows.front());
    lastError_ = {};
    return true;
}

// Put refuses to overwrite a change made since the record was read: it re-reads the stored row and
// writes only if its image equals the image the record was read with or the earlier one kept by a
// previous Put, and the generation is the same.
bool DataFile::Put(Record& record) {
    if (!IsOpen()) {
        return NotOpen();
    }
    if (record.RowId() == 0) {
        return Fail(MakeStorageError(StorageErrorCode::RecordNotFound,
                                     "the record was not read before it was changed"));
    }
    // The comparison and the write must see one state of the file: another process
    // could otherwise write between them.
    std::optional<Transaction> transaction;
    if (db_->TransactionDepth() == 0) {
        transaction.emplace(*db_);
        if (transaction->error()) {
            return Fail(transaction->error());
        }
    }
    int64_t generation = 0;
    if (StorageError error = db_->ReadGeneration(generation)) {
        return Fail(error);
    }
    current_.Reset();
    sqlite3_bind_int64(current_.get(), 1, record.RowId());
    int rc = sqlite3_step(current_.get());
    if (rc == SQLITE_DONE) {
        current_.Reset();
        return Fail(
            MakeStorageError(StorageErrorCode::RecordNotFound, "the record has been deleted"));
    }
    if (rc != SQLITE_ROW) {
        current_.Reset();
        return Fail(ErrorFromSqlite(db_->handle(), rc));
    }
    Record stored(schema_);
    // LoadRow also builds the stored image that is compared below; a row that could not be read
    // whole is reported as damage, not as changed.
    const bool whole = LoadRow(current_.get(), stored, generation);
    current_.Reset();
    if (!whole) {
        return Fail(DamagedText(schema_));
    }
    const Record::ReadState& read = record.readState();
    const std::string& now = *stored.readState().image;
    std::shared_ptr<const std::string> matched;
    if (read.image && *read.image == now) {
        matched = read.image;
    } else if (read.beforeOpenWrite && *read.beforeOpenWrite == now) {
        matched = read.beforeOpenWrite;
    }
    // Both must agree: a matching image with a different generation still fails as changed
    // elsewhere.
    if (!matched || read.generation != generation) {
        return Fail(MakeStorageError(StorageErrorCode::ChangedElsewhere, schema_.label));
    }
    update_.Reset();
    int index = 1;
    // Same binding order as Add, then the rowid for the WHERE.
    for (size_t i = 0; i < schema_.fields.size(); ++i) {
        if (schema_.fields[i].type != FieldType::Blob) {
            BindField(update_.get(), index++, record, i);
        }
    }
    sqlite3_bind_int64(update_.get(), index, record.RowId());
    rc = sqlite3_step(update_.get());
    update_.Reset();
    if (rc != SQLITE_DONE) {
        return Fail(ErrorFromSqlite(db_->handle(), rc));
    }
    if (transaction) {
        StorageError error = transaction->Commit();
        if (error) {
            return Fail(error);
        }
    }
    // Inside a caller's transaction the image it matched is kept as well: if that transaction is
    // rolled back the row returns to it, and a later Put of this record must still be accepted.
    // With its own committed transaction there is nothing to fall back to.
    record.SetReadState({std::make_shared<const std::string>(StoredImage(record)),
                         transaction ? nullptr : std::move(matched), generation});
    lastError_ = {};
    return true;
}

// Writes just the listed fields by rowid, with no comparison against the read state and no change
// to the record's read state.
bool DataFile::PutFields(const Record& record, std::span<const size_t> fields) {
    if (!IsOpen()) {
        return NotOpen();
    }
    if (record.RowId() == 0) {
        return Fail(MakeStorageError(StorageErrorCode::RecordNotFound,
                                     "the record was not read before it was changed"));
    }
    if (fields.empty()) {
        return Fail(MakeStorageError(StorageErrorCode::BadExpression, "no field to write"));
    }
    // The statement text follows the order of `fields`, so {2, 0} and {0, 2} are two statements
    // and two cache entries.
    std::string assignments;
    for (size_t field : fields) {
        if (field >= schema_.fields.size() || schema_.fields[field].type == FieldType::Blob) {
            return Fail(MakeStorageError(StorageErrorCode::BadExpression,
                                         "no column to write for field " + std::to_string(field)));
        }
        assignments +=
            (assignments.empty() ? "" : ", ") + QuoteIdentifier(schema_.ColumnName(field)) + " = ?";
    }
    const std::string sql = "UPDATE " + table_ + " SET " + assignments + " WHERE rowid = ?";
    SqlStatement& statement = fieldUpdates_[sql];
    if (!statement && !Prepare(statement, sql)) {
        // operator[] has already added an empty entry; it is removed so a failing list leaves
        // nothing behind.
        fieldUpdates_.erase(sql);
        return false;
    }
    statement.Reset();
    int index = 1;
    for (size_t field : fields) {
        BindField(statement.get(), index++, record, field);
    }
    sqlite3_bind_int64(statement.get(), index, record.RowId());
    const int rc = sqlite3_step(statement.get());
    statement.Reset();
    if (rc != SQLITE_DONE) {
        return Fail(ErrorFromSqlite(db_->handle(), rc));
    }
    // No row changed means no row with that rowid exists any more.
    if (sqlite3_changes(db_->handle()) == 0) {
        return Fail(
            MakeStorageError(StorageErrorCode::RecordNotFound, "the record has been deleted"));
    }
    lastError_ = {};
    return true;
}

// A record with rowid 0 (never read, or deleted already) runs a DELETE that matches nothing and
// fails as not found. The delete trigger removes the row's BLOB pieces.
bool DataFile::Delete(Record& record) {
    if (!IsOpen()) {
        return NotOpen();
    }
    delete_.Reset();
    sqlite3_bind_int64(delete_.get(), 1, record.RowId());
    int rc = sqlite3_step(delete_.get());
    delete_.Reset();
    if (rc != SQLITE_DONE) {
        return Fail(ErrorFromSqlite(db_->handle(), rc));
    }
    if (record.RowId() == 0 || sqlite3_changes(db_->handle()) == 0) {
        return Fail(MakeStorageError(StorageErrorCode::RecordNotFound, schema_.label));
    }
    // Rowid 0 makes a later Put or PutFields of the same record fail as not read.
    record.SetRowId(0);
    lastError_ = {};
    return true;
}

bool DataFile::Count(int64_t& count) {
    count = 0;
    if (!IsOpen()) {
        return NotOpen();
    }
    // A View with no key or range counts every record.
    View view(*this);
    return view.Count(count);
}

// The cursor is replaced only once the key is accepted, so an unknown key leaves the previous
// cursor and its position as they were. With no position, the next step starts at the first (Next)
// or last (Previous) record.
bool DataFile::Set(std::string_view keyName) {
    if (!IsOpen()) {
        return NotOpen();
    }
    auto cursor = std::make_unique<View>(*this);
    if (!cursor->SetOrderKey(keyName)) {
        return false;
    }
    cursor_ = std::move(cursor);
    cursorPosition_.reset();
    lastError_ = {};
    return true;
}

// The start position holds the start record's value for each order part and is inclusive, so the
// first Next returns a record equal to the start when there is one, else the one after it.
bool DataFile::Set(std::string_view keyName, const Record& start) {
    if (!Set(keyName)) {
        return false;
    }
    ViewPosition position;
    for (const OrderPart& part : cursor_->order()) {
        position.values.push_back(StoredValue(start, part.field));
    }
    cursorPosition_ = std::move(position);
    cursorInclusive_ = true;
    return true;
}

bool DataFile::Next(Record& record) {
    return Step(true, record);
}

bool DataFile::Previous(Record& record) {
    return Step(false, record);
}

// Each step reads a single row from the cursor's View. After a row is returned its position
// becomes exclusive: e.g. Set(key, start), Next gives A (From), Next gives the one after A
// (After), Previous then gives the one before the last returned. A failed or empty step leaves the
// position unchanged.
bool DataFile::Step(bool forward, Record& record) {
    if (!IsOpen()) {
        return NotOpen();
    }
    if (!cursor_) {
        return Fail(MakeStorageError(StorageErrorCode::NoMoreRecords, "no key was set"));
    }
    std::vector<Record> rows;
    bool ok;
    if (!cursorPosition_) {
        ok = forward ? cursor_->First(1, rows) : cursor_->Last(1, rows);
    } else if (cursorInclusive_) {
        ok = forward ? cursor_->From(*cursorPosition_, 1, rows)
                     : cursor_->UpTo(*cursorPosition_, 1, rows);
    } else {
        ok = forward ? cursor_->After(*cursorPosition_, 1, rows)
                     : cursor_->Before(*cursorPosition_, 1, rows);
    }
    if (!ok) {
        return false;
    }
    if (rows.empty()) {
        return Fail(MakeStorageError(StorageErrorCode::NoMoreRecords, schema_.label));
    }
    record = std::move(rows.front());
    cursorPosition_ = cursor_->PositionOf(record);
    cursorInclusive_ = false;
    lastError_ = {};
    return true;
}

// Finds the field's index and refuses fields that are not BLOBs; it is also the open check for
// every BLOB method.
bool DataFile::BlobField(std::string_view field, size_t& index) {
    if (!IsOpen()) {
        return NotOpen();
    }
    int found = schema_.FieldIndex(field);
    if (found < 0 || schema_.fields[found].type != FieldType::Blob) {
        return Fail(MakeStorageError(StorageErrorCode::BadExpression,
                                     "no BLOB field '" + std::string(field) + "'"));
    }
    index = static_cast<size_t>(found);
    return true;
}

// Replaces the pieces of one BLOB field of one row: the row must exist, old pieces are deleted,
// then the stream is cut into pieces of kBlobPiece bytes. E.g. 600 KiB gives pieces 0 and 1 of 256
// KiB and piece 2 of 88 KiB; an empty stream leaves no piece. Callers run it in a transaction so
// the delete and the inserts commit together.
bool DataFile::WriteBlobPieces(int64_t owner, size_t field, std::istream& in) {
    sqlite3* db = db_->handle();
    const std::string fieldName = schema_.ColumnName(field);
    SqlStatement exists;
    if (!Prepare(exists, "SELECT 1 FROM " + table_ + " WHERE rowid = ?")) {
        return false;
    }
    sqlite3_bind_int64(exists.get(), 1, owner);
    int rc = sqlite3_step(exists.get());
    if (rc != SQLITE_ROW) {
        return Fail(rc == SQLITE_DONE
                        ? MakeStorageError(StorageErrorCode::RecordNotFound, schema_.label)
                        : ErrorFromSqlite(db, rc));
    }
    SqlStatement clear;
    SqlStatement insert;
    if (!Prepare(clear, "DELETE FROM " + blobTable_ + " WHERE owner = ? AND field = ?") ||
        !Prepare(insert,
                 "INSERT INTO " + blobTable_ + "(owner, field, piece, data) VALUES(?, ?, ?, ?)")) {
        return false;
    }
    sqlite3_bind_int64(clear.get(), 1, owner);
    sqlite3_bind_text(clear.get(), 2, fieldName.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(clear.get());
    if (rc != SQLITE_DONE) {
        return Fail(ErrorFromSqlite(db, rc));
    }
    std::string buffer(kBlobPiece, '\0');
    for (int64_t piece = 0;; ++piece) {
        // Running out of input sets failbit, not badbit; only badbit counts as a read error.
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::streamsize got = in.gcount();
        if (in.bad()) {
            return Fail(MakeDriverError(SQLITE_IOERR, "the source could not be read"));
        }
        if (got == 0) {
            break;
        }
        insert.Reset();
        sqlite3_bind_int64(insert.get(), 1, owner);
        sqlite3_bind_text(insert.get(), 2, fieldName.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert.get(), 3, piece);
        // SQLITE_STATIC is enough because the step runs before buffer is read into again.
        sqlite3_bind_blob64(insert.get(), 4, buffer.data(), static_cast<sqlite3_uint64>(got),
                            SQLITE_STATIC);
        rc = sqlite3_step(insert.get());
        if (rc != SQLITE_DONE) {
            return Fail(ErrorFromSqlite(db, rc));
        }
        // A short read means the end was met; a stream of exactly whole pieces ends instead at the
        // next read, which returns nothing.
        if (got < static_cast<std::streamsize>(buffer.size())) {
            break;
        }
    }
    return true;
}

bool DataFile::ReadBlobPieces(int64_t owner, size_t field, std::ostream& out) {
    // Prepared once: a pass that reads every record's BLOB (a send) would otherwise prepare
    // it again for each.
    SqlStatement& select = blobPieces_;
    if (!select && !Prepare(select, "SELECT data FROM " + blobTable_ +
                                        " WHERE owner = ? AND field = ? ORDER BY piece")) {
        return false;
    }
    select.Reset();
    // The guard resets the cached statement on every return path, so it holds no read open between
    // calls.
    struct ResetAfter {
        SqlStatement& statement;
        ~ResetAfter() { statement.Reset(); }
    } resetAfter{select};
    const std::string fieldName = schema_.ColumnName(field);
    sqlite3_bind_int64(select.get(), 1, owner);
    sqlite3_bind_text(select.get(), 2, fieldName.c_str(), -1, SQLITE_TRANSIENT);
    int rc;
    // Pieces are written in piece order; a field without pieces writes nothing and succeeds.
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        const void* data = sqlite3_column_blob(select.get(), 0);
        out.write(static_cast<const char*>(data), sqlite3_column_bytes(select.get(), 0));
        if (!out) {
            return Fail(MakeDriverError(SQLITE_IOERR, "the target could not be written"));
        }
    }
    return rc == SQLITE_DONE || Fail(ErrorFromSqlite(db_->handle(), rc));
}

bool DataFile::SetBlob(const Record& record, std::string_view field, std::string_view bytes) {
    size_t index = 0;
    if (!BlobField(field, index)) {
        return false;
    }
    // The whole value is copied into a stream so WriteBlobPieces can cut it as it cuts a file.
    std::istringstream in{std::string(bytes)};
    Transaction transaction(*db_);
    if (transaction.error()) {
        return Fail(transaction.error());
    }
    if (!WriteBlobPieces(record.RowId(), index, in)) {
        return false;
    }
    StorageError error = transaction.Commit();
    return !error || Fail(error);
}

bool DataFile::GetBlob(const Record& record, std::string_view field, std::string& bytes) {
    bytes.clear();
    size_t index = 0;
    if (!BlobField(field, index)) {
        return false;
    }
    std::ostringstream out;
    if (!ReadBlobPieces(record.RowId(), index, out)) {
        return false;
    }
    bytes = std::move(out).str();
    lastError_ = {};
    return true;
}

// Adds up the lengths of the pieces; a field without pieces gives 0 through coalesce.
bool DataFile::BlobSize(const Record& record, std::string_view field, int64_t& size) {
    size = 0;
    size_t index = 0;
    if (!BlobField(field, index)) {
        return false;
    }
    SqlStatement select;
    if (!Prepare(select, "SELECT coalesce(sum(length(data)), 0) FROM " + blobTable_ +
                             " WHERE owner = ? AND field = ?")) {
        return false;
    }
    const std::string fieldName = schema_.ColumnName(index);
    sqlite3_bind_int64(select.get(), 1, record.RowId());
    sqlite3_bind_text(select.get(), 2, fieldName.c_str(), -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(select.get());
    if (rc != SQLITE_ROW) {
        return Fail(ErrorFromSqlite(db_->handle(), rc));
    }
    size = sqlite3_column_int64(select.get(), 0);
    lastError_ = {};
    return true;
}

bool DataFile::CopyFileToBlob(const Record& record, std::string_view field,
                              const std::filesystem::path& source) {
    size_t index = 0;
    if (!BlobField(field, index)) {
        return false;
    }
    // The source is opened before the transaction, so a missing file writes nothing.
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        return Fail(MakeStorageError(StorageErrorCode::NotFound, source.string()));
    }
    Transaction transaction(*db_);
    if (transaction.error()) {
        return Fail(transaction.error());
    }
    if (!WriteBlobPieces(record.RowId(), index, in)) {
        return false;
    }
    StorageError error = transaction.Commit();
    if (error) {
        return Fail(error);
    }
    lastError_ = {};
    return true;
}

bool DataFile::CopyBlobToFile(const Record& record, std::string_view field,
                              const std::filesystem::path& target) {
    size_t index = 0;
    if (!BlobField(field, index)) {
        return false;
    }
    // The copy goes to the target name plus ".part" and is renamed over the target only when
    // complete, e.g. "out.bin" is written as "out.bin.part".
    std::filesystem::path partial = target;
    partial += ".part";
    // A partial file left behind keeps its own mode, and a link in its place would take
    // the content elsewhere: the copy always goes into a new file of our own.
    std::error_code stale;
    std::filesystem::remove(partial, stale);
    // O_EXCL and O_NOFOLLOW make the file new and no link; it is created with mode 0600 and closed
    // again, then reopened below for writing.
    int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Fail(MakeStorageError(StorageErrorCode::AccessDenied, partial.string()));
    }
    ::close(fd);
    bool ok;
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        ok = out && ReadBlobPieces(record.RowId(), index, out);
        out.close();
        // close flushes the stream, so a write failure shows up only after it.
        ok = ok && !out.fail();
    }
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(partial, target, ec);
    }
    // On any failure the partial file is removed; an error already recorded (for instance by
    // ReadBlobPieces) is kept, otherwise the target is reported as not writable.
    if (!ok || ec) {
        std::filesystem::remove(partial, ec);
        return lastError_ ? false
                          : Fail(MakeStorageError(StorageErrorCode::AccessDenied, target.string()));
    }
    lastError_ = {};
    return true;
}

// Begin, Commit and Rollback go to the connection; while a transaction begun here is open, Add and
// Put make none of their own.
bool DataFile::Begin() {
    if (!IsOpen()) {
        return NotOpen();
    }
    StorageError error = db_->Begin();
    return !error || Fail(error);
}

bool DataFile::Commit() {
    if (!IsOpen()) {
        return NotOpen();
    }
    StorageError error = db_->Commit();
    return !error || Fail(error);
}

bool DataFile::Rollback() {
    if (!IsOpen()) {
        return NotOpen();
    }
    StorageError error = db_->Rollback();
    return !error || Fail(error);
}

// Checks that the records can be read and that every key has exactly one entry per record. Fails
// with KeyDamaged when a key does not match, which RebuildKeys can mend, and with a driver error
// when the records themselves are damaged.
bool DataFile::CheckKeys(const StorageProgress& progress) {
    if (!IsOpen()) {
        return NotOpen();
    }
    // A plain count(*) lets SQLite pick any key, and INDEXED BY does not bind it; a
    // subquery ordered as the key is the one form that must walk that key's entries.
    auto count = [this](const std::string& sql, int64_t& result, int64_t* second = nullptr) {
        SqlStatement statement;
        if (!Prepare(statement, sql)) {
            return false;
        }
        int rc = sqlite3_step(statement.get());
        if (rc != SQLITE_ROW) {
            return Fail(ErrorFromSqlite(db_->handle(), rc));
        }
        result = sqlite3_column_int64(statement.get(), 0);
        if (second != nullptr) {
            *second = sqlite3_column_int64(statement.get(), 1);
        }
        return true;
    };
    // The records are read whole (every column's bytes, overflow pages included): damage
    // there is the data's, which no key rebuild mends, and is told as such. A text with a NUL
    // byte is a page SQLCipher could not read and handed back blank (LoadRow).
    std::string lengths;
    std::string blanks;
    for (size_t i = 0; i < schema_.fields.size(); ++i) {
        const FieldDef& field = schema_.fields[i];
        // The CAST makes length count bytes and lets instr look for a NUL byte in the raw text.
        const std::string column = "CAST(" + QuoteIdentifier(schema_.ColumnName(i)) + " AS BLOB)";
        if (field.type != FieldType::Blob) {
            lengths += (lengths.empty() ? "length(" : " + length(") + column + ")";
        }
        // Binary strings may hold NUL bytes by design, so only the other text fields are searched
        // for them.
        if (IsTextType(field.type) && !(field.type == FieldType::String && field.binary)) {
            blanks += (blanks.empty() ? "instr(" : " + instr(") + column + ", x'00')";
        }
    }
    int64_t records = 0;
    int64_t blanked = 0;
    // NOT INDEXED makes SQLite walk the table itself; the WHERE on the summed lengths makes it
    // read every column of every row. total() of the comparison counts rows with a NUL in some
    // text field.
    const bool read =
        count("SELECT count(rowid), total(" + (blanks.empty() ? "0" : blanks) + " > 0) FROM " +
                  table_ + " NOT INDEXED" + (lengths.empty() ? "" : " WHERE " + lengths + " >= 0"),
              records, &blanked);
    // A read failure that is not KeyDamaged is returned as it came. A failure classed as
    // KeyDamaged, or rows found blank, are reported as damage of the records, since this scan used
    // no key.
    if (!read || blanked > 0) {
        if (!read && lastError_.code != StorageErrorCode::KeyDamaged) {
            return false;
        }
        return Fail(MakeDriverError(read ? SQLITE_CORRUPT : lastError_.driverCode,
                                    "the records of " + schema_.label +
                                        " are damaged; rebuilding the keys cannot mend them"));
    }
    // The record scan is the first of keys + 1 passes, and progress is reported before each key:
    // with 3 keys it reports 0.25, 0.5 and 0.75.
    const double passes = double(schema_.keys.size() + 1);
    double passesDone = 1;
    for (const KeyDef& key : schema_.keys) {
        if (progress) {
            progress(passesDone++ / passes);
        }
        std::string order;
        for (const KeyPart& part : key.parts) {
            int field = schema_.FieldIndex(part.field);
            order += (order.empty() ? "" : ", ") + QuoteIdentifier(schema_.ColumnName(field)) +
                     Collation(schema_.fields[field], key.noCase) +
                     (part.descending ? " DESC" : "");
        }
        // Counts the key's entries through its own index in the key's order and compares with the
        // record count; any difference means the key is damaged.
        int64_t entries = 0;
        if (!count("SELECT count(*) FROM (SELECT 1 FROM " + table_ + " INDEXED BY " +
                       QuoteIdentifier(IndexName(schema_, key)) + " ORDER BY " + order + ")",
                   entries)) {
            if (lastError_.code == StorageErrorCode::DriverError) {
                // A key whose index is gone ("no such index") must be rebuilt as well.
                lastError_ = MakeStorageError(StorageErrorCode::KeyDamaged, key.name);
            }
            return false;
        }
        if (entries != records) {
            return Fail(
                MakeStorageError(StorageErrorCode::KeyDamaged,
                                 key.name + " does not match the records of " + schema_.label));
        }
    }
    lastError_ = {};
    return true;
}

// Leaves the rebuild of every key from the records to RebuildFromRecords on the whole connection,
// passing progress through.
bool DataFile::RebuildKeys(const StorageProgress& progress) {
    if (!IsOpen()) {
        return NotOpen();
    }
    if (StorageError error = RebuildFromRecords(*db_, progress)) {
        return Fail(error);
    }
    lastError_ = {};
    return true;
}

}  // namespace ql
