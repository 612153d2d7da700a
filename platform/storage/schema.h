#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

enum class FieldType {
    String,   // fixed width, space padded
    CString,  // up to size-1 characters, not padded
    Byte,     // unsigned 8 bit
    Short,    // signed 16 bit
    Long,     // signed 32 bit
    Date,     // day number (LONG)
    Time,     // clock value (LONG)
    Real,     // double
    Memo,     // text of up to size characters, kept as written
    Blob,     // any number of bytes, kept beside the record (DataFile blob operations)
};

struct FieldDef {
    std::string name;  // as written, without the prefix: "Service"
    FieldType type = FieldType::String;
    size_t size = 0;      // characters for String/CString/Memo; ignored for numbers and Blob
    bool binary = false;  // String only: holds any byte (enciphered data), stored as is
};

struct KeyPart {
    std::string field;  // name as written, with or without the prefix
    bool descending = false;
};

struct KeyDef {
    std::string name;  // as written, with the prefix: "P_:KEYSERVICE"
    std::string description;
    std::vector<KeyPart> parts;
    bool unique = false;
    bool noCase = false;      // text components compare without regard to case
    bool autoNumber = false;  // the last component is numbered highest + 1 on add
};

// One table of a data file. Field names are reached as "prefix:name" in any case
// ("P_:Service", "P_:SERVICE"); the column in the database is the name upper-cased.
struct TableSchema {
    std::string label;   // "Passwords"
    std::string prefix;  // "P_"
    std::string table;   // table inside the file: "Pwd"
    std::vector<FieldDef> fields;
    std::vector<KeyDef> keys;
    // Indexes beside the keys, each serving a list order that no key serves exactly (a key
    // that tells case apart cannot give an order that ignores it). Nothing fetches, counts or
    // checks by them; the file keeps them up to date as it keeps its keys.
    std::vector<KeyDef> orderIndexes = {};

    // Everything the file keeps an index for: the keys, then the order indexes.
    std::vector<const KeyDef*> Indexes() const;

    // Index of a field by "prefix:name" or bare name, any case; -1 when unknown.
    int FieldIndex(std::string_view name) const;
    int KeyIndex(std::string_view name) const;
    std::string FullName(size_t field) const;    // "P_:Service"
    std::string ColumnName(size_t field) const;  // "SERVICE"

    // Empty when the schema can be used; otherwise what is wrong with it
    // (names that are not plain identifiers, unknown key fields, an auto-number
    // key whose last component is not a number).
    std::string Validate() const;
};

bool IsTextType(FieldType type);               // String, CString, Memo
bool IsNumberType(FieldType type);             // Byte, Short, Long, Date, Time
std::string ClipRight(std::string_view text);  // without trailing spaces
// The longest start of a UTF-8 text that takes at most `bytes` and ends on a whole
// character: what a field of that width keeps of a longer text.
std::string_view WholeCharacters(std::string_view text, size_t bytes);

}  // namespace ql
