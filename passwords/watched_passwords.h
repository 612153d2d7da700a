#pragma once

#include "core/dictionary/file_manager.h"
#include "passwords/send/send_record.h"
#include "platform/storage/record.h"

namespace ql {

// What the send engine needs of a Passwords record; the two password fields stay enciphered.
SendRecord SendRecordOf(const Record& passwords);

// A user's watched records (P_:Monitor = 1) read from the Passwords file in the order of
// P_:KeyMonitor. The file must be open; a read that fails ends the list where it failed.
class WatchedPasswords final : public WatchedRecordSource {
  public:
    explicit WatchedPasswords(FileManager& passwords) : passwords_(passwords) {}
    std::vector<SendRecord> WatchedRecords(std::string_view user) override;

  private:
    FileManager& passwords_;
};

}  // namespace ql
