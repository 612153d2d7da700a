#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/dictionary/relation_manager.h"

namespace ql {

// The name of the user a first start creates.
inline constexpr const char* kDefaultUserName = "Default User";

// Opens Users through its relation manager (with the files its changes reach). When it
// holds no user, "Default User" is added without a password, so there is always someone
// to log in as. A failure is told by the file manager and its level returned.
//
// The file stays open when the window that asked closes: one manager serves every
// window of the program, and closing it under a browse that still reads it would pull
// the file away from that window. The dictionary's shut-down closes it.
CompletionLevel OpenUsersWithDefault(RelationManager& users);

// The number of users, or -1 (told) when the file cannot be counted.
int64_t CountUsers(FileManager& users);

// Whether a user of that name (any case) is in the Users file, which must be open; nothing
// when the file could not be read (a failed read is not taken for a deleted user).
std::optional<bool> UserExists(FileManager& users, std::string_view name);

}  // namespace ql
