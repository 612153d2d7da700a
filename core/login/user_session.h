#pragma once

#include <string>
#include <utility>

#include "core/dictionary/dictionary_schemas.h"
#include "platform/storage/record.h"

namespace ql {

// The user a window logged in: his Users record as it was read (the password fields hold
// hashes, never a password). Each window that logs in keeps its own session and hands it
// to the forms it opens, so a log-in in one window never changes whose records another
// window shows.
struct UserSession {
    UserSession() : user(UsersSchema()) {}
    explicit UserSession(Record record) : user(std::move(record)) {}

    Record user;

    // U_:Name without trailing blanks: the owner (P_:User) of the user's records.
    std::string Name() const { return user.Clipped("U_:Name"); }
    // The user's preference to see passwords in place of asterisks.
    bool ShowPasswords() const { return user.Number("U_:ShowPasswords") != 0; }
};

}  // namespace ql
