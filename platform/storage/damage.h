#pragma once

#include <functional>

namespace ql {

class DataFile;

// What the program made of damage a read met.
enum class DamageAnswer {
    Mended,  // the file was mended: the read may be made again
    Told,    // the user has been told what the damage is: the reader tells nothing more
    Left,    // nothing was done: the reader reports its failure as it would
};

// What the program does when a read of a data file meets damage (error 46: a page of the file
// that cannot be read). A view calls it before it reports such a failure and, when the file
// was mended, reads once more, so that the reader never sees the damage that was mended; when
// the user was told, the view's error says so (StorageError::told), so that no second message
// contradicts the first. Connections of their own (work on other threads) never call it.
//
// Set by the program on the thread that reads the shared connections; none is set by default.
using DamageHandler = std::function<DamageAnswer(DataFile& file)>;
// Makes `handler` the program's (an empty one removes it) and returns the one before.
DamageHandler SetDamageHandler(DamageHandler handler);
// Hands the damaged file to the program's handler; Left when there is none.
DamageAnswer MendDamage(DataFile& file);

}  // namespace ql
