/*
 * Holds field and key lookup by name, the UTF-8 cut used for field widths, and schema validation.
 * Name matches ignore case byte by byte with std::toupper, so only single-byte letters fold.
 * Validate checks the table name, then every field, then every key and order index, and returns
 * the first problem it finds.
 */
#include "platform/storage/schema.h"

#include <algorithm>
#include <cctype>

namespace ql {
namespace {

// Sizes are compared first, so std::equal never reads past the end of b.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// Letters, digits and underscore, not starting with a digit: "P_Name" passes, "2nd" and "my-field"
// fail.
bool IsIdentifier(std::string_view text) {
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text.front()))) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

std::string Upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

}  // namespace

bool IsTextType(FieldType type) {
    return type == FieldType::String || type == FieldType::CString || type == FieldType::Memo;
}

bool IsNumberType(FieldType type) {
    return type == FieldType::Byte || type == FieldType::Short || type == FieldType::Long ||
           type == FieldType::Date || type == FieldType::Time;
}

std::string ClipRight(std::string_view text) {
    size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view{}
                                                     : text.substr(0, end + 1));
}

// text[bytes] exists because text is longer than bytes. With "héllo" and bytes 2, byte 2 is the
// second byte of é, a continuation, so the cut moves back to 1 and keeps "h".
std::string_view WholeCharacters(std::string_view text, size_t bytes) {
    if (text.size() <= bytes) {
        return text;
    }
    // A continuation byte (10xxxxxx) at the cut means the character before it goes on.
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

// Only the first colon splits. A given prefix must match the table's, so "X_:Service" gives -1
// even when Service exists; a bare name skips the check. The first match wins, which Validate
// relies on to find duplicates.
int TableSchema::FieldIndex(std::string_view name) const {
    size_t colon = name.find(':');
    if (colon != std::string_view::npos) {
        if (!EqualNoCase(name.substr(0, colon), prefix)) {
            return -1;
        }
        name = name.substr(colon + 1);
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        if (EqualNoCase(fields[i].name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Searches keys only, not orderIndexes. A key matches by its full name or by the part after its
// colon: "P_:KEYSERVICE" is found by "keyservice" or "p_:keyservice".
int TableSchema::KeyIndex(std::string_view name) const {
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string_view keyName = keys[i].name;
        size_t colon = keyName.find(':');
        if (EqualNoCase(keyName, name) ||
            (colon != std::string_view::npos && EqualNoCase(keyName.substr(colon + 1), name))) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string TableSchema::FullName(size_t field) const {
    return prefix + ":" + fields.at(field).name;
}

// Upper-cased, so fields that differ only in case would share a column; Validate rejects those as
// declared twice.
std::string TableSchema::ColumnName(size_t field) const {
    return Upper(fields.at(field).name);
}

// The pointers point into keys and orderIndexes and stay valid only while neither vector changes.
std::vector<const KeyDef*> TableSchema::Indexes() const {
    std::vector<const KeyDef*> all;
    for (const KeyDef& key : keys) {
        all.push_back(&key);
    }
    for (const KeyDef& index : orderIndexes) {
        all.push_back(&index);
    }
    return all;
}

std::string TableSchema::Validate() const {
    if (!IsIdentifier(table)) {
        return "table name '" + table + "' is not a plain name";
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!IsIdentifier(fields[i].name)) {
            return "field name '" + fields[i].name + "' is not a plain name";
        }
        // FieldIndex returns the first case-insensitive match, so a later field with the same name
        // gets an earlier index.
        if (FieldIndex(fields[i].name) != static_cast<int>(i)) {
            return "field " + FullName(i) + " is declared twice";
        }
        bool sized = fields[i].type == FieldType::String || fields[i].type == FieldType::CString ||
                     fields[i].type == FieldType::Memo;
        if (sized && fields[i].size == 0) {
            return "field " + FullName(i) + " has no size";
        }
    }
    for (const KeyDef* indexedKey : Indexes()) {
        const KeyDef& key = *indexedKey;
        size_t colon = key.name.find(':');
        // Only the part after the colon must be a plain name; the prefix part is not checked.
        if (!IsIdentifier(colon == std::string::npos ? key.name : key.name.substr(colon + 1))) {
            return "key name '" + key.name + "' is not a plain name";
        }
        if (key.parts.empty()) {
            return "key " + key.name + " has no fields";
        }
        for (const KeyPart& part : key.parts) {
            int index = FieldIndex(part.field);
            if (index < 0) {
                return "key " + key.name + " names an unknown field " + part.field;
            }
            if (fields[index].type == FieldType::Blob) {
                return "key " + key.name + " names the BLOB " + part.field;
            }
        }
        // The loop above has already found every part's field, so FieldIndex here is never -1.
        if (key.autoNumber && !IsNumberType(fields[FieldIndex(key.parts.back().field)].type)) {
            return "auto-numbered key " + key.name + " does not end in a number";
        }
    }
    return {};
}

}  // namespace ql
