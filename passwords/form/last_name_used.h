#pragma once

#include <string_view>

#include "core/dictionary/file_manager.h"
#include "platform/storage/record.h"

namespace ql {

// Remembers `name` (the name of the record just saved) as the user's U_:LastNameUsed, the name a
// new record of his starts with. His row is read afresh and only that field is changed: another
// window may have written the row since `user` was read (a second password list of the same
// user, the tray monitor's editor), and neither must that write be undone nor the stale copy be
// refused as a change made elsewhere. `user` then holds the row as written. False when the user
// no longer exists or his row could not be written; nothing is told, for the record itself was
// saved and only the remembered name is missing.
bool RememberLastNameUsed(FileManager& users, Record& user, std::string_view name);

}  // namespace ql
