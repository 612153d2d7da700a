#pragma once

#include <functional>

#include "core/dictionary/dictionary.h"

class QWidget;

namespace ql {

// The interactive synchronisation runs, started from the Synchronize window. Each asks for
// the file ("*.SYN", "quillock.syn" proposed), logs the user in with SelectUsers, walks the
// records behind a progress window and shows the summary. done runs once when the run has
// ended, however it ended (cancelled dialog or log-in included); its argument is true when
// the run stopped on what the user can put right and try again (a password that does not
// match the sender's).

// Writes the user's password records into a new synchronisation file.
void SyncSend(QWidget* caller, Dictionary& dictionary, std::function<void(bool)> done);

// Merges a synchronisation file into the user's records. A user with a password types it
// once more ("Security Check"): the file holds only a verifier of the sender's password,
// which is checked against it.
void SyncReceive(QWidget* caller, Dictionary& dictionary, std::function<void(bool)> done);

}  // namespace ql
