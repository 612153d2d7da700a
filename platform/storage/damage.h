#pragma once

#include <functional>

namespace ql {

class DataFile;

// What the program does when a read of a data file meets damage (error 46: a page of the file
// that cannot be read). A view calls it before it reports such a failure and, when it answers
// true (the file was mended), reads once more, so that the reader never sees the damage that
// was mended. Connections of their own (work on other threads) never call it.
//
// Set by the program on the thread that reads the shared connections; none is set by default.
using DamageHandler = std::function<bool(DataFile& file)>;
// Makes `handler` the program's (an empty one removes it) and returns the one before.
DamageHandler SetDamageHandler(DamageHandler handler);
// Hands the damaged file to the program's handler; false when there is none.
bool MendDamage(DataFile& file);

}  // namespace ql
