#pragma once

#include <QString>

namespace ql {

// Starts a record's program or document (P_:Filename) without a shell and without
// waiting for it. A command line that names an existing file as a whole is that file;
// otherwise its first word is the program and the rest its arguments (quotes group
// words). A file that is no program is opened with the desktop's handler for its type.
// When nothing could be started the user is told so with the reason ("The program could not
// be started:", title "Start Program") and false is returned.
bool StartRecordProgram(const QString& commandLine);

}  // namespace ql
