#pragma once
// The usual console table, keeping for each benchmark the real time per
// iteration of its fastest run, so that a program can print how a benchmark
// compares with its baseline at the end.

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class TimesReporter : public benchmark::ConsoleReporter {
 public:
  explicit TimesReporter(OutputOptions options = OO_Defaults) : ConsoleReporter(options) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      const std::string& name = run.run_name.function_name;
      const double time = run.GetAdjustedRealTime();
      const auto known = times_.find(name);
      if (known == times_.end() || time < known->second) times_[name] = time;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The fastest run's time of a benchmark; none when it did not run.
  std::optional<double> Time(const std::string& name) const {
    const auto known = times_.find(name);
    if (known == times_.end()) return std::nullopt;
    return known->second;
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace corvane
