#pragma once

namespace ql {

// Keeps the process from leaving a core dump: its memory holds the cipher key and the
// passwords typed and shown, and a dump would land in the data folder (the current
// directory) for anyone who can read it. Also keeps other processes of the same user from
// attaching to read that memory. Called first thing by both programs.
void DisableCoreDumps();

}  // namespace ql
