#pragma once
// The usual console table, keeping for each benchmark the real time per
// iteration of its fastest run (in seconds, whatever unit the table shows),
// so that a program can compare a benchmark with its baseline at the end.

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
      const double time = run.real_accumulated_time / static_cast<double>(run.iterations);
      // By its whole name ("Name/10/real_time") and by its function's name.
      for (const std::string& name : {run.run_name.str(), run.run_name.function_name}) {
        const auto known = times_.find(name);
        if (known == times_.end() || time < known->second) times_[name] = time;
      }
      const std::string name = run.run_name.str();
      runs_[name].push_back(time);
      if (name != run.run_name.function_name) runs_[run.run_name.function_name].push_back(time);
      for (const auto& [counter, value] : run.counters) counters_[name + ":" + counter] = value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The fastest run's seconds per iteration of a benchmark, by its whole
  // name ("Name/10/real_time") or by its function's name (the fastest of
  // its arguments); none when it did not run.
  std::optional<double> Time(const std::string& name) const {
    const auto known = times_.find(name);
    if (known == times_.end()) return std::nullopt;
    return known->second;
  }
  // The seconds per iteration of each run of a benchmark (one a repetition),
  // in the order they ran.
  std::vector<double> Runs(const std::string& name) const {
    const auto known = runs_.find(name);
    return known == runs_.end() ? std::vector<double>{} : known->second;
  }
  // A counter a benchmark set, of its last run.
  std::optional<double> Counter(const std::string& name, const std::string& counter) const {
    const auto known = counters_.find(name + ":" + counter);
    if (known == counters_.end()) return std::nullopt;
    return known->second;
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, double> counters_;
  std::map<std::string, std::vector<double>> runs_;
};

// Runs the program's benchmarks into the reporter; false when the command
// line holds arguments the library does not know (it has said so).
inline bool RunBenchmarks(int& argc, char** argv, TimesReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}

}  // namespace corvane
