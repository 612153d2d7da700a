#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/dictionary/dictionary.h"
#include "core/dictionary/file_manager.h"
#include "core/login/user_password.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"

namespace ql::testing {

// Stores a user with the log-in password, or without one when it is empty, in the Users file
// (opened when it is not), as User Setup would. Password records are stored only for users who
// exist.
inline void StoreUser(FileManager& users, const std::string& name,
                      const std::string& password = {}) {
    ASSERT_EQ(users.EnsureFileOpen(), CompletionLevel::Benign);
    Record user = users.NewRecord();
    users.ClearAndPrime(user);
    user.SetText("U_:Name", name);
    if (password.empty()) {
        SetNoPassword(user);
    } else {
        ASSERT_TRUE(SetUserPassword(user, password));
    }
    ASSERT_EQ(users.StorePrimedRecordSilently(user), CompletionLevel::Benign);
}

// Deletes the user and his password records the way User Setup of another program on the same
// data folder does: through a dictionary of its own.
inline void DeleteUserElsewhere(const DataFileSettings& folder, const Clock& clock,
                                const std::string& name) {
    ErrorManager errors;
    errors.Initialize();
    Dictionary other;
    other.Initialize(errors, folder, clock);
    ASSERT_EQ(other.Relate(DataFileId::Users).OpenWithRelated(), CompletionLevel::Benign);
    Record user = other.Access(DataFileId::Users).NewRecord();
    user.SetText("U_:Name", name);
    ASSERT_EQ(other.Access(DataFileId::Users).FetchSilently("U_:KEYNAME", user),
              CompletionLevel::Benign);
    ASSERT_EQ(other.Relate(DataFileId::Users).DeleteRecord(user), CompletionLevel::Benign);
    other.Shutdown();
}

}  // namespace ql::testing
