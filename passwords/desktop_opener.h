#pragma once

#include <QUrl>
#include <optional>

#include "passwords/record_launcher.h"

namespace ql {

// Opens a web or mail address or a local document with the desktop's opener (xdg-open), started
// without a shell and in a session of its own, so that a browser it starts outlives us. The
// opener ends at once when it has handed the address on, and with a failure when nothing could
// open it: a failure within the first seconds is told to `failed` on the GUI thread. After them
// the opener is taken to run the program it started, and is only reaped when it ends.
// Nothing when the desktop has no opener; false when it could not be started.
std::optional<bool> OpenWithDesktopOpener(const QUrl& url, RecordLauncher::OpenFailed failed);

}  // namespace ql
