#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace ql {

// The record, kept on the X server where every program that types can read it, of the spare key
// codes bound for characters the keyboard map lacks and of the program that holds each. The
// server keeps a map change after the client that made it is gone, so a code bound by a program
// that has ended (or that left it bound for a window still reading) would stay bound for good;
// the next program that types takes such codes back. Each program that holds codes names itself
// by a window of its own, which the server destroys when the program's connection ends.
//
// The record is a property of the root window: pairs of key code and holder window. Changes are
// made with the server grabbed, so two programs never bind one code, nor lose each other's
// entries. Use it from the thread that owns the display connection, with an error handler that
// does not end the program (a holder's window may be gone).
class KeyLoans {
  public:
    explicit KeyLoans(Display* display);
    ~KeyLoans();
    KeyLoans(const KeyLoans&) = delete;
    KeyLoans& operator=(const KeyLoans&) = delete;

    // Binds `row` (the key code's symbols) to `code` when the code still has no symbols on the
    // server and no live program holds it, and records it as ours. False when another program
    // took it meanwhile.
    bool Borrow(KeyCode code, const std::vector<KeySym>& row);
    // Puts `codes` back to no symbols, and out of the record.
    void GiveBack(std::vector<KeyCode> codes);
    // Puts back the codes whose programs have ended.
    void TakeBackOrphans();

  private:
    struct Entry {
        long code;
        long holder;
    };
    std::vector<Entry> Read();
    void Write(const std::vector<Entry>& entries);
    bool Alive(Window holder);
    // Clears the codes, a run of neighbours in one request: every client reads the whole map
    // again on each change (window managers grab their keys anew).
    void Clear(std::vector<KeyCode> codes);

    Display* dpy_;
    Window root_;
    Atom record_;
    Window self_ = 0;
    int symsPerCode_ = 0;
};

}  // namespace ql
