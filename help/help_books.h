#pragma once

#include "platform/ui/help.h"

namespace ql {

// quillock's help: its contents page and the page of each of its windows.
HelpBook QuillockHelp();
// qlmon's help: its own contents page, for the monitor's windows and the password windows it
// shares with quillock.
HelpBook MonitorHelp();

}  // namespace ql
