/*
 * Checks that GetNetworkUserName returns the real user's login name from the password database,
 * cut to 40 characters.
 */
#include "core/helpers/network_user_name.h"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace ql {
namespace {

TEST(NetworkUserName, IsTheLoginNameOfTheRealUser) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(GetNetworkUserName(), QString::fromLocal8Bit(entry->pw_name).left(40));
}

}  // namespace
}  // namespace ql
