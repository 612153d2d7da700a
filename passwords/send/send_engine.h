#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "passwords/send/due_time.h"
#include "passwords/send/key_player.h"
#include "passwords/send/send_queues.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/window_search.h"
#include "platform/runtime/clock.h"

namespace ql {

// Sends the due entries of a SendQueues: finds each entry's target window, brings it to the
// front and plays its text into it. A state machine stepped by a single-shot timer on the GUI
// thread: every wait (activation, the seconds before a second look, the pauses of a script)
// is a step, nothing sleeps, and a pass that is running is never started again: a call of
// MonitorSendDue that comes while one runs (a frame tick, a send-now event, an event handled
// under a message box) does nothing.
class SendEngine : public QObject {
  public:
    SendEngine(SendQueues& queues, Desktop& desktop, const Clock& clock, QObject* parent = nullptr);
    // A send still running ends where it stands; the keys the desktop bound for it stay bound
    // until their windows have read them (Desktop::ReleaseKeys).
    ~SendEngine() override;

    // Sends every due entry, in two passes over the queue from its last entry to its first.
    // Nothing happens when the queue is empty, or when monitoring is off and sendNow is not
    // set.
    // Pass 1: with monitoring off and sendNow, watched entries are removed. Due one-shot
    // requests and due entries without a window title are sent; a one-shot request whose
    // window does not exist (or does not answer, or cannot have its contents read when it must
    // show a contents text), or will not take the focus, is reported under "Cannot Send" and
    // removed, and so is one without a title when no other application's window had the focus.
    // Pass 2: every other due entry is sent when its window exists and takes the focus; it
    // stays, silently, for a later pass when not (one whose window must show a contents text,
    // for a pass a second later at the earliest).
    // A send that stops because a MOUSE command's window is missing, whose text cannot be
    // typed exactly into its window, or whose window does not read its keys in time when a key
    // for a missing character must be bound anew, is reported under "Cannot Send" and its entry
    // removed, watched or not. A sent entry goes when it is a one-shot request or its
    // interval is 0; otherwise it is due again its interval (and half a second) after the send.
    void MonitorSendDue(bool sendNow);
    // A pass is running.
    bool Sending() const { return active_; }
    // When the running pass wants its next step.
    std::optional<ClockInstant> WakeAt() const { return wakeAt_; }
    // Runs the pass on up to its next wait. The timer calls this; tests call it after moving
    // their clock to WakeAt().
    void Step();
    // How target windows' children are listed when a confirm text is looked for.
    void SetUntitledChildren(UntitledChildren untitled) { untitled_ = untitled; }

    // The window the user was in before coming to this program: the last foreground window
    // that is none of the program's own (Desktop::IsProgramWindow). The program's timer calls
    // NoteForegroundWindow on every tick. An entry without a window title is typed into the
    // window that has the focus, unless that is one of the program's own: then a one-shot
    // request goes to this window, brought to the front first, and a watched entry waits.
    void NoteForegroundWindow();
    WindowHandle LastForeignWindow() const { return lastForeign_; }

  private:
    enum class Stage { Searching, Activating, SecondLook, Playing };
    struct Current {
        uint64_t id = 0;
        Stage stage = Stage::Activating;
        WindowHandle target = 0;
        ClockInstant deadline = 0;
        bool looked = false;
    };

    std::optional<ClockInstant> Run();
    bool BeginNextEntry();
    void Begin(SendEntry& entry);
    void BeginWithoutTitle(SendEntry& entry);
    // The entry's title, or for an entry without one the title of the window it goes to.
    std::string TargetTitle(const SendEntry& entry);
    std::optional<ClockInstant> Advance();
    // Ends a search that found no window: a one-shot request is reported (the window does not
    // exist, does not answer, or its contents cannot be read) and removed; a watched entry waits.
    void NotFound(SendEntry& entry, TargetWindowSearch::Outcome outcome);
    void StartActivation(WindowHandle target);
    // False when the text cannot be typed exactly into the target: the entry was reported and
    // removed.
    bool StartPlaying(SendEntry& entry);
    // Tells the user why the entry cannot be sent, under "Cannot Send", and removes it.
    void CannotSend(SendEntry& entry, const QString& text);
    // Tells the user, once, why a window's contents cannot be found when the desktop cannot
    // read them at all.
    void ExplainUnreadableContents();
    void Finish(SendEntry& entry);

    SendQueues& queues_;
    Desktop& desktop_;
    UntitledChildren untitled_ = UntitledChildren::LeftOut;
    const Clock& clock_;
    KeyPlayer player_;
    QTimer timer_;
    bool active_ = false;
    bool stepping_ = false;
    std::optional<ClockInstant> wakeAt_;
    int pass_ = 0;
    bool sendNow_ = false;
    std::vector<uint64_t> order_;  // the pass's entries, last to first
    size_t cursor_ = 0;
    std::optional<Current> current_;
    std::unique_ptr<TargetWindowSearch> search_;  // the current entry's, while it searches
    bool contentsExplained_ = false;
    WindowHandle lastForeground_ = 0;
    WindowHandle lastForeign_ = 0;
};

}  // namespace ql
