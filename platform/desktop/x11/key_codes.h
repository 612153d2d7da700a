#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/x11/key_loans.h"
#include "platform/desktop/x11/read_receipts.h"

namespace ql {

class KeymapGuard;

// The core keyboard map of a display, and the spare key codes (those without symbols) that are
// bound in it for characters it lacks.
//
// A window looks each key up in the map of the moment it reads the key, which for a window that
// lags may be long after the key was sent. So a code bound for a character is bound anew only
// once every window that got keys through it has told that it read them (ReadReceipts); until
// then typing waits, and a text that would need more codes than can ever be had is refused
// before anything is typed. The spare codes are shared with every other program that types
// (KeyLoans): once a text is done with, each code goes back as soon as its windows have read
// it, and when the program ends; a crash puts them back too. Use it from the thread that owns
// the display.
class KeyCodes {
  public:
    KeyCodes(Display* display, const std::string& displayName);
    ~KeyCodes();
    KeyCodes(const KeyCodes&) = delete;
    KeyCodes& operator=(const KeyCodes&) = delete;

    // The key for a symbol named by a virtual key: in the map, else a free code bound to it;
    // 0 when there is none.
    KeyCode ForSymbol(KeySym sym);
    // Types the characters from the first on, each by its key and shift level (Caps Lock must
    // be off). `reader` names the window that reads them (asked once, when a bound code is
    // used). Stops before a character whose code is not free yet (Wait).
    TypedText Type(const std::u32string& characters, const std::function<Window()>& reader);
    // Binds codes at once for the characters the map lacks, as far as free codes go.
    void Prepare(const std::u32string& characters);
    // Whether the characters can be typed into `window` without a code bound anew while a
    // window may still read it under its old symbol.
    bool CanTypeExactly(const std::u32string& characters, Window window);
    // True once every window that can tell has told that it read the keys typed through bound
    // codes; asks them meanwhile.
    bool KeysRead();
    // Waits at most `limit` for the windows to tell, then puts back the codes whose keys have
    // been read; the others are left bound, and no longer counted as ours (the next program
    // that types takes them back once this one has ended).
    void Restore(std::chrono::milliseconds limit);

    // The text typed is done with: from now on each code goes back once the windows that got
    // keys through it have told that they read them, and after `limit` when they cannot tell.
    // Typing again keeps the codes for the new text.
    void ReleaseWhenRead(std::chrono::milliseconds limit);
    // Puts back the codes that may go back; true while some are still to go.
    bool ReleaseRead();
    // Takes in what the windows typed into have reported (see ReadReceipts::Forget).
    void TakeInWindowChanges() { receipts_.Forget(); }
    // Puts back the codes borrowed by programs that have ended.
    void TakeBackOrphans() { loans_.TakeBackOrphans(); }

  private:
    void ReadMap();
    void KeepMapCurrent();
    KeySym SymAt(int code, int column) const;
    KeyCode Locate(KeySym sym, bool* shifted, int columns) const;
    bool Spare(int code) const;
    int SpareCount() const;
    std::vector<KeySym> Row(KeySym sym) const;
    void Remember(KeyCode code, const std::vector<KeySym>& row);
    void Bind(KeyCode code, KeySym sym);
    void GiveBack(const std::vector<KeyCode>& codes);
    // A code for `sym`: a spare one, else one of ours whose keys have all been read, preferring
    // one whose symbol is not in `needed`. 0 when there is none.
    KeyCode Free(KeySym sym, const std::set<KeySym>& needed);
    void Guard();
    // The key for a character when the map has it (or a code of ours holds it); 0 otherwise.
    KeyCode InMap(char32_t c, bool* shifted);
    // Forgets the keys that their windows have read.
    void ForgetRead();
    // Brings the map and the windows' answers up to date; the symbols of the characters.
    std::set<KeySym> CatchUp(const std::u32string& characters);

    Display* dpy_;
    std::unique_ptr<KeymapGuard> guard_;
    ReadReceipts receipts_;
    KeyLoans loans_;
    // Set once a text is done with (ReleaseWhenRead), until typing starts again; codes whose
    // windows cannot tell go back at `releaseAfter_`.
    bool releasing_ = false;
    std::chrono::steady_clock::time_point releaseAfter_;

    // The map as last read, one row of symsPerCode_ keysyms per key code.
    int minCode_ = 8, maxCode_ = 255, symsPerCode_ = 0;
    std::vector<KeySym> map_;
    std::set<KeyCode> modifierCodes_;
    KeyCode shiftCode_ = 0;

    // Codes without symbols that we bound to characters the map lacks, and the windows that
    // got keys through them and have not yet told that they read them (with the mark of the
    // last such key).
    struct Borrowed {
        KeyCode code;
        KeySym sym;
        uint64_t lastUse;
        std::map<Window, uint64_t> unread;
    };
    std::vector<Borrowed> borrowed_;
    uint64_t uses_ = 0;
};

}  // namespace ql
