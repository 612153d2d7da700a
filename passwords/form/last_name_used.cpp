#include "passwords/form/last_name_used.h"

namespace ql {
namespace {

// A write between our read and our write (another program saving at the same moment) is
// answered by reading again; a few tries settle any such race.
constexpr int kTries = 3;

}  // namespace

bool RememberLastNameUsed(FileManager& users, Record& user, std::string_view name) {
    for (int attempt = 0; attempt < kTries; ++attempt) {
        Record fresh = users.NewRecord();
        fresh.SetText("U_:Name", user.Clipped("U_:Name"));
        if (users.FetchSilently("U_:KEYNAME", fresh) != CompletionLevel::Benign) {
            return false;
        }
        fresh.SetText("U_:LastNameUsed", name);
        if (users.UpdateRecordSilently(fresh) == CompletionLevel::Benign) {
            user = std::move(fresh);
            return true;
        }
        if (users.LastError().code != StorageErrorCode::ChangedElsewhere) {
            return false;
        }
    }
    return false;
}

}  // namespace ql
