#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace ql {

// Puts borrowed key codes back when the program dies of a fatal signal, or leaves through
// exit() without closing its desktop: the X server keeps a keyboard map change after the
// client that made it is gone, and a spare key code left bound would type a stray character
// for the user. No Xlib call is safe in a signal handler, so the undo is kept ready as bytes of
// the X protocol and written with write() to a connection of its own that nothing else sends
// on. Use it from the thread that changes the map.
class KeymapGuard {
  public:
    explicit KeymapGuard(std::string displayName);
    ~KeymapGuard();
    KeymapGuard(const KeymapGuard&) = delete;
    KeymapGuard& operator=(const KeymapGuard&) = delete;

    // From now on a crash clears these key codes (symsPerCode symbols each). False when the
    // guard's connection cannot be opened; the codes are then unguarded.
    bool Arm(const std::vector<uint8_t>& codes, int symsPerCode);
    // Nothing is left to put back.
    void Disarm();

    // The bytes a crash writes, and the descriptor they go to.
    struct Undo;

  private:
    void Publish(Undo* undo);

    std::string displayName_;
    xcb_connection_t* connection_ = nullptr;
    int slot_ = -1;
};

}  // namespace ql
