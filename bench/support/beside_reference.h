#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace ql::bench {

// The counters of a benchmark that sets ours beside a bare reference of the same work: each
// one's time per run in milliseconds (ours_ms, ref_ms), their ratio, and the records (the
// benchmark's argument) per second.
inline void ReportBesideReference(benchmark::State& state, std::chrono::duration<double> ours,
                                  std::chrono::duration<double> reference) {
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1000 * ours.count() / runs;
    state.counters["ref_ms"] = 1000 * reference.count() / runs;
    state.counters["ratio"] = ours.count() / reference.count();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace ql::bench
