#include "platform/desktop/x11/key_codes.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <thread>

#include "platform/desktop/x11/keymap_guard.h"
#include "platform/desktop/x11/virtual_keys.h"

namespace ql {

KeyCodes::KeyCodes(Display* display, const std::string& displayName)
    : dpy_(display),
      guard_(std::make_unique<KeymapGuard>(displayName)),
      receipts_(display),
      loans_(display) {}

KeyCodes::~KeyCodes() = default;

void KeyCodes::ReadMap() {
    XDisplayKeycodes(dpy_, &minCode_, &maxCode_);
    const int count = maxCode_ - minCode_ + 1;
    KeySym* syms = XGetKeyboardMapping(dpy_, static_cast<KeyCode>(minCode_), count, &symsPerCode_);
    map_.assign(syms, syms + static_cast<size_t>(count) * symsPerCode_);
    XFree(syms);
    modifierCodes_.clear();
    if (XModifierKeymap* mods = XGetModifierMapping(dpy_)) {
        for (int i = 0; i < 8 * mods->max_keypermod; ++i) {
            if (mods->modifiermap[i] != 0) {
                modifierCodes_.insert(mods->modifiermap[i]);
            }
        }
        XFreeModifiermap(mods);
    }
    shiftCode_ = XKeysymToKeycode(dpy_, XK_Shift_L);
}

// Reads the map again when it has changed since we last read it; every client is told of a
// change by a MappingNotify event, our own changes included.
void KeyCodes::KeepMapCurrent() {
    XEvent event;
    bool changed = map_.empty();
    while (XCheckTypedEvent(dpy_, MappingNotify, &event)) {
        changed = true;
    }
    if (changed) {
        ReadMap();
    }
}

KeySym KeyCodes::SymAt(int code, int column) const {
    return map_[static_cast<size_t>(code - minCode_) * symsPerCode_ + column];
}

// The key code and shift level (column 0 or 1) that produce `sym`, preferring keys that need no
// Shift. 0 when the map lacks it.
KeyCode KeyCodes::Locate(KeySym sym, bool* shifted, int columns) const {
    for (int column = 0; column < std::min(columns, symsPerCode_); ++column) {
        for (int code = minCode_; code <= maxCode_; ++code) {
            if (SymAt(code, column) == sym) {
                *shifted = column == 1;
                return static_cast<KeyCode>(code);
            }
        }
    }
    return 0;
}

bool KeyCodes::Spare(int code) const {
    if (modifierCodes_.contains(static_cast<KeyCode>(code))) {
        return false;
    }
    for (const auto& b : borrowed_) {
        if (b.code == code) {
            return false;
        }
    }
    for (int column = 0; column < symsPerCode_; ++column) {
        if (SymAt(code, column) != NoSymbol) {
            return false;
        }
    }
    return true;
}

int KeyCodes::SpareCount() const {
    int count = 0;
    for (int code = minCode_; code <= maxCode_; ++code) {
        count += Spare(code) ? 1 : 0;
    }
    return count;
}

std::vector<KeySym> KeyCodes::Row(KeySym sym) const {
    // The same symbol on both levels, so that Shift or Lock cannot change it.
    std::vector<KeySym> row(symsPerCode_, NoSymbol);
    row[0] = sym;
    if (symsPerCode_ > 1) {
        row[1] = sym;
    }
    return row;
}

void KeyCodes::Remember(KeyCode code, const std::vector<KeySym>& row) {
    std::copy(row.begin(), row.end(),
              map_.begin() + static_cast<ptrdiff_t>(code - minCode_) * symsPerCode_);
}

void KeyCodes::Bind(KeyCode code, KeySym sym) {
    std::vector<KeySym> row = Row(sym);
    // Requests are carried out in order, so the change is in force before any key event sent
    // after it.
    XChangeKeyboardMapping(dpy_, code, symsPerCode_, row.data(), 1);
    Remember(code, row);
}

void KeyCodes::GiveBack(const std::vector<KeyCode>& codes) {
    loans_.GiveBack(codes);
    for (KeyCode code : codes) {
        Remember(code, std::vector<KeySym>(symsPerCode_, NoSymbol));
        std::erase_if(borrowed_, [code](const Borrowed& b) { return b.code == code; });
    }
}

KeyCode KeyCodes::Free(KeySym sym, const std::set<KeySym>& needed) {
    for (int code = maxCode_; code >= minCode_; --code) {
        if (!Spare(code)) {
            continue;
        }
        const std::vector<KeySym> row = Row(sym);
        if (!loans_.Borrow(static_cast<KeyCode>(code), row)) {
            // Another program has bound it since we read the map.
            ReadMap();
            continue;
        }
        Remember(static_cast<KeyCode>(code), row);
        borrowed_.push_back({static_cast<KeyCode>(code), sym, ++uses_, {}});
        Guard();
        return static_cast<KeyCode>(code);
    }
    // A code every window has read stays as good as spare; one whose symbol the text still
    // needs is taken last, as it would only have to be bound back.
    Borrowed* best = nullptr;
    for (auto& b : borrowed_) {
        if (!b.unread.empty()) {
            continue;
        }
        const auto rank = [&needed](const Borrowed& x) {
            return std::pair(needed.contains(x.sym), x.lastUse);
        };
        if (best == nullptr || rank(b) < rank(*best)) {
            best = &b;
        }
    }
    if (best == nullptr) {
        return 0;
    }
    Bind(best->code, sym);
    best->sym = sym;
    best->lastUse = ++uses_;
    return best->code;
}

void KeyCodes::Guard() {
    std::vector<uint8_t> codes;
    for (const auto& b : borrowed_) {
        codes.push_back(b.code);
    }
    guard_->Arm(codes, symsPerCode_);
}

KeyCode KeyCodes::InMap(char32_t c, bool* shifted) {
    for (KeySym sym : KeysymsForCharacter(c).syms) {
        if (sym == NoSymbol) {
            break;
        }
        if (KeyCode code = Locate(sym, shifted, 2)) {
            return code;
        }
    }
    return 0;
}

std::set<KeySym> KeyCodes::CatchUp(const std::u32string& characters) {
    releasing_ = false;  // the codes are this text's now
    KeepMapCurrent();
    receipts_.Collect();
    ForgetRead();
    std::set<KeySym> syms;
    for (char32_t c : characters) {
        syms.insert(KeysymsForCharacter(c).syms[0]);
    }
    return syms;
}

void KeyCodes::ForgetRead() {
    for (auto& b : borrowed_) {
        std::erase_if(b.unread, [this](const auto& window) {
            return receipts_.Confirmed(window.first) >= window.second;
        });
    }
}

KeyCode KeyCodes::ForSymbol(KeySym sym) {
    if (sym == NoSymbol) {
        return 0;
    }
    KeepMapCurrent();
    bool shifted = false;
    if (KeyCode code = Locate(sym, &shifted, symsPerCode_)) {
        return code;
    }
    receipts_.Collect();
    ForgetRead();
    return Free(sym, {});
}

TypedText KeyCodes::Type(const std::u32string& characters, const std::function<Window()>& reader) {
    const std::set<KeySym> needed = CatchUp(characters);
    struct Stroke {
        KeyCode code;
        bool shifted;
    };
    std::vector<Stroke> strokes;
    std::optional<Window> readBy;
    uint64_t mark = 0;
    TypedText typed;
    for (; typed.characters < characters.size(); ++typed.characters) {
        const char32_t c = characters[typed.characters];
        bool shifted = false;
        KeyCode code = InMap(c, &shifted);
        if (code == 0) {
            code = Free(KeysymsForCharacter(c).syms[0], needed);
        }
        if (code == 0) {
            typed.stop = TypedText::Stop::Wait;
            break;
        }
        for (auto& b : borrowed_) {
            if (b.code == code) {
                b.lastUse = ++uses_;
                if (!readBy) {
                    readBy = reader();
                    mark = receipts_.Mark();
                }
                if (*readBy != 0) {
                    b.unread[*readBy] = mark;
                }
            }
        }
        strokes.push_back({code, shifted});
    }
    bool shiftDown = false;
    for (const Stroke& s : strokes) {
        if (s.shifted != shiftDown && shiftCode_ != 0) {
            XTestFakeKeyEvent(dpy_, shiftCode_, s.shifted, CurrentTime);
            shiftDown = s.shifted;
        }
        XTestFakeKeyEvent(dpy_, s.code, True, CurrentTime);
        XTestFakeKeyEvent(dpy_, s.code, False, CurrentTime);
    }
    if (shiftDown) {
        XTestFakeKeyEvent(dpy_, shiftCode_, False, CurrentTime);
    }
    XFlush(dpy_);
    return typed;
}

void KeyCodes::Prepare(const std::u32string& characters) {
    const std::set<KeySym> needed = CatchUp(characters);
    for (char32_t c : characters) {
        bool shifted = false;
        const KeySym sym = KeysymsForCharacter(c).syms[0];
        if (InMap(c, &shifted) != 0) {
            continue;
        }
        // Only a code that holds none of this text's characters: the others are bound when
        // their turn comes.
        const bool free =
            SpareCount() > 0 ||
            std::any_of(borrowed_.begin(), borrowed_.end(), [&needed](const Borrowed& b) {
                return b.unread.empty() && !needed.contains(b.sym);
            });
        if (free) {
            Free(sym, needed);
        }
    }
    XSync(dpy_, False);
}

bool KeyCodes::CanTypeExactly(const std::u32string& characters, Window window) {
    const std::set<KeySym> needed = CatchUp(characters);
    std::set<KeySym> missing;
    for (char32_t c : characters) {
        bool shifted = false;
        if (InMap(c, &shifted) == 0) {
            missing.insert(KeysymsForCharacter(c).syms[0]);
        }
    }
    if (missing.empty()) {
        return true;
    }
    // The codes that can be had: the spare ones, and those of ours whose windows have read
    // their keys or will tell when they have; those that hold none of this text's characters
    // can take the missing ones without a code bound twice within the text.
    const size_t spare = static_cast<size_t>(SpareCount());
    size_t codes = spare, unneeded = spare;
    for (const auto& b : borrowed_) {
        const bool told = std::all_of(b.unread.begin(), b.unread.end(), [this](const auto& w) {
            return receipts_.KindOf(w.first) != ReadReceipts::Reader::Silent;
        });
        codes += told ? 1 : 0;
        unneeded += told && !needed.contains(b.sym) ? 1 : 0;
    }
    if (missing.size() <= unneeded) {
        return true;
    }
    // More characters than that: codes are bound anew within the text, each once the window
    // has told that it read the keys typed through it.
    return codes > 0 && receipts_.KindOf(window) == ReadReceipts::Reader::Tells;
}

bool KeyCodes::KeysRead() {
    receipts_.Collect();
    ForgetRead();
    std::map<Window, uint64_t> waiting;
    for (const auto& b : borrowed_) {
        for (const auto& [window, mark] : b.unread) {
            waiting[window] = std::max(waiting[window], mark);
        }
    }
    bool read = true;
    for (const auto& [window, mark] : waiting) {
        const ReadReceipts::Reader kind = receipts_.KindOf(window);
        if (kind == ReadReceipts::Reader::Tells) {
            receipts_.Ask(window, mark);
            read = false;
        }
    }
    ForgetRead();  // windows found gone
    return read;
}

void KeyCodes::Restore(std::chrono::milliseconds limit) {
    if (borrowed_.empty()) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // KeysRead is the last call of the wait: the codes' unread windows are those of now.
    while (!KeysRead() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<KeyCode> read;
    for (const auto& b : borrowed_) {
        // A window that has not told that it read its keys would read them wrong under a code
        // put back: its code stays bound while this program lives.
        if (b.unread.empty()) {
            read.push_back(b.code);
        }
    }
    loans_.GiveBack(read);
    borrowed_.clear();
    releasing_ = false;
    map_.clear();  // read afresh before the next key
    XSync(dpy_, False);
    guard_->Disarm();
}

void KeyCodes::ReleaseWhenRead(std::chrono::milliseconds limit) {
    releasing_ = !borrowed_.empty();
    releaseAfter_ = std::chrono::steady_clock::now() + limit;
}

bool KeyCodes::ReleaseRead() {
    if (!releasing_) {
        return false;
    }
    KeysRead();
    const bool waited = std::chrono::steady_clock::now() >= releaseAfter_;
    std::vector<KeyCode> going;
    for (const auto& b : borrowed_) {
        // After the wait a window that cannot tell is taken to have read its keys, as a window
        // that can but has not yet told is not.
        const bool read = std::all_of(b.unread.begin(), b.unread.end(), [&](const auto& w) {
            return waited && receipts_.KindOf(w.first) != ReadReceipts::Reader::Tells;
        });
        if (read) {
            going.push_back(b.code);
        }
    }
    if (!going.empty()) {
        KeepMapCurrent();
        GiveBack(going);
        Guard();
    }
    releasing_ = !borrowed_.empty();
    return releasing_;
}

}  // namespace ql
