#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <map>

namespace ql {

// Which windows have read the keys typed into them. A window looks a key up in the keyboard
// map of the moment it gets round to it, which may be long after the key was sent; so a key
// code bound for a character the map lacks may be bound anew only once every window that got
// it has read it. Applications answer _NET_WM_PING (the window manager's question whether they
// still run) in the order they read their events: an answer to a ping sent after some keys says
// that those keys have been read.
//
// The keys typed are counted by marks: Mark() before typing, and Confirmed(window) reaches that
// mark once the window has answered a ping sent after them. Use it from the thread that owns
// the display connection; it reads that connection's events only for the answers it awaits.
class ReadReceipts {
  public:
    explicit ReadReceipts(Display* display);
    ~ReadReceipts();
    ReadReceipts(const ReadReceipts&) = delete;
    ReadReceipts& operator=(const ReadReceipts&) = delete;

    enum class Reader { Tells, Silent, Gone };
    // Whether `window` answers pings (Tells), does not (Silent), or no longer exists (Gone: it
    // will never read anything, so nothing typed into it is waited for). Known from the first
    // look until the window is destroyed; a window given its id afterwards is looked at anew.
    Reader KindOf(Window window);

    // A mark for the keys about to be typed.
    uint64_t Mark() { return ++marks_; }
    // The last mark whose keys `window` has read (every mark for a window that is gone).
    uint64_t Confirmed(Window window);
    // Asks `window` to answer once it has read the keys up to `mark`, unless it has said so or
    // a question that covers them is still open.
    void Ask(Window window, uint64_t mark);
    // Takes in the answers that have come.
    void Collect();

    // Takes in the windows destroyed since the last look. The windows looked at report their
    // other changes too: call it now and then, so that those do not pile up unread.
    void Forget();

  private:
    Display* dpy_;
    Window root_;
    Atom wmProtocols_, netWmPing_;
    uint64_t marks_ = 0;
    struct State {
        Reader kind = Reader::Tells;
        uint64_t confirmed = 0;
        uint64_t asked = 0;  // the mark the open question covers; 0 when none is open
        long token = 0;
    };
    std::map<Window, State> windows_;
    long nextToken_ = 1;
    bool listening_ = false;
};

}  // namespace ql
