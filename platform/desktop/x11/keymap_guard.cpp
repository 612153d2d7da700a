#include "platform/desktop/x11/keymap_guard.h"

#include <X11/Xproto.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace ql {

// The request bytes a crash writes, and where to.
struct KeymapGuard::Undo {
    int fd = -1;
    std::vector<uint8_t> bytes;
};

namespace {

// A few desktops may be open at once (each program has one; tests open more).
constexpr int kSlots = 8;
std::array<std::atomic<KeymapGuard::Undo*>, kSlots> gUndo{};
std::array<std::atomic<bool>, kSlots> gTaken{};

constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, kFatalSignals.size()> gPrevious{};

// Reads what the server sent, in 32-byte units (events, errors, replies); true once a reply
// has come. A socket closed with unread data resets the server's end, which may then drop
// requests it has not yet read, so nothing may be left unread when the process dies.
bool DrainUntilReply(int fd, int timeoutMs) {
    uint8_t buffer[32 * 64];
    size_t held = 0;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, timeoutMs) <= 0) {
            return false;
        }
        const ssize_t n = read(fd, buffer + held, sizeof buffer - held);
        if (n <= 0) {
            return false;
        }
        held += static_cast<size_t>(n);
        bool replied = false;
        size_t unit = 0;
        for (; unit + 32 <= held; unit += 32) {
            replied = replied || buffer[unit] == 1;
        }
        std::memmove(buffer, buffer + unit, held - unit);
        held -= unit;
        if (replied) {
            return true;
        }
    }
}

bool WriteAll(int fd, const uint8_t* bytes, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = write(fd, bytes + done, length - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Only read, write, poll and atomics: all are safe in a signal handler. The undo is followed by
// a GetInputFocus, whose reply says the server has carried the undo out.
void WriteEveryUndo() {
    static const uint8_t kGetInputFocus[4] = {X_GetInputFocus, 0, 1, 0};
    for (auto& slot : gUndo) {
        const KeymapGuard::Undo* undo = slot.exchange(nullptr);
        if (undo == nullptr) {
            continue;
        }
        while (DrainUntilReply(undo->fd, 0)) {
        }
        if (WriteAll(undo->fd, undo->bytes.data(), undo->bytes.size()) &&
            WriteAll(undo->fd, kGetInputFocus, sizeof kGetInputFocus)) {
            DrainUntilReply(undo->fd, 1000);
        }
    }
}

void OnFatalSignal(int signal) {
    WriteEveryUndo();
    for (size_t i = 0; i < kFatalSignals.size(); ++i) {
        if (kFatalSignals[i] == signal) {
            sigaction(signal, &gPrevious[i], nullptr);
        }
    }
    raise(signal);
}

void InstallHandlersOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = OnFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_NODEFER;
        for (size_t i = 0; i < kFatalSignals.size(); ++i) {
            sigaction(kFatalSignals[i], &action, &gPrevious[i]);
        }
        std::atexit(WriteEveryUndo);
    });
}

// ChangeKeyboardMapping for one key code, every symbol NoSymbol, in the client's byte order.
void AppendClearRequest(std::vector<uint8_t>& bytes, uint8_t code, int symsPerCode) {
    const uint16_t length = static_cast<uint16_t>(2 + symsPerCode);  // in 4-byte units
    const uint8_t header[4] = {X_ChangeKeyboardMapping, 1, 0, 0};
    const size_t at = bytes.size();
    bytes.insert(bytes.end(), header, header + 4);
    std::memcpy(bytes.data() + at + 2, &length, sizeof length);
    const uint8_t codes[4] = {code, static_cast<uint8_t>(symsPerCode), 0, 0};
    bytes.insert(bytes.end(), codes, codes + 4);
    bytes.insert(bytes.end(), static_cast<size_t>(symsPerCode) * 4, 0);  // NoSymbol is 0
}

}  // namespace

KeymapGuard::KeymapGuard(std::string displayName) : displayName_(std::move(displayName)) {}

KeymapGuard::~KeymapGuard() {
    Disarm();
    if (slot_ >= 0) {
        gTaken[static_cast<size_t>(slot_)] = false;
    }
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
    }
}

void KeymapGuard::Publish(Undo* undo) {
    delete gUndo[static_cast<size_t>(slot_)].exchange(undo);
}

bool KeymapGuard::Arm(const std::vector<uint8_t>& codes, int symsPerCode) {
    if (codes.empty() || symsPerCode <= 0 || symsPerCode > 255) {
        Disarm();
        return true;
    }
    if (connection_ == nullptr) {
        xcb_connection_t* connection =
            xcb_connect(displayName_.empty() ? nullptr : displayName_.c_str(), nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return false;
        }
        connection_ = connection;
    }
    if (slot_ < 0) {
        for (int i = 0; i < kSlots && slot_ < 0; ++i) {
            bool expected = false;
            if (gTaken[static_cast<size_t>(i)].compare_exchange_strong(expected, true)) {
                slot_ = i;
            }
        }
        if (slot_ < 0) {
            return false;
        }
        InstallHandlersOnce();
    }
    // Every client hears of every map change; nobody reads this connection otherwise.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        std::free(event);
    }
    auto* undo = new Undo;
    undo->fd = xcb_get_file_descriptor(connection_);
    for (uint8_t code : codes) {
        AppendClearRequest(undo->bytes, code, symsPerCode);
    }
    Publish(undo);
    return true;
}

void KeymapGuard::Disarm() {
    if (slot_ >= 0) {
        Publish(nullptr);
    }
}

}  // namespace ql
