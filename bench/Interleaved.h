#pragma once
// Several works measured side by side: every round runs each once, one right
// after the other. A slow spell of a shared machine then falls on all of them
// alike: each work's fastest round is the one least disturbed, and for works
// that a busy machine disturbs in every round (starting a process), the
// median of each round's ratio keeps the disturbance out of the comparison.

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace corvane {

// Seconds of every round of each work: times[work][round].
inline std::vector<std::vector<double>> RoundTimes(
    int rounds, const std::vector<std::function<void()>>& works) {
  std::vector<std::vector<double>> times(works.size(), std::vector<double>(rounds));
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < works.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      works[i]();
      const auto end = std::chrono::steady_clock::now();
      times[i][round] = std::chrono::duration<double>(end - start).count();
    }
  }
  return times;
}

// Seconds of the fastest round of each work, in the order given.
inline std::vector<double> FastestRounds(int rounds,
                                         const std::vector<std::function<void()>>& works) {
  std::vector<double> fastest;
  for (const std::vector<double>& times : RoundTimes(rounds, works))
    fastest.push_back(*std::min_element(times.begin(), times.end()));
  return fastest;
}

// The middle value of times.
inline double Median(std::vector<double> times) {
  if (times.empty()) return 0;
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
}

// The ratios of one work's time over another's, round by round.
inline std::vector<double> RoundRatios(const std::vector<double>& figure,
                                       const std::vector<double>& baseline) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < figure.size() && i < baseline.size(); ++i)
    if (baseline[i] > 0) ratios.push_back(figure[i] / baseline[i]);
  return ratios;
}

// The value below which a share (0..1) of the values lie.
inline double Quantile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  return values[at];
}

// The median over the rounds of one work's time over another's in the same
// round.
inline double MedianRatio(const std::vector<double>& figure, const std::vector<double>& baseline) {
  return Median(RoundRatios(figure, baseline));
}

}  // namespace corvane
