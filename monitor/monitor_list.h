#pragma once

#include <functional>
#include <string>

#include "passwords/browse/password_list.h"

namespace ql {

class Clock;

// The monitor's list as its window binds it: an icon column on P_:Monitor (glasses for a
// watched record, a red box for an expired one), then Service, Name, URL, Notes, Expiry
// Date, Last Change Date and Filename, with ID and User to be shown on request; the layout
// is kept in the monitor's settings file under "Main", entry "?List".
PasswordListSetup MonitorListSetup(std::function<std::string()> currentUser, const Clock& clock,
                                   std::string cipherKey, std::function<int32_t()> encType);

}  // namespace ql
