#include "passwords/send/send_engine.h"

#include <QString>
#include <algorithm>

#include "passwords/send/send_plan.h"
#include "platform/desktop/window_search.h"
#include "platform/runtime/message_service.h"
#include "platform/storage/schema.h"

namespace ql {
namespace {

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// A message about the entry's window: `reason`, the title, and a closing bracket.
QString AboutWindow(const char* reason, const std::string& title) {
    return QString::fromUtf8(reason) + QString::fromStdString(ClipRight(title)) +
           QStringLiteral(").");
}

// What a sent watched entry waits before it is due again, beyond its interval.
constexpr int32_t kRepeatMargin = 50;
// How long a watched entry whose window shows other contents waits before the next look.
constexpr int32_t kContentsLookInterval = 100;
// The longest search for a window by its contents: each application read is bounded by the
// desktop; this bounds a search over many windows alike, whose end counts as no answer.
constexpr int32_t kSearchLimit = 500;

}  // namespace

SendEngine::SendEngine(SendQueues& queues, Desktop& desktop, const Clock& clock, QObject* parent)
    : QObject(parent), queues_(queues), desktop_(desktop), clock_(clock), player_(desktop, clock) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SendEngine::Step);
}

SendEngine::~SendEngine() {
    timer_.stop();
    player_.Abort();
}

void SendEngine::MonitorSendDue(bool sendNow) {
    if (active_ || queues_.Empty() || (!queues_.Monitoring() && !sendNow)) {
        return;
    }
    active_ = true;
    pass_ = 1;
    sendNow_ = sendNow;
    order_.clear();
    for (auto it = queues_.Entries().rbegin(); it != queues_.Entries().rend(); ++it) {
        order_.push_back(it->id);
    }
    cursor_ = 0;
    Step();
}

void SendEngine::Step() {
    // A message box shown by a step runs the event loop, and with it this timer.
    if (!active_ || stepping_) {
        return;
    }
    stepping_ = true;
    wakeAt_ = Run();
    stepping_ = false;
    if (!wakeAt_) {
        active_ = false;
        timer_.stop();
        return;
    }
    const ClockInstant wait = std::max<ClockInstant>(0, *wakeAt_ - Now(clock_));
    timer_.start(static_cast<int>(std::min<ClockInstant>(wait, kHundredthsPerDay) * 10));
}

std::optional<ClockInstant> SendEngine::Run() {
    while (true) {
        if (current_) {
            if (const auto wake = Advance()) {
                return wake;
            }
            continue;
        }
        if (!BeginNextEntry()) {
            return std::nullopt;
        }
    }
}

bool SendEngine::BeginNextEntry() {
    while (true) {
        while (cursor_ < order_.size()) {
            const uint64_t id = order_[cursor_++];
            SendEntry* e = queues_.Find(id);
            if (e == nullptr) {
                continue;  // removed since the pass began
            }
            if (pass_ == 1 && !queues_.Monitoring() && sendNow_ && !e->immediate) {
                queues_.Remove(id);
                continue;
            }
            if (!IsDue(e->dueAt, Now(clock_))) {
                continue;
            }
            if (pass_ == 1 && !IsBlank(e->windowTitle) && !e->immediate) {
                continue;  // a watched window is looked for in pass 2
            }
            Begin(*e);
            return true;
        }
        if (pass_ == 2 || queues_.Empty()) {
            return false;
        }
        pass_ = 2;
        order_.clear();
        for (auto it = queues_.Entries().rbegin(); it != queues_.Entries().rend(); ++it) {
            order_.push_back(it->id);
        }
        cursor_ = 0;
    }
}

void SendEngine::NoteForegroundWindow() {
    const WindowHandle foreground = desktop_.ForegroundWindow();
    if (foreground == 0 || foreground == lastForeground_) {
        return;
    }
    lastForeground_ = foreground;
    if (!desktop_.IsProgramWindow(desktop_.DescribeWindow(foreground))) {
        lastForeign_ = foreground;
    }
}

void SendEngine::Begin(SendEntry& entry) {
    current_ = Current{entry.id};
    if (IsBlank(entry.windowTitle)) {
        BeginWithoutTitle(entry);
        return;
    }
    // A window that must show a contents text is found by reading other applications'
    // controls, which takes a moment: the search is stepped like every other wait.
    search_ = std::make_unique<TargetWindowSearch>(desktop_, entry.windowTitle,
                                                   entry.windowContents, untitled_);
    current_->stage = Stage::Searching;
    current_->deadline = Now(clock_) + kSearchLimit;
}

void SendEngine::NotFound(SendEntry& entry, TargetWindowSearch::Outcome outcome) {
    using Outcome = TargetWindowSearch::Outcome;
    search_.reset();
    if (entry.immediate) {
        if (outcome == Outcome::NoAnswer) {
            CannotSend(entry,
                       AboutWindow("The associated window does not answer (", entry.windowTitle));
        } else if (outcome == Outcome::Unreadable) {
            // The reason comes with it, so it need not be told again.
            contentsExplained_ = true;
            CannotSend(entry, AboutWindow("The contents of the associated window cannot be read (",
                                          entry.windowTitle) +
                                  QLatin1Char('\n') +
                                  QString::fromStdString(desktop_.WindowContentsProblem()));
        } else {
            CannotSend(entry,
                       AboutWindow("The associated window does not exist (", entry.windowTitle));
        }
        return;
    }
    if (outcome == Outcome::Unreadable) {
        ExplainUnreadableContents();
    }
    if (!IsBlank(entry.windowContents)) {
        // Reading other windows' controls can take a few tenths of a second; a window that
        // shows other contents would otherwise be read again on every tick.
        entry.dueAt = Now(clock_) + kContentsLookInterval;
    }
    current_.reset();  // tried again on a later pass
}

void SendEngine::BeginWithoutTitle(SendEntry& entry) {
    const WindowHandle foreground = desktop_.ForegroundWindow();
    if (foreground != 0 && !desktop_.IsProgramWindow(desktop_.DescribeWindow(foreground))) {
        current_->target = foreground;
        StartPlaying(entry);
        return;
    }
    // The user is in one of the program's own windows, where he asked for the send: the keys
    // would drive that window (a list's locator takes them, Enter opens a form). The frame
    // iconizes itself for a send, but a password list is a window of its own and keeps the
    // focus, so the window the user came from is brought back instead.
    if (!entry.immediate) {
        current_.reset();  // tried again once another application's window has the focus
        return;
    }
    if (lastForeign_ == 0 || desktop_.DescribeWindow(lastForeign_).handle == 0) {
        CannotSend(entry, QStringLiteral("There is no window to type into: no other "
                                         "application's window had the focus before."));
        return;
    }
    current_->target = lastForeign_;
    StartActivation(lastForeign_);
}

std::string SendEngine::TargetTitle(const SendEntry& entry) {
    if (!IsBlank(entry.windowTitle) || current_ == std::nullopt) {
        return entry.windowTitle;
    }
    return desktop_.DescribeWindow(current_->target).text;
}

void SendEngine::StartActivation(WindowHandle target) {
    desktop_.Activate(target);
    current_->stage = Stage::Activating;
    current_->deadline = Now(clock_) + kActivationLimit;
}

bool SendEngine::StartPlaying(SendEntry& entry) {
    current_->stage = Stage::Playing;
    const SendConfig& config = queues_.Config();
    SendPlan plan = current_->target != 0 && entry.directSend
                        ? SendKeysToWindow(current_->target, entry.pushText, 1)
                        : SendScript(entry.pushText, config.groupSize, config.groupPause);
    if (!player_.Start(entry.pushText, std::move(plan), current_->target)) {
        // Typed all the same, some characters would arrive as others, without a word.
        CannotSend(entry, AboutWindow("The text holds more characters that the keyboard layout "
                                      "lacks than can be typed exactly into the associated "
                                      "window (",
                                      TargetTitle(entry)));
        return false;
    }
    return true;
}

std::optional<ClockInstant> SendEngine::Advance() {
    SendEntry* e = queues_.Find(current_->id);
    if (e == nullptr) {
        // The entry went (its user's browse closed, monitoring was switched): so does the send,
        // as its text has been wiped.
        player_.Abort();
        search_.reset();
        current_.reset();
        return std::nullopt;
    }
    const ClockInstant now = Now(clock_);
    switch (current_->stage) {
        case Stage::Searching: {
            current_->deadline = std::min(current_->deadline, now + kSearchLimit);
            const bool ended = search_->Advance();
            if (!ended && now < current_->deadline) {
                return now + kActivationPoll;
            }
            if (!ended || search_->Found() == 0) {
                NotFound(*e, ended ? search_->Result() : TargetWindowSearch::Outcome::NoAnswer);
                return std::nullopt;
            }
            current_->target = search_->Found();
            search_.reset();
            StartActivation(current_->target);
            return Advance();
        }
        case Stage::Activating:
            // A wall clock set back (by hand, or at the end of summer time) would otherwise
            // stretch the wait by as much; it never lasts longer than its own length from now.
            current_->deadline = std::min(current_->deadline, now + kActivationLimit);
            if (desktop_.IsActive(current_->target)) {
                if (e->secondsToWait > 0 && !current_->looked && !IsBlank(e->windowTitle)) {
                    current_->stage = Stage::SecondLook;
                    current_->deadline = now + static_cast<ClockInstant>(e->secondsToWait) * 100;
                    return current_->deadline;
                }
                return StartPlaying(*e) ? Advance() : std::nullopt;
            }
            if (now < current_->deadline) {
                return now + kActivationPoll;
            }
            // Keys are never typed into whatever window happens to have the focus instead.
            if (e->immediate) {
                CannotSend(*e, AboutWindow("The associated window could not be activated (",
                                           TargetTitle(*e)));
            } else {
                current_.reset();
            }
            return std::nullopt;
        case Stage::SecondLook: {
            current_->deadline = std::min(current_->deadline,
                                          now + static_cast<ClockInstant>(e->secondsToWait) * 100);
            if (now < current_->deadline) {
                return current_->deadline;
            }
            if (FindTargetWindow(desktop_, e->windowTitle, "") != current_->target) {
                current_.reset();  // gone or another window: stays for a later pass
                return std::nullopt;
            }
            current_->looked = true;
            if (!desktop_.IsActive(current_->target)) {
                StartActivation(current_->target);  // the user moved the focus meanwhile
            } else if (!StartPlaying(*e)) {
                return std::nullopt;
            }
            return Advance();
        }
        case Stage::Playing:
            if (const auto wake = player_.Step()) {
                return wake;
            }
            if (!player_.MissingWindow().empty()) {
                // A script's own MOUSE window, like the target, is never replaced by whatever
                // happens to have the focus.
                CannotSend(*e, AboutWindow("The associated window does not exist (",
                                           player_.MissingWindow()));
                return std::nullopt;
            }
            if (player_.KeysUnread()) {
                CannotSend(*e, AboutWindow("The associated window did not read the keys typed "
                                           "into it in time (",
                                           TargetTitle(*e)) +
                                   QStringLiteral(" The rest of the text was not typed."));
                return std::nullopt;
            }
            Finish(*e);
            current_.reset();
            return std::nullopt;
    }
    return std::nullopt;
}

void SendEngine::CannotSend(SendEntry& entry, const QString& text) {
    const uint64_t id = entry.id;
    current_.reset();
    queues_.Remove(id);
    Messages().Show(QStringLiteral("Cannot Send"), text, MessageIcon::Information,
                    MessageButtons::Ok);
}

void SendEngine::ExplainUnreadableContents() {
    if (contentsExplained_) {
        return;
    }
    const std::string problem = desktop_.WindowContentsProblem();
    if (problem.empty()) {
        return;
    }
    // Once: a watched entry would otherwise be looked for in vain on every pass, unexplained.
    contentsExplained_ = true;
    Messages().Show(QStringLiteral("Cannot Send"), QString::fromStdString(problem),
                    MessageIcon::Information, MessageButtons::Ok);
}

void SendEngine::Finish(SendEntry& entry) {
    if (entry.interval == 0 || entry.immediate) {
        queues_.Remove(entry.id);
    } else {
        entry.dueAt = Now(clock_) + entry.interval + kRepeatMargin;
    }
    if (queues_.Empty()) {
        sendNow_ = false;
    }
}

}  // namespace ql
