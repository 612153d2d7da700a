// Lists the controls of a Qt window with 200 buttons, a line edit and a label through the
// desktop's accessibility service, on buses of its own under Xvfb: once as the send engine and
// the window lists do (a reading of X11Desktop's child windows: the application found by process
// id, the window by title, every name, role and held text read afresh) and once as a bare libatspi
// walk of the same window that reads only names and roles, for reference.
#include <atspi/atspi.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "many_controls.h"
#include "platform/desktop/window_search.h"
#include "platform/desktop/x11/x11_desktop.h"
#include "tests/support/child_windows.h"

namespace ql {
namespace {

using testing::ManyControls;

struct Setup {
    ManyControls controls = ManyControls::Start();
    double bareSeconds = 0;  // per listing, from the bare walk that runs first
};

Setup& Shared() {
    static Setup s;
    return s;
}

int BareWalk(AtspiAccessible* node) {
    int count = 0;
    const int children = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < children; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        if (child == nullptr) {
            continue;
        }
        g_free(atspi_accessible_get_name(child, nullptr));
        atspi_accessible_get_role(child, nullptr);
        count += 1 + BareWalk(child);
        g_object_unref(child);
    }
    return count;
}

// The window's accessible: the first window of the application with the window's process id.
AtspiAccessible* BareWindow(pid_t pid) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* found = nullptr;
    const int apps = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < apps && found == nullptr; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (app != nullptr && atspi_accessible_get_process_id(app, nullptr) == guint(pid)) {
            found = atspi_accessible_get_child_at_index(app, 0, nullptr);
        }
        if (app != nullptr) {
            g_object_unref(app);
        }
    }
    g_object_unref(desktop);
    return found;
}

void BM_BareLibatspiWalk(benchmark::State& state) {
    Setup& s = Shared();
    if (s.controls.handle == 0) {
        state.SkipWithError(s.controls.problem.c_str());
        return;
    }
    AtspiAccessible* window = BareWindow(s.controls.window->pid());
    if (window == nullptr) {
        state.SkipWithError("the window is not published");
        return;
    }
    int nodes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        atspi_accessible_clear_cache(window);
        nodes = BareWalk(window);
    }
    s.bareSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    g_object_unref(window);
    state.counters["controls"] = nodes;
    state.SetLabel("bare libatspi: names and roles");
}

void BM_ListWindowContents(benchmark::State& state) {
    Setup& s = Shared();
    if (s.controls.handle == 0) {
        state.SkipWithError(s.controls.problem.c_str());
        return;
    }
    size_t entries = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        entries = testing::ReadChildWindows(*s.controls.session.desktop, s.controls.handle).size();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.counters["entries"] = static_cast<double>(entries);
    if (s.bareSeconds > 0) {
        state.counters["ratio_to_bare"] = seconds / s.bareSeconds;
    }
    state.SetLabel("X11Desktop: a reading of the child windows");
}

BENCHMARK(BM_BareLibatspiWalk)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ListWindowContents)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
}  // namespace ql
