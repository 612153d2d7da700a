#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/schema.h"

namespace ql {

// The record buffer of one table: every field of the schema, readable and
// writable by index or by name ("P_:Service", any case). STRING fields always
// hold their full width padded with spaces; a store clips longer text after
// its last whole UTF-8 character that fits. Numbers are kept in the field's
// own width (a BYTE takes the low 8 bits). BLOB fields
// are not held here: DataFile reads and writes them beside the record.
//
// The record also remembers which stored row it was read from, so that
// DataFile::Put and DataFile::Delete act on the record last read.
class Record {
  public:
    explicit Record(const TableSchema& schema);

    const TableSchema& schema() const { return *schema_; }
    size_t FieldCount() const { return slots_.size(); }

    // Index of a field by name; throws std::out_of_range for a name the schema lacks.
    size_t IndexOf(std::string_view name) const;

    // Text form: STRING the padded width, CSTRING/MEMO as stored, numbers in
    // decimal, BLOB empty.
    std::string Text(size_t field) const;
    std::string Text(std::string_view name) const { return Text(IndexOf(name)); }
    // Without trailing spaces.
    std::string Clipped(size_t field) const { return ClipRight(Text(field)); }
    std::string Clipped(std::string_view name) const { return Clipped(IndexOf(name)); }
    // Stores text: clipped to the width; into a number field it is read as a number
    // (0 when it is none).
    void SetText(size_t field, std::string_view text);
    void SetText(std::string_view name, std::string_view text) { SetText(IndexOf(name), text); }

    int64_t Number(size_t field) const;
    int64_t Number(std::string_view name) const { return Number(IndexOf(name)); }
    void SetNumber(size_t field, int64_t value);
    void SetNumber(std::string_view name, int64_t value) { SetNumber(IndexOf(name), value); }

    double Real(size_t field) const;
    double Real(std::string_view name) const { return Real(IndexOf(name)); }
    void SetReal(size_t field, double value);
    void SetReal(std::string_view name, double value) { SetReal(IndexOf(name), value); }

    // Blanks every text field and zeroes every number; forgets the row read.
    void Clear();

    // The stored row this buffer was read from or added as; 0 when none.
    int64_t RowId() const { return rowId_; }
    void SetRowId(int64_t rowId) { rowId_ = rowId; }

    // What the stored row held when this buffer last read, added or wrote it, and the
    // data file's read generation then. DataFile::Put writes only over that same row:
    // another program's change in between, or a change that makes every earlier read
    // stale (a new cipher), makes the write fail instead of undoing it.
    struct ReadState {
        std::shared_ptr<const std::string> image;
        // The row as it was before a write made inside the caller's transaction: until
        // that commits or rolls back, the stored row may be either.
        std::shared_ptr<const std::string> beforeOpenWrite;
        int64_t generation = 0;
    };
    const ReadState& readState() const { return readState_; }
    void SetReadState(ReadState state) { readState_ = std::move(state); }
    // Takes over the stored row `read` was read as, so that this buffer's values are
    // written over it.
    void TakeRowOf(const Record& read) {
        rowId_ = read.rowId_;
        readState_ = read.readState_;
    }

  private:
    struct Slot {
        std::string bytes;  // text fields
        int64_t integer = 0;
        double real = 0;
    };

    void ClearSlot(size_t field);

    const TableSchema* schema_;
    std::vector<Slot> slots_;
    int64_t rowId_ = 0;
    ReadState readState_;
};

}  // namespace ql
