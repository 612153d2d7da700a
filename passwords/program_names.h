#pragma once

#include <string>
#include <vector>

namespace ql {

// The names the two programs give themselves, which Qt also writes as their windows' class.
inline constexpr char kQuillockName[] = "Quillock";
inline constexpr char kMonitorName[] = "Quillock Monitor";

// The window classes of both programs: neither offers the other's windows (or its own) as a
// send's target, nor types into them (Desktop::SetProgramClasses).
inline std::vector<std::string> ProgramClasses() {
    return {kQuillockName, kMonitorName};
}

}  // namespace ql
