/*
 * Reads the account name of the real user id with getpwuid_r, retrying with a larger buffer while
 * the call reports ERANGE, and clips the name to 40 characters.
 */
#include "core/helpers/network_user_name.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace ql {

QString GetNetworkUserName() {
    constexpr int kMaxLength = 40;
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it sets no size, and then the buffer starts at 16384 bytes.
    std::vector<char> buffer(suggested > 0 ? std::size_t(suggested) : 16384);
    struct passwd entry {};
    struct passwd* result = nullptr;
    int error;
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result)) ==
           ERANGE) {
        // ERANGE means the buffer was too small, so it doubles and the lookup runs again.
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0 || result == nullptr || result->pw_name == nullptr) {
        return QString();
    }
    return QString::fromLocal8Bit(result->pw_name).left(kMaxLength);
}

}  // namespace ql
