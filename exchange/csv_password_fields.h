#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/storage/record.h"

namespace ql {

// One field of a password record that the comma-separated files carry.
struct CsvPasswordField {
    const char* name;     // column name of the header line, as "P_:Service"
    const char* picture;  // display picture the export writes it with
    const char* field;    // the record field, without its prefix (Passwords and SyncFile alike)
};

// The 20 fields, in the export's order; the import's targets are the same, in the same order.
// The record's owner, number, confirmation, start type and stored file are never carried.
inline constexpr size_t kCsvPasswordFieldCount = 20;
const std::array<CsvPasswordField, kCsvPasswordFieldCount>& CsvPasswordFields();
// Position of the password in that list.
inline constexpr size_t kCsvPasswordIndex = 5;

// The text a file carries for field `index` of the record. Numbers are decimal and text is
// clipped; the password is carried in its stored form: with a field cipher (`enciphered`)
// its 128 stored bytes as 256 hexadecimal digits, since cipher bytes may be anything,
// line breaks and quotes included; without one, the password as stored in clear.
std::string CsvValueOf(const Record& record, size_t index, bool enciphered);

// Stores a field read from a file into field `index` of the record: text cut to the field's
// width (memos to the field length of the files), numbers converted (see CsvNumber) and
// brought into the field's range. A password in the stored form of CsvValueOf is stored
// byte for byte; answers whether it was (any other password is the user's own text).
bool StoreCsvValue(Record& record, size_t index, std::string_view text);

// Whether a field read from a file fits field `index` whole, in the bytes the record keeps
// (a letter of another alphabet takes two to four): a text longer than its field is not
// cut. Numbers always fit; memos take what the files carry.
bool CsvValueFits(const Record& record, size_t index, std::string_view text);

// 128 stored cipher bytes as 256 hexadecimal digits, and back (nothing when the text is not
// exactly that).
std::string EncodeStoredPassword(std::string_view bytes);
std::optional<std::string> DecodeStoredPassword(std::string_view text);

// The number at the start of a text, after blanks: an optional sign and digits; the
// fractional part and anything behind the number are dropped; no number reads 0.
int64_t CsvNumber(std::string_view text);

}  // namespace ql
