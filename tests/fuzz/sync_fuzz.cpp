// The password verifier a received synchronisation file carries, checked for a receiver
// with a password: whatever the file holds, the check must stay cheap unless the verifier
// is one this program could have written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/dictionary/dictionary_schemas.h"
#include "core/login/user_password.h"
#include "exchange/sync_file.h"
#include "platform/storage/schema.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ql::Record receiver = [] {
        ql::Record user(ql::UsersSchema());
        user.SetText("U_:Name", "receiver");
        ql::SetUserPassword(user, "secret");
        return user;
    }();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t end = input.find('\n');
    const std::string_view verifier = input.substr(0, end);
    const std::string_view typed =
        end == std::string_view::npos ? std::string_view("secret") : input.substr(end + 1);
    ql::SyncVerifierAccepts(verifier, receiver, typed);
    return 0;
}
