#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/record.h"
#include "platform/storage/storage_error.h"
#include "platform/storage/view.h"

namespace ql {

class DataFile;

// Reads one user's Passwords records in an order, a page at a time.
class PasswordReader {
  public:
    enum class Step { Record, End, Error };

    virtual ~PasswordReader() = default;
    // Sets the order and the range; false when the view cannot be set up (Error() says why).
    // The order is a key's name, an order expression ("UPPER(P_:Name),P_:Level"), or blank
    // for the file's own order.
    virtual bool Open(const std::string& order, const std::string& user) = 0;
    // The number of the user's records; 0 when it cannot be counted.
    virtual int64_t Count() = 0;
    virtual Step Next(Record& record) = 0;
    virtual const StorageError& Error() const = 0;
};

class ViewPasswordReader final : public PasswordReader {
  public:
    explicit ViewPasswordReader(DataFile& file) : file_(file), view_(file) {}
    bool Open(const std::string& order, const std::string& user) override;
    int64_t Count() override;
    Step Next(Record& record) override;
    const StorageError& Error() const override { return view_.LastError(); }

  private:
    DataFile& file_;
    View view_;
    std::vector<Record> page_;
    size_t next_ = 0;
    bool started_ = false;
    bool atEnd_ = false;
};

// Hands out the records of another reader sorted by a key that the caller computes for each
// record: for an order the file cannot sort by, such as deciphered passwords. Open reads all
// of the user's records in the file's own order; a read error ends the records read so far,
// sorted, and is reported by the Next after them. The keys are wiped once sorted.
class SortingPasswordReader final : public PasswordReader {
  public:
    using SortKey = std::function<QStringList(const Record&)>;

    SortingPasswordReader(const TableSchema& schema, std::unique_ptr<PasswordReader> inner,
                          SortKey key)
        : schema_(schema), inner_(std::move(inner)), key_(std::move(key)) {}
    // `order` is not used: the records come in the order of the key.
    bool Open(const std::string& order, const std::string& user) override;
    int64_t Count() override { return int64_t(rows_.size()); }
    Step Next(Record& record) override;
    const StorageError& Error() const override { return inner_->Error(); }

  private:
    const TableSchema& schema_;
    std::unique_ptr<PasswordReader> inner_;
    SortKey key_;
    std::vector<Record> rows_;
    size_t next_ = 0;
    bool failed_ = false;
};

}  // namespace ql
