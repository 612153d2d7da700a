/*
 * Each Tick compares the clipboard's change count and first characters with the last snapshot, and
 * any difference moves the deadline to now plus the full delay.
 */
#include "passwords/clipboard_watcher.h"

namespace ql {

void ClipboardWatcher::TakeSnapshot() {
    seenChanges_ = clipboard_.Changes();
    snapshot_ = clipboard_.Text().left(kClipboardSnapshotLength);
}

void ClipboardWatcher::Tick(ClockInstant now, int32_t clearSeconds) {
    if (clearSeconds <= 0) {
        watching_ = false;
        deadline_.reset();
        return;
    }
    // ClockInstant counts hundredths, so 30 seconds become a delay of 3000.
    const ClockInstant delay = static_cast<ClockInstant>(clearSeconds) * 100;
    if (!watching_) {
        watching_ = true;
        TakeSnapshot();
        // An empty clipboard arms no deadline.
        if (!clipboard_.IsEmpty()) {
            deadline_ = now + delay;
        }
    } else if (clipboard_.Changes() != seenChanges_ ||
               clipboard_.Text().left(kClipboardSnapshotLength) != snapshot_) {
        TakeSnapshot();
        if (clipboard_.IsEmpty()) {
            deadline_.reset();
        } else {
            deadline_ = now + delay;
        }
    }
    if (deadline_ && now >= *deadline_) {
        clipboard_.SetText(QString());
        // The clearing is this program's own change; only the next one arms a new deadline.
        TakeSnapshot();
        deadline_.reset();
    }
}

std::optional<int64_t> ClipboardWatcher::SecondsLeft(ClockInstant now) const {
    if (!deadline_) {
        return std::nullopt;
    }
    // Integer division truncates, so 250 hundredths left reads as 2 seconds.
    return (*deadline_ - now) / 100;
}

}  // namespace ql
