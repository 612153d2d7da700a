/*
 * Opens the Users file, makes sure it holds at least one user, and answers count and existence
 * questions against it.
 */
#include "core/login/users_file.h"

#include "core/login/user_password.h"

namespace ql {

CompletionLevel OpenUsersWithDefault(RelationManager& users) {
    if (const CompletionLevel level = users.OpenWithRelated(); level != CompletionLevel::Benign) {
        return level;
    }
    FileManager& file = users.file();
    const int64_t count = CountUsers(file);
    // CountUsers has already reported the failure, so only a level is returned here.
    if (count < 0) {
        return CompletionLevel::Notify;
    }
    if (count > 0) {
        return CompletionLevel::Benign;
    }
    // The record is primed with defaults before the name and marker are set; the store's own level
    // is returned.
    Record user = file.NewRecord();
    file.ClearAndPrime(user);
    user.SetText("U_:Name", kDefaultUserName);
    SetNoPassword(user);
    return file.StorePrimedRecord(user);
}

std::optional<bool> UserExists(FileManager& users, std::string_view name) {
    Record user = users.NewRecord();
    user.SetText("U_:Name", name);
    if (users.FetchSilently("U_:KEYNAME", user) == CompletionLevel::Benign) {
        return true;
    }
    // Only not-found means absent; any other failed fetch gives no answer.
    if (users.LastError().code == StorageErrorCode::RecordNotFound) {
        return false;
    }
    return std::nullopt;
}

int64_t CountUsers(FileManager& users) {
    int64_t count = 0;
    if (!users.file().Count(count)) {
        users.ReportErrorMessage(kErrorFileOpen);
        return -1;
    }
    return count;
}

}  // namespace ql
