#include "platform/desktop/x11/key_loans.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>
#include <set>

namespace ql {

KeyLoans::KeyLoans(Display* display)
    : dpy_(display),
      root_(DefaultRootWindow(display)),
      record_(XInternAtom(display, "_QUILLOCK_KEY_LOANS", False)) {
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(dpy_, &minCode, &maxCode);
    XFree(XGetKeyboardMapping(dpy_, static_cast<KeyCode>(minCode), 1, &symsPerCode_));
}

KeyLoans::~KeyLoans() {
    if (self_ != 0) {
        XDestroyWindow(dpy_, self_);
    }
}

std::vector<KeyLoans::Entry> KeyLoans::Read() {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Entry> entries;
    if (XGetWindowProperty(dpy_, root_, record_, 0, 1L << 16, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && type == XA_CARDINAL && format == 32) {
        const long* values = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i + 1 < count; i += 2) {
            entries.push_back({values[i], values[i + 1]});
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    return entries;
}

void KeyLoans::Write(const std::vector<Entry>& entries) {
    if (entries.empty()) {
        XDeleteProperty(dpy_, root_, record_);
        return;
    }
    std::vector<long> values;
    for (const Entry& e : entries) {
        values.push_back(e.code);
        values.push_back(e.holder);
    }
    XChangeProperty(dpy_, root_, record_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
}

// A holder is alive while its window exists and is marked as a holder: a window of another
// program may have been given the id of one that is gone.
bool KeyLoans::Alive(Window holder) {
    if (holder == self_ && self_ != 0) {
        return true;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool marked = XGetWindowProperty(dpy_, holder, record_, 0, 0, False, AnyPropertyType,
                                           &type, &format, &count, &after, &data) == Success &&
                        type != None;
    if (data != nullptr) {
        XFree(data);
    }
    return marked;
}

void KeyLoans::Clear(std::vector<KeyCode> codes) {
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    for (size_t first = 0; first < codes.size();) {
        size_t end = first + 1;
        while (end < codes.size() && codes[end] == codes[end - 1] + 1) {
            ++end;
        }
        const int count = static_cast<int>(end - first);
        std::vector<KeySym> empty(static_cast<size_t>(symsPerCode_ * count), NoSymbol);
        XChangeKeyboardMapping(dpy_, codes[first], symsPerCode_, empty.data(), count);
        first = end;
    }
}

bool KeyLoans::Borrow(KeyCode code, const std::vector<KeySym>& row) {
    if (self_ == 0) {
        // An input-only window that is never mapped, marked with our process id.
        self_ =
            XCreateWindow(dpy_, root_, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
        const long pid = getpid();
        XChangeProperty(dpy_, self_, record_, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
    }
    XGrabServer(dpy_);
    int count = 0;
    KeySym* now = XGetKeyboardMapping(dpy_, code, 1, &count);
    const bool spare = std::all_of(now, now + count, [](KeySym s) { return s == NoSymbol; });
    XFree(now);
    std::vector<Entry> entries = Read();
    const bool held = std::any_of(entries.begin(), entries.end(), [&](const Entry& e) {
        return e.code == code && Alive(static_cast<Window>(e.holder));
    });
    if (spare && !held) {
        std::erase_if(entries, [code](const Entry& e) { return e.code == code; });
        entries.push_back({code, static_cast<long>(self_)});
        Write(entries);
        XChangeKeyboardMapping(dpy_, code, static_cast<int>(row.size()),
                               const_cast<KeySym*>(row.data()), 1);
    }
    XUngrabServer(dpy_);
    XFlush(dpy_);
    return spare && !held;
}

void KeyLoans::GiveBack(std::vector<KeyCode> codes) {
    if (codes.empty()) {
        return;
    }
    XGrabServer(dpy_);
    std::vector<Entry> entries = Read();
    std::erase_if(entries, [&](const Entry& e) {
        return e.holder == static_cast<long>(self_) &&
               std::find(codes.begin(), codes.end(), e.code) != codes.end();
    });
    Write(entries);
    Clear(std::move(codes));
    XUngrabServer(dpy_);
    XFlush(dpy_);
}

void KeyLoans::TakeBackOrphans() {
    XGrabServer(dpy_);
    std::vector<Entry> entries = Read();
    std::set<long> held, orphaned;
    std::vector<Entry> live;
    for (const Entry& e : entries) {
        if (Alive(static_cast<Window>(e.holder))) {
            held.insert(e.code);
            live.push_back(e);
        } else {
            orphaned.insert(e.code);
        }
    }
    if (!orphaned.empty()) {
        // A code that a live program has bound since is that program's.
        std::vector<KeyCode> free;
        for (long code : orphaned) {
            if (!held.contains(code)) {
                free.push_back(static_cast<KeyCode>(code));
            }
        }
        Clear(std::move(free));
        Write(live);
    }
    XUngrabServer(dpy_);
    XFlush(dpy_);
}

}  // namespace ql
