#pragma once

#include <X11/X.h>

#include <cstdint>

namespace ql {

// The X keysym of the key a Windows virtual-key code names, or NoSymbol. Letter keys give the
// lower-case keysym (the key itself, Shift is a separate press); the punctuation keys are
// those of the US layout.
KeySym KeysymForVirtualKey(uint8_t virtualKey);

// The keysyms that produce a character, best first (0 ends the list): the Latin-1 keysym or a
// legacy one where it exists, then the Unicode keysym every X client understands.
struct CharacterKeysyms {
    KeySym syms[3] = {NoSymbol, NoSymbol, NoSymbol};
};
CharacterKeysyms KeysymsForCharacter(char32_t c);

}  // namespace ql
