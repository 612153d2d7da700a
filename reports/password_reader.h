#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/storage/record.h"
#include "platform/storage/storage_error.h"
#include "platform/storage/view.h"

namespace ql {

class DataFile;

// Reads one user's Passwords records in the order of a key, a page at a time.
class PasswordReader {
  public:
    enum class Step { Record, End, Error };

    virtual ~PasswordReader() = default;
    // Sets the order and the range; false when the view cannot be set up (Error() says why).
    virtual bool Open(const std::string& keyName, const std::string& user) = 0;
    // The number of the user's records; 0 when it cannot be counted.
    virtual int64_t Count() = 0;
    virtual Step Next(Record& record) = 0;
    virtual const StorageError& Error() const = 0;
};

class ViewPasswordReader final : public PasswordReader {
  public:
    explicit ViewPasswordReader(DataFile& file) : view_(file) {}
    bool Open(const std::string& keyName, const std::string& user) override;
    int64_t Count() override;
    Step Next(Record& record) override;
    const StorageError& Error() const override { return view_.LastError(); }

  private:
    View view_;
    std::vector<Record> page_;
    size_t next_ = 0;
    bool started_ = false;
    bool atEnd_ = false;
};

}  // namespace ql
