#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace ql::bench {

// Watches an X display for the first window of a process to be shown with content on it, as a
// user sees a program come up: every new top-level window is watched through the DAMAGE
// extension from its creation, and the first drawing into a viewable window whose _NET_WM_PID
// is the process counts. Start the watch before the process, so that no window escapes it.
class PaintedWindowWatch {
  public:
    // Nothing when the display or its DAMAGE extension cannot be used (`error` says which).
    static std::unique_ptr<PaintedWindowWatch> Open(const std::string& display, std::string* error);
    ~PaintedWindowWatch();
    PaintedWindowWatch(const PaintedWindowWatch&) = delete;
    PaintedWindowWatch& operator=(const PaintedWindowWatch&) = delete;

    // Forgets the windows seen so far; call before starting the next process.
    void Reset();
    // The moment the first window of `pid` was drawn into while viewable; nothing when none
    // was within `timeout`.
    std::optional<std::chrono::steady_clock::time_point> WaitForPaint(
        pid_t pid, std::chrono::milliseconds timeout);

  private:
    struct State;
    explicit PaintedWindowWatch(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The resident memory of a process in MiB (VmRSS), 0 when it cannot be read.
double ResidentMiB(pid_t pid);

}  // namespace ql::bench
