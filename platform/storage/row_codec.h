#pragma once

#include <sqlite3.h>

#include <string>

#include "platform/storage/field_value.h"
#include "platform/storage/record.h"
#include "platform/storage/storage_error.h"

namespace ql {

// How record fields travel to and from columns. Text is stored without trailing
// blanks, so keys ignore them; a STRING field is padded back to its width on
// load. Binary fields travel as BLOBs, byte for byte. BLOB fields are no column.

// "rowid", then every column of the schema's non-BLOB fields, quoted.
std::string SelectList(const TableSchema& schema);
// Reads the columns of SelectList (starting at column 0) into the record; the record
// then counts as read under the file's read generation (Record::ReadState), which the
// caller took before the statement ran: a generation that moves on in between makes
// the read stale, never the other way round.
//
// No text the program stores holds a NUL byte, while a page SQLCipher cannot read comes back
// blank: a text with one is a damaged record, which is not loaded (false, DamagedText).
bool LoadRow(sqlite3_stmt* statement, Record& record, int64_t generation);
StorageError DamagedText(const TableSchema& schema);
// The record's non-BLOB fields as they are stored, in one string: two images are equal
// exactly when the stored rows are.
std::string StoredImage(const Record& record);
// Binds a field of the record as it is stored.
int BindField(sqlite3_stmt* statement, int index, const Record& record, size_t field);
// Binds an outside value for comparison with a field, converted to the field's kind.
int BindValue(sqlite3_stmt* statement, int index, const FieldDef& field, const FieldValue& value);
// The value of a record's field as it is stored (for positions).
FieldValue StoredValue(const Record& record, size_t field);
// " COLLATE NOCASE" when a comparison of this field is to ignore case, else "".
const char* Collation(const FieldDef& field, bool noCase);
// The column's SQL type and default for CREATE TABLE and ALTER TABLE.
std::string ColumnDefinition(const TableSchema& schema, size_t field);

}  // namespace ql
