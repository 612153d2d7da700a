#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "passwords/send/due_time.h"
#include "platform/ui/clipboard.h"

namespace ql {

// How much of the clipboard's text is compared to notice a change.
inline constexpr qsizetype kClipboardSnapshotLength = 1000;

// Clears the clipboard a set time after its content last changed, so a copied password does
// not stay there. Any change counts (another format, the same text copied again, another
// program's content put there after a clear), and each restarts the full delay; the clipboard
// is cleared once, when the delay has passed since the last change, and then left alone until
// it changes again. Deadlines are moments (day and clock), so one armed before midnight fires
// after it on time.
class ClipboardWatcher {
  public:
    explicit ClipboardWatcher(Clipboard& clipboard) : clipboard_(clipboard) {}

    // One tick of the frame's timer. clearSeconds 0 means the clipboard is never cleared. The
    // first tick with clearing on takes whatever the clipboard holds as just changed.
    void Tick(ClockInstant now, int32_t clearSeconds);
    // When the next clearing is due; nothing while none is pending.
    std::optional<ClockInstant> Deadline() const { return deadline_; }
    // Whole seconds left to the clearing, for the status bar; nothing while none is pending.
    std::optional<int64_t> SecondsLeft(ClockInstant now) const;

  private:
    void TakeSnapshot();

    Clipboard& clipboard_;
    bool watching_ = false;
    uint64_t seenChanges_ = 0;
    QString snapshot_;
    std::optional<ClockInstant> deadline_;
};

}  // namespace ql
