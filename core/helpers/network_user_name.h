#pragma once

#include <QString>

namespace ql {

// The login name of the user running the program, from the system account database
// (at most 40 characters); blank when the account has no entry.
QString GetNetworkUserName();

}  // namespace ql
