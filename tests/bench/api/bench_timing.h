// A small timing harness: runs a measurement several times and reports the
// median, so one figure and its reference come from the same run.
#ifndef QUORL_TESTS_BENCH_API_BENCH_TIMING_H_
#define QUORL_TESTS_BENCH_API_BENCH_TIMING_H_

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace quorl_authoring_tool_shell::bench {

// Milliseconds of each of `runs` calls of `work`, sorted.
inline std::vector<double> TimeRuns(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times;
}

// The value below which the given fraction of sorted samples lie.
inline double Percentile(const std::vector<double>& sorted, double fraction) {
  if (sorted.empty()) return 0;
  size_t index = static_cast<size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(index, sorted.size() - 1)];
}

}  // namespace quorl_authoring_tool_shell::bench

#endif  // QUORL_TESTS_BENCH_API_BENCH_TIMING_H_
