/*
 * Maps the 20 password-record fields a comma-separated file carries to their column names,
 * pictures and record fields, and converts between a record's values and a file's texts. Export
 * takes each value through CsvValueOf. Import checks each value with CsvValueFits and stores it
 * with StoreCsvValue; both find the record field by its index in the list. Only the password may
 * travel as hexadecimal digits of its stored bytes, converted by EncodeStoredPassword and
 * DecodeStoredPassword. Numbers are read by CsvNumber and clamped to the field's range.
 */
#include "exchange/csv_password_fields.h"

#include <algorithm>
#include <limits>

#include "exchange/csv_file.h"
#include "platform/storage/schema.h"

namespace ql {
namespace {

// Decoding takes only a text of exactly twice this many digits, so a user's own password of
// another length is never taken for stored bytes.
constexpr size_t kStoredPasswordBytes = 128;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Value of one hexadecimal digit of either case, -1 for any other character; DecodeStoredPassword
// rejects the whole text at the first -1.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

// Built once on the first call and kept for the program's life. Entries are looked up by position,
// so their order must match kCsvPasswordIndex and the import's targets.
const std::array<CsvPasswordField, kCsvPasswordFieldCount>& CsvPasswordFields() {
    static const std::array<CsvPasswordField, kCsvPasswordFieldCount> fields{{
        {"P_:Notes", "@s255", "Notes"},
        {"P_:MoreNotes", "@s255", "MoreNotes"},
        {"P_:Service", "@s128", "Service"},
        {"P_:URL", "@s255", "URL"},
        {"P_:Name", "@s128", "Name"},
        {"P_:Password", "@s128", "Password"},
        {"P_:ExpiryDate", "@d17", "ExpiryDate"},
        {"P_:ExpiryInterval", "@n_3b", "ExpiryInterval"},
        {"P_:LastChangeDate", "@d17", "LastChangeDate"},
        {"P_:LastChangeTime", "@t3", "LastChangeTime"},
        {"P_:Level", "@n6b", "Level"},
        {"P_:Monitor", "@n3", "Monitor"},
        {"P_:SecondsToWait", "@p<<<# secondspb", "SecondsToWait"},
        {"P_:WindowTitleToLocate", "@s100", "WindowTitleToLocate"},
        {"P_:WindowContents", "@s40", "WindowContents"},
        {"P_:DoNotRepeatSeconds", "@p<<<# secondspb", "DoNotRepeatSeconds"},
        {"P_:Paste", "@s255", "Paste"},
        {"P_:DirectSend", "@n3", "DirectSend"},
        {"P_:Filename", "@s255", "FileName"},
        {"P_:EncryptedFilename", "@s255", "EncryptedFileName"},
    }};
    return fields;
}

std::string EncodeStoredPassword(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    // High nibble first: byte 0xAB gives 'A' then 'B', so 128 bytes give 256 upper-case digits.
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0x0f];
    }
    return text;
}

std::optional<std::string> DecodeStoredPassword(std::string_view text) {
    if (text.size() != kStoredPasswordBytes * 2) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(kStoredPasswordBytes);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // Example: "7f" gives 7*16+15 = 127; lower-case digits are read as well as upper-case
        // ones.
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

int64_t CsvNumber(std::string_view text) {
    // Example: "  -42.5 kg" skips the blanks, takes the sign, stops at the dot and answers -42; an
    // all-blank or empty text answers 0.
    size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos) {
        return 0;
    }
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') {
        negative = text[i] == '-';
        ++i;
    }
    // Wide enough for any LONG; more digits only saturate.
    constexpr int64_t kLimit = int64_t(1) << 40;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min(kLimit, value * 10 + (text[i] - '0'));
    }
    return negative ? -value : value;
}

std::string CsvValueOf(const Record& record, size_t index, bool enciphered) {
    const size_t field = record.IndexOf(CsvPasswordFields().at(index).field);
    // The whole stored text, not the clipped one, is encoded, so trailing blank bytes of the
    // cipher survive the round trip.
    if (index == kCsvPasswordIndex && enciphered) {
        return EncodeStoredPassword(record.Text(field));
    }
    return IsTextType(record.schema().fields[field].type) ? record.Clipped(field)
                                                          : record.Text(field);
}

bool CsvValueFits(const Record& record, size_t index, std::string_view text) {
    const size_t field = record.IndexOf(CsvPasswordFields().at(index).field);
    const FieldDef& def = record.schema().fields[field];
    // Memos, numbers and other non-string types always count as fitting; StoreCsvValue cuts or
    // clamps them instead.
    if (def.type != FieldType::String) {
        return true;
    }
    if (index == kCsvPasswordIndex && DecodeStoredPassword(text)) {
        return true;
    }
    // Compared in bytes, after trailing blanks are dropped, against the field's declared size.
    return ClipRight(text).size() <= def.size;
}

bool StoreCsvValue(Record& record, size_t index, std::string_view text) {
    const size_t field = record.IndexOf(CsvPasswordFields().at(index).field);
    const FieldDef& def = record.schema().fields[field];
    // A password that is not exactly 256 hex digits falls through and is stored as text like any
    // other string field.
    if (index == kCsvPasswordIndex) {
        if (std::optional<std::string> stored = DecodeStoredPassword(text)) {
            record.SetText(field, *stored);
            return true;
        }
    }
    if (def.type == FieldType::Memo) {
        record.SetText(field, text.substr(0, CsvFile::kMaxFieldLength));
    } else if (IsTextType(def.type)) {
        record.SetText(field, text);
    } else {
        // A value beyond the field's range takes the nearest one it can hold.
        const int64_t lowest =
            def.type == FieldType::Byte ? 0 : std::numeric_limits<int32_t>::min();
        const int64_t highest =
            def.type == FieldType::Byte ? 255 : std::numeric_limits<int32_t>::max();
        // Example: "300" into a Byte field stores 255, and "-5" stores 0.
        record.SetNumber(field, std::clamp(CsvNumber(text), lowest, highest));
    }
    // False for every field other than the password, and for a password stored as plain text.
    return false;
}

}  // namespace ql
