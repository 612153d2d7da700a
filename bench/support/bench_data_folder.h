#pragma once

#include <filesystem>
#include <string>

namespace ql::bench {

// The folder the benchmarks keep their data folders in: QL_BENCH_DATA when set, else
// /tmp/ql-bench-data. Large folders take minutes to make, so they are made once and reused;
// remove the folder when the figures are taken.
std::filesystem::path BenchDataRoot();

// A data folder holding the settings, one user ("alice", no password) and `records` password
// records of hers (ten of them watched, at any size), keyed with the program's own cipher key so
// that the real programs open it. Made on first use (a minute or two for a million records) and
// reused afterwards; a folder whose making did not finish is made again. Empty on failure.
std::filesystem::path BenchDataFolder(int records);

// The machine's load as /proc/loadavg gives it ("2.10 1.95 1.80"), for printing beside figures.
std::string MachineLoad();

}  // namespace ql::bench
