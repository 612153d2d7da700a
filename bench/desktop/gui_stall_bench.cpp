// How long the program's windows stall while a watched record keeps looking for its window by
// a text that none of the window's controls shows: the window titled "Many Controls" (a Qt
// window of 200 buttons, a label and a line edit, on buses of its own under Xvfb) matches the
// record's title, so the send engine reads its controls through the accessibility service, finds
// no match and looks again a second later, driven by a timer that ticks as the frame's does. A
// second timer on the same GUI thread fires every 5 ms and notes how late it comes: the longest
// lateness is the longest stall any window of the program would show. Beside it, the same program
// with no watched record. Goal: no stall over 20 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "many_controls.h"
#include "passwords/send/send_engine.h"
#include "tests/support/send_rig.h"

namespace ql {
namespace {

using testing::ManyControls;

constexpr int kProbeMs = 5;
constexpr int kTickMs = 200;  // the frame's timer
constexpr int kRunMs = 10000;

ManyControls& Shared() {
    static ManyControls s = [] {
        static int argc = 1;
        static char name[] = "gui_stall_bench";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        return ManyControls::Start();
    }();
    return s;
}

void BM_GuiStallWhileLookingForAWindowsContents(benchmark::State& state) {
    const bool watched = state.range(0) != 0;
    ManyControls& s = Shared();
    if (s.handle == 0) {
        state.SkipWithError(s.problem.c_str());
        return;
    }
    double longestMs = 0;
    int64_t looks = 0;
    for (auto _ : state) {
        testing::SendRig rig(*s.session.desktop, SendConfig{8, 2, true});
        if (watched) {
            SendRecord record = testing::NameInto("Many Controls", "No such text");
            record.user = "alice";
            record.doNotRepeatSeconds = 60;
            rig.queues.AddWatched(record, false);
        }
        ClockInstant lastDue = watched ? rig.queues.Entries().front().dueAt : 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            rig.engine.MonitorSendDue(false);
            // Each look that finds no match puts the entry off by a second.
            if (watched && rig.queues.Entries().front().dueAt != lastDue) {
                lastDue = rig.queues.Entries().front().dueAt;
                ++looks;
            }
        });
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QElapsedTimer since;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            longestMs = std::max(longestMs, since.nsecsElapsed() / 1e6 - kProbeMs);
            since.restart();
        });
        QEventLoop loop;
        QTimer::singleShot(kRunMs, &loop, &QEventLoop::quit);
        tick.start(kTickMs);
        probe.start(kProbeMs);
        since.start();
        loop.exec();
        probe.stop();
        tick.stop();
        state.SetIterationTime(kRunMs / 1000.0);
        // A look that could not read the window's controls says so once: it measured nothing.
        if (!rig.messages.Shown().empty()) {
            state.SkipWithError(rig.messages.Shown().front().request.text.toStdString().c_str());
            return;
        }
    }
    if (watched && looks == 0) {
        state.SkipWithError("the watched record never looked at the window");
        return;
    }
    state.counters["longest_stall_ms"] = longestMs;
    state.counters["looks"] = static_cast<double>(looks);
    state.SetLabel(watched ? "a watched record looks at 200 controls every second"
                           : "no watched record");
}

BENCHMARK(BM_GuiStallWhileLookingForAWindowsContents)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace ql
