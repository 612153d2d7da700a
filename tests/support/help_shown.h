#pragma once

#include <QString>

#include "platform/ui/help.h"
#include "platform/ui/help_window.h"

namespace ql::testing {

// The page the help window shows, empty when none is open. The help window is closed, so that
// the next case starts without it.
inline QString TakeHelpPageShown() {
    HelpWindow* help = OpenHelpWindow();
    if (help == nullptr || !help->isVisible()) {
        return {};
    }
    const QString page = help->CurrentPage();
    help->close();
    return page;
}

}  // namespace ql::testing
