#pragma once

class QLineEdit;

namespace ql {

// Empties an entry that held a password and wipes the characters it held. The entry's text
// is shared with the copy taken here until the entry is cleared; the copy, then the only
// owner of those characters, is wiped in place.
void WipeEntry(QLineEdit& entry);

}  // namespace ql
