#pragma once
// The targets of one benchmark program. Each compares a figure with its
// baseline, both measured in the same run, and prints one line: what, the
// figure, the baseline, their ratio, the target ratio, met or MISSED, and the
// spread of the ratio over the rounds or repetitions it was taken from (the
// lowest and highest). The program then ends non-zero when any target was
// missed (or not measured), so that `make bench` shows a regression.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TimesReporter.h"

namespace corvane {

class Targets {
 public:
  // The table's last line may end in a colour reset without a line end.
  explicit Targets(const TimesReporter& times) : times_(times) { std::printf("\n"); }

  // The fastest times of two benchmarks; the figure at most `most` times
  // the baseline.
  // The spread pairs the benchmarks' repetitions in the order they ran.
  void AtMost(std::string_view what, const std::string& figure, const std::string& baseline,
              double most) {
    Compare(what, times_.Time(figure), times_.Time(baseline), most,
            Spread(times_.Runs(figure), times_.Runs(baseline)));
  }

  // The lowest and highest ratio of figures over baselines, pair by pair.
  struct Range {
    double low = 0;
    double high = 0;
  };
  static std::optional<Range> Spread(const std::vector<double>& figures,
                                     const std::vector<double>& baselines) {
    std::optional<Range> range;
    for (std::size_t i = 0; i < figures.size() && i < baselines.size(); ++i) {
      if (baselines[i] <= 0) continue;
      const double ratio = figures[i] / baselines[i];
      if (!range) range = Range{ratio, ratio};
      range->low = std::min(range->low, ratio);
      range->high = std::max(range->high, ratio);
    }
    return range;
  }

  // Two figures measured otherwise, in seconds.
  void Compare(std::string_view what, std::optional<double> figure, std::optional<double> baseline,
               double most, std::optional<Range> spread = std::nullopt) {
    if (!figure || !baseline || *baseline <= 0) {
      std::printf("TARGET %-52.*s not measured                              MISSED\n",
                  static_cast<int>(what.size()), what.data());
      missed_ = true;
      return;
    }
    const double ratio = *figure / *baseline;
    const bool met = ratio <= most;
    std::printf("TARGET %-52.*s %10s %10s  ratio %6.2f  target <= %.2f  %-6s  spread %s\n",
                static_cast<int>(what.size()), what.data(), Seconds(*figure).c_str(),
                Seconds(*baseline).c_str(), ratio, most, met ? "met" : "MISSED",
                SpreadText(spread).c_str());
    missed_ = missed_ || !met;
  }

  // A comparison shown for what it tells, without a target.
  void Show(std::string_view what, std::optional<double> figure, std::optional<double> baseline,
            std::string_view why) {
    if (!figure || !baseline || *baseline <= 0) return;
    std::printf("SHOWN  %-52.*s %10s %10s  ratio %6.2f  no target: %.*s\n",
                static_cast<int>(what.size()), what.data(), Seconds(*figure).c_str(),
                Seconds(*baseline).c_str(), *figure / *baseline, static_cast<int>(why.size()),
                why.data());
  }
  void Show(std::string_view what, const std::string& figure, const std::string& baseline,
            std::string_view why) {
    Show(what, times_.Time(figure), times_.Time(baseline), why);
  }

  // The program's exit code: 0 when every target was met.
  int ExitCode() const { return missed_ ? 1 : 0; }

 private:
  static std::string SpreadText(std::optional<Range> spread) {
    if (!spread) return "-";
    char text[48];
    std::snprintf(text, sizeof text, "%.2f-%.2f", spread->low, spread->high);
    return text;
  }

  static std::string Seconds(double seconds) {
    char text[32];
    if (seconds >= 1e-3)
      std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    else if (seconds >= 1e-6)
      std::snprintf(text, sizeof text, "%.3f us", seconds * 1e6);
    else
      std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
    return text;
  }

  const TimesReporter& times_;
  bool missed_ = false;
};

}  // namespace corvane
