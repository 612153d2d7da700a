#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/storage/database.h"
#include "platform/storage/file_rebuild.h"
#include "platform/storage/record.h"
#include "platform/storage/schema.h"
#include "platform/storage/sql_statement.h"
#include "platform/storage/storage_error.h"
#include "platform/storage/view.h"

namespace ql {

struct DataFileOptions {
    bool create = false;  // a missing file or table may be created
    int busyTimeoutMs = 5000;
    bool privateConnection = false;  // see DatabaseOptions
};

// One table of a data file, opened: the indexed-file operations of the runtime.
// Every operation returns true on success; on failure LastError() tells why
// (its number is one of StorageErrorCode). The schema must outlive the DataFile.
//
// Opening creates what is missing (when allowed), checks the stored structure
// version against the registered one (RegisterStructureVersion): an older table
// gets its missing columns (with blank/zero defaults) and keys; a newer one is
// refused with error 47 and left as it is.
class DataFile {
  public:
    explicit DataFile(const TableSchema& schema);
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // password empty: a plain file. Opening an open DataFile reports 52 and keeps it open.
    bool Open(const std::filesystem::path& path, std::string_view password,
              const DataFileOptions& options = {});
    void Close();
    bool IsOpen() const { return db_ != nullptr; }

    const TableSchema& schema() const { return schema_; }
    const StorageError& LastError() const { return lastError_; }
    Database* database() const { return db_.get(); }

    // Inserts the record. An auto-numbered key's number field, when 0, becomes the
    // highest stored value (among records with the same leading key fields) + 1,
    // inside the insert's transaction. The record then counts as read.
    bool Add(Record& record);
    // Reads the first record (in key order) whose key fields equal the record's.
    bool Get(std::string_view keyName, Record& record);
    // Writes the record back over the record it was last read as. Refused with 89 when
    // that row has changed since (another program wrote it) or when the file's read
    // generation has moved on (Database::InvalidateEarlierReads); the record then counts
    // as read anew with the values written.
    bool Put(Record& record);
    // Writes back only these fields (by index; no BLOB) of a record read before, so that a
    // pass that changes one or two columns of every record leaves the other columns, and the
    // keys built only on them, untouched. It checks nothing of what others wrote: it is for
    // passes that read and write inside one transaction of their own.
    bool PutFields(const Record& record, std::span<const size_t> fields);
    bool Delete(Record& record);
    bool Count(int64_t& count);

    // Sequential reading in a key's order: Set(key) starts before the first record
    // (Next) or after the last (Previous); Set(key, record) starts at the record's
    // key values. Next/Previous report 33 past the end.
    bool Set(std::string_view keyName);
    bool Set(std::string_view keyName, const Record& start);
    bool Next(Record& record);
    bool Previous(Record& record);

    // BLOB fields, held beside the record in pieces, so there is no size limit and
    // a copy never holds a whole file in memory. The record must be stored (read or
    // added); deleting the record deletes its BLOBs.
    bool SetBlob(const Record& record, std::string_view field, std::string_view bytes);
    bool GetBlob(const Record& record, std::string_view field, std::string& bytes);
    bool BlobSize(const Record& record, std::string_view field, int64_t& size);
    bool CopyFileToBlob(const Record& record, std::string_view field,
                        const std::filesystem::path& source);
    // Writes a new file (mode 0600) and moves it over the target only when complete.
    bool CopyBlobToFile(const Record& record, std::string_view field,
                        const std::filesystem::path& target);

    // Transactions over the whole data file (all its tables); nested use is safe.
    bool Begin();
    bool Commit();
    bool Rollback();

    // Reads every record whole and every key of the table through and compares the key's
    // entries with the records: a key that cannot be read or misses (or has extra) entries
    // reports 46, which RebuildKeys mends; records that cannot be read report 90 (damaged
    // data, which no rebuild mends). Costs one pass over each key and the table, so it is
    // for a check the user asks for and for telling what a read met, not for every open.
    bool CheckKeys(const StorageProgress& progress = {});
    // Rebuilds every key of the file from the records (damaged keys, error 46): the whole
    // data file is made anew from its tables' records (RebuildFromRecords). The connection
    // must be idle.
    bool RebuildKeys(const StorageProgress& progress = {});

    // Sets LastError (for View and callers that report through this file).
    bool Fail(StorageError error);

  private:
    bool Prepare(SqlStatement& statement, const std::string& sql);
    bool EnsureStructure(bool create);
    bool NumberAutoKey(Record& record);
    // One record on from the cursor, forward (Next) or backward (Previous).
    bool Step(bool forward, Record& record);
    bool BlobField(std::string_view field, size_t& index);
    bool WriteBlobPieces(int64_t owner, size_t field, std::istream& in);
    bool ReadBlobPieces(int64_t owner, size_t field, std::ostream& out);
    bool NotOpen();

    const TableSchema& schema_;
    std::shared_ptr<Database> db_;
    StorageError lastError_;
    std::string table_;      // quoted
    std::string blobTable_;  // quoted
    SqlStatement insert_;
    SqlStatement update_;
    SqlStatement current_;  // the stored row of one rowid, for Put
    SqlStatement delete_;
    SqlStatement blobPieces_;                      // the pieces of one record's BLOB, for GetBlob
    std::map<std::string, SqlStatement> highest_;  // auto-number queries by SQL text
    std::map<std::string, SqlStatement> fieldUpdates_;  // PutFields statements by SQL text
    // Get's statements by SQL text (one per key): a read by key is prepared once, not at every
    // record written under an owner or fetched by a batch.
    std::map<std::string, SqlStatement> keyReads_;
    std::unique_ptr<View> cursor_;
    std::optional<ViewPosition> cursorPosition_;
    bool cursorInclusive_ = false;
};

}  // namespace ql
