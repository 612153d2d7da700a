#pragma once

#include <functional>
#include <string>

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
// which is checked against it. `received`, when given, is told the user whose records a
// finished receive merged, before done runs.
void SyncReceive(QWidget* caller, Dictionary& dictionary, std::function<void(bool)> done,
                 std::function<void(const std::string& user)> received = {});

}  // namespace ql
