/*
 * Maps record fields onto SQL columns and back. SelectList fixes the column order (rowid, then
 * every non-BLOB field in schema order), LoadRow reads in exactly that order, and ColumnDefinition
 * gives each column its type. In stored form text loses its trailing spaces, except MEMO and
 * binary STRING fields, which keep every byte; binary STRINGs travel as SQL BLOBs. StoredValue,
 * StoredImage and BindField all derive from that same stored form, so a bound value, a read-state
 * image and a loaded row agree.
 */
#include "platform/storage/row_codec.h"

#include <cstring>
#include <type_traits>
#include <variant>

#include "platform/storage/sql_statement.h"

namespace ql {
namespace {

// Only a binary STRING is stored as a BLOB; the binary flag on other types has no effect here.
bool StoredAsBlob(const FieldDef& field) {
    return field.type == FieldType::String && field.binary;
}

// MEMO and binary text keep trailing spaces, which in enciphered data are real bytes; other text
// is clipped, so "ab  " is stored as "ab".
std::string StoredText(const FieldDef& field, std::string_view text) {
    if (field.type == FieldType::Memo || StoredAsBlob(field)) {
        return std::string(text);
    }
    return ClipRight(text);
}

}  // namespace

// Skipping BLOB fields here keeps column numbers in step with LoadRow, which skips the same
// fields: fields Name, Photo (BLOB), Age give rowid, "NAME", "AGE".
std::string SelectList(const TableSchema& schema) {
    std::string list = "rowid";
    for (size_t i = 0; i < schema.fields.size(); ++i) {
        if (schema.fields[i].type != FieldType::Blob) {
            list += ", " + QuoteIdentifier(schema.ColumnName(i));
        }
    }
    return list;
}

bool LoadRow(sqlite3_stmt* statement, Record& record, int64_t generation) {
    const TableSchema& schema = record.schema();
    record.SetRowId(sqlite3_column_int64(statement, 0));
    int column = 1;
    for (size_t i = 0; i < schema.fields.size(); ++i) {
        const FieldDef& field = schema.fields[i];
        if (field.type == FieldType::Blob) {
            continue;
        }
        // Going through the setters folds each value to its field's width again.
        if (IsNumberType(field.type)) {
            record.SetNumber(i, sqlite3_column_int64(statement, column));
        } else if (field.type == FieldType::Real) {
            record.SetReal(i, sqlite3_column_double(statement, column));
        } else {
            // A binary field is fetched as a blob so its bytes are not treated as text;
            // sqlite3_column_bytes is called after the fetch so the size matches that form.
            const void* data = StoredAsBlob(field) ? sqlite3_column_blob(statement, column)
                                                   : sqlite3_column_text(statement, column);
            int size = sqlite3_column_bytes(statement, column);
            // A NULL column or an empty blob gives a null pointer, read as empty text, which
            // SetText pads for a STRING.
            const std::string_view text =
                data == nullptr
                    ? std::string_view{}
                    : std::string_view(static_cast<const char*>(data), static_cast<size_t>(size));
            // Only text is checked, since binary fields may hold zero bytes. Fields before this
            // one have already been overwritten and the read state is left as it was.
            if (!StoredAsBlob(field) && text.find('\0') != std::string_view::npos) {
                return false;
            }
            record.SetText(i, text);
        }
        ++column;
    }
    // The image is taken after SetText has padded and clipped, so it equals StoredImage of the
    // unchanged record later.
    record.SetReadState(
        {std::make_shared<const std::string>(StoredImage(record)), nullptr, generation});
    return true;
}

StorageError DamagedText(const TableSchema& schema) {
    return MakeStorageError(StorageErrorCode::KeyDamaged,
                            "a record of " + schema.label +
                                " holds a text with blank bytes where a page of it was lost");
}

// Strings are length-prefixed ("3:abc") so fields cannot run into each other: "ab" then "c" gives
// "2:ab1:c", while "a" then "bc" gives "1:a2:bc". Numbers are appended as their raw in-memory
// bytes, eight for an int64 or a double.
std::string StoredImage(const Record& record) {
    std::string image;
    const TableSchema& schema = record.schema();
    for (size_t i = 0; i < schema.fields.size(); ++i) {
        if (schema.fields[i].type == FieldType::Blob) {
            continue;
        }
        std::visit(
            [&image](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    image += std::to_string(value.size()) + ':' + value;
                } else {
                    char bytes[sizeof value];
                    std::memcpy(bytes, &value, sizeof value);
                    image.append(bytes, sizeof bytes);
                }
            },
            StoredValue(record, i));
    }
    return image;
}

int BindField(sqlite3_stmt* statement, int index, const Record& record, size_t field) {
    return BindValue(statement, index, record.schema().fields[field], StoredValue(record, field));
}

// A double into a number field is bound as a double, not truncated; text into a number or REAL
// field is parsed by atoll or atof, giving 0 for non-numbers and 12 for "12abc". Into a text field
// a double becomes six-decimal text (2.5 gives "2.500000"), and a string is clipped as stored text
// is, so it compares like a stored value. SQLITE_TRANSIENT makes SQLite copy the local text, which
// dies on return.
int BindValue(sqlite3_stmt* statement, int index, const FieldDef& field, const FieldValue& value) {
    if (IsNumberType(field.type)) {
        if (const auto* real = std::get_if<double>(&value)) {
            return sqlite3_bind_double(statement, index, *real);
        }
        if (const auto* text = std::get_if<std::string>(&value)) {
            return sqlite3_bind_int64(statement, index, std::atoll(text->c_str()));
        }
        return sqlite3_bind_int64(statement, index, std::get<int64_t>(value));
    }
    if (field.type == FieldType::Real) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            return sqlite3_bind_double(statement, index, std::atof(text->c_str()));
        }
        if (const auto* number = std::get_if<int64_t>(&value)) {
            return sqlite3_bind_double(statement, index, static_cast<double>(*number));
        }
        return sqlite3_bind_double(statement, index, std::get<double>(value));
    }
    std::string text;
    if (const auto* number = std::get_if<int64_t>(&value)) {
        text = std::to_string(*number);
    } else if (const auto* real = std::get_if<double>(&value)) {
        text = std::to_string(*real);
    } else {
        text = StoredText(field, std::get<std::string>(value));
    }
    if (StoredAsBlob(field)) {
        return sqlite3_bind_blob64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT);
    }
    return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

FieldValue StoredValue(const Record& record, size_t field) {
    const FieldDef& def = record.schema().fields[field];
    if (IsNumberType(def.type)) {
        return record.Number(field);
    }
    if (def.type == FieldType::Real) {
        return record.Real(field);
    }
    // Text gives a STRING at its padded width; StoredText then clips it.
    return StoredText(def, record.Text(field));
}

const char* Collation(const FieldDef& field, bool noCase) {
    // Binary fields always compare byte for byte, whatever the key's noCase.
    return noCase && IsTextType(field.type) && !field.binary ? " COLLATE NOCASE" : "";
}

// NOT NULL with a default lets ALTER TABLE ADD COLUMN fill existing rows with the same blank or
// zero value a cleared Record holds; SQLite refuses a NOT NULL column added without a non-null
// default.
std::string ColumnDefinition(const TableSchema& schema, size_t field) {
    const FieldDef& def = schema.fields[field];
    std::string column = QuoteIdentifier(schema.ColumnName(field));
    if (StoredAsBlob(def)) {
        return column + " BLOB NOT NULL DEFAULT x''";
    }
    if (IsTextType(def.type)) {
        return column + " TEXT NOT NULL DEFAULT ''";
    }
    if (def.type == FieldType::Real) {
        return column + " REAL NOT NULL DEFAULT 0";
    }
    return column + " INTEGER NOT NULL DEFAULT 0";
}

}  // namespace ql
