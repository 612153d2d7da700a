/*
 * Record keeps one slot per schema field and uses whichever part of it the field's type calls for:
 * the bytes for text, the integer for the number types, the double for REAL. Every getter and
 * setter looks up the field's type and converts between text, integer and real forms, so any field
 * can be read or written in any form. Number stores pass through Wrap to fit the field's width.
 * Text parsing ignores surrounding spaces and gives 0 when the text is not a number.
 */
#include "platform/storage/record.h"

#include <charconv>
#include <stdexcept>

namespace ql {
namespace {

// Folds a value into the field's width by a plain cast: 300 into a BYTE gives 44 (300 - 256), and
// 40000 into a SHORT gives -25536 (40000 - 65536); other types pass unchanged.
int64_t Wrap(FieldType type, int64_t value) {
    switch (type) {
        case FieldType::Byte:
            return static_cast<uint8_t>(value);
        case FieldType::Short:
            return static_cast<int16_t>(value);
        case FieldType::Long:
        case FieldType::Date:
        case FieldType::Time:
            return static_cast<int32_t>(value);
        default:
            return value;
    }
}

// Strips spaces only, not tabs. Blank or empty text gives an empty view, which from_chars rejects,
// so the caller's value stays 0; "  42 " gives "42".
std::string_view TrimmedNumberText(std::string_view text) {
    size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        return {};
    }
    size_t end = text.find_last_not_of(' ');
    return text.substr(begin, end - begin + 1);
}

}  // namespace

// slots_ is sized to the field count before Clear so that ClearSlot's indexing stays in range;
// only a pointer to the schema is kept, so the schema must outlive the record.
Record::Record(const TableSchema& schema) : schema_(&schema), slots_(schema.fields.size()) {
    Clear();
}

size_t Record::IndexOf(std::string_view name) const {
    int index = schema_->FieldIndex(name);
    if (index < 0) {
        throw std::out_of_range("no field " + std::string(name) + " in " + schema_->label);
    }
    return static_cast<size_t>(index);
}

// All three parts are reset whatever the type, so no slot keeps a stale value. A STRING gets its
// full width of spaces, keeping the rule that its bytes are always def.size long; CSTRING and MEMO
// become empty.
void Record::ClearSlot(size_t field) {
    const FieldDef& def = schema_->fields[field];
    Slot& slot = slots_[field];
    slot.integer = 0;
    slot.real = 0;
    slot.bytes.clear();
    if (def.type == FieldType::String) {
        slot.bytes.assign(def.size, ' ');
    }
}

void Record::Clear() {
    for (size_t i = 0; i < slots_.size(); ++i) {
        ClearSlot(i);
    }
    // Forgetting the row and read state stops a later Put from writing over a row read before the
    // clear.
    rowId_ = 0;
    readState_ = {};
}

// fields.at throws std::out_of_range for a bad index before slots_ is touched. A REAL gives the
// shortest text that reads back as the same double (0.1 gives "0.1").
std::string Record::Text(size_t field) const {
    const FieldDef& def = schema_->fields.at(field);
    const Slot& slot = slots_[field];
    if (IsTextType(def.type)) {
        return slot.bytes;
    }
    if (IsNumberType(def.type)) {
        return std::to_string(slot.integer);
    }
    if (def.type == FieldType::Real) {
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, slot.real);
        return std::string(buffer, result.ptr);
    }
    return {};
}

void Record::SetText(size_t field, std::string_view text) {
    const FieldDef& def = schema_->fields.at(field);
    Slot& slot = slots_[field];
    switch (def.type) {
        // Clip, then pad: width 5 turns "abcdefg" into "abcde" and "ab" into "ab   ".
        case FieldType::String:
            slot.bytes.assign(WholeCharacters(text, def.size));
            slot.bytes.resize(def.size, ' ');
            return;
        case FieldType::CString:
            // Keeps one byte fewer than the size, so size 4 keeps 3 bytes; size 0 keeps nothing.
            slot.bytes.assign(WholeCharacters(text, def.size > 0 ? def.size - 1 : 0));
            return;
        case FieldType::Memo:
            slot.bytes.assign(WholeCharacters(text, def.size));
            return;
        case FieldType::Real: {
            std::string_view number = TrimmedNumberText(text);
            double value = 0;
            // from_chars stops at the first byte that is not part of a number, so "12abc" gives
            // 12; text with no number gives 0.
            auto result = std::from_chars(number.data(), number.data() + number.size(), value);
            slot.real = result.ec == std::errc() ? value : 0;
            return;
        }
        case FieldType::Blob:
            return;
        default: {
            std::string_view number = TrimmedNumberText(text);
            // from_chars does not accept a leading '+', so it is skipped here; "-5" parses as is.
            // "3.7" gives 3, since parsing stops at the dot, and a number outside int64 fails and
            // gives 0.
            if (!number.empty() && number.front() == '+') {
                number.remove_prefix(1);
            }
            int64_t value = 0;
            auto result = std::from_chars(number.data(), number.data() + number.size(), value);
            slot.integer = Wrap(def.type, result.ec == std::errc() ? value : 0);
            return;
        }
    }
}

int64_t Record::Number(size_t field) const {
    const FieldDef& def = schema_->fields.at(field);
    if (IsNumberType(def.type)) {
        return slots_[field].integer;
    }
    if (def.type == FieldType::Real) {
        // The cast truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<int64_t>(slots_[field].real);
    }
    // On failure from_chars leaves value untouched, so text that does not start with a number
    // reads as 0.
    int64_t value = 0;
    std::string_view number = TrimmedNumberText(slots_[field].bytes);
    std::from_chars(number.data(), number.data() + number.size(), value);
    return value;
}

void Record::SetNumber(size_t field, int64_t value) {
    const FieldDef& def = schema_->fields.at(field);
    if (IsNumberType(def.type)) {
        slots_[field].integer = Wrap(def.type, value);
    } else if (def.type == FieldType::Real) {
        slots_[field].real = static_cast<double>(value);
    } else {
        // Goes through SetText, so a STRING's clipping applies: 123456 into a STRING of width 4
        // keeps "1234".
        SetText(field, std::to_string(value));
    }
}

double Record::Real(size_t field) const {
    const FieldDef& def = schema_->fields.at(field);
    if (def.type == FieldType::Real) {
        return slots_[field].real;
    }
    // Reads through Number, so a text field holding "2.5" gives 2.0.
    return static_cast<double>(Number(field));
}

void Record::SetReal(size_t field, double value) {
    const FieldDef& def = schema_->fields.at(field);
    if (def.type == FieldType::Real) {
        slots_[field].real = value;
    } else if (IsNumberType(def.type)) {
        // Truncates, then folds to width: 300.7 into a BYTE gives 300, then 44.
        slots_[field].integer = Wrap(def.type, static_cast<int64_t>(value));
    } else {
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        SetText(field, std::string_view(buffer, result.ptr - buffer));
    }
}

}  // namespace ql
