// Start-up plus shut-down of the corvane program: `corvane --batch` on a
// machine made once in a temporary folder, running one command line and
// quitting at the end of its input, against the floor (floor/startup_floor:
// the exec of a program with a Qt Core application object, the journal's
// write with its fsyncs and rename, the store and the msync of the image),
// on the same machine. Both are started the same way (posix_spawn with the
// same pipes) and waited for, side by side (Interleaved.h); a busy machine
// disturbs every start, so the ratio is the median of each round's ratio. The target: at most 1.25
// times the floor.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "BuildProgram.h"
#include "Interleaved.h"
#include "Targets.h"
#include "TempRoot.h"
#include "TimesReporter.h"
#include "platform/machine/DefaultMachine.h"

extern char** environ;

namespace corvane {
namespace {

constexpr double kTargetRatio = 1.25;
constexpr int kRounds = 150;

std::filesystem::path& MachineFolderPath() {
  static std::filesystem::path folder;
  return folder;
}

std::filesystem::path& CorvanePath() {
  static std::filesystem::path path;
  return path;
}

std::filesystem::path& FloorPath() {
  static std::filesystem::path path;
  return path;
}

// Starts a program with input on its standard input and its output
// discarded; false unless it ran and ended with exit code 0.
bool RunProgram(const std::vector<std::string>& arguments, const std::string& input) {
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = arguments;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // A program that ends without reading (as /bin/true) makes this write
  // fail; its exit code is what counts.
  if (!input.empty()) {
    [[maybe_unused]] ssize_t written = write(in[1], input.data(), input.size());
  }
  close(in[1]);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_StartCommandQuit(benchmark::State& state) {
  if (CorvanePath().empty() || FloorPath().empty()) {
    state.SkipWithError("corvane or the floor is not built beside this benchmark");
    return;
  }
  const std::vector<std::string> corvane = {CorvanePath().string(), "--batch", "--machine",
                                            MachineFolderPath().string()};
  const std::vector<std::string> floor = {FloorPath().string(), MachineFolderPath().string()};
  bool ok = true;
  std::vector<std::vector<double>> times;
  for (auto _ : state) {
    times = RoundTimes(kRounds, {[&] { ok = RunProgram(floor, "") && ok; },
                                 [&] { ok = RunProgram(corvane, "+C:\\TEMP\n") && ok; }});
  }
  if (!ok) state.SkipWithError("a program failed");
  // The floor's median round, and corvane's as the median of its ratios to
  // the floor's round beside it.
  const double floorTime = Median(times[0]);
  state.counters["floor"] = floorTime;
  state.counters["corvane"] = floorTime * MedianRatio(times[1], times[0]);
  state.counters["floorFastest"] = *std::min_element(times[0].begin(), times[0].end());
  state.counters["corvaneFastest"] = *std::min_element(times[1].begin(), times[1].end());
}
BENCHMARK(BM_StartCommandQuit)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  using namespace corvane;
  const std::filesystem::path root = MakeTempRoot("corvane-startup-bench");
  MachineFolderPath() = root / "machine";
  {
    MachineResult<MachineFolder> made = CreateDefaultMachine(MachineFolderPath());
    if (!made) {
      std::fprintf(stderr, "cannot make the machine: %s\n", made.error().c_str());
      return 1;
    }
  }
  CorvanePath() = FindCorvane();
  FloorPath() = FindBuildProgram("floor/startup_floor");
  // A program that ends before it has read its input must not end this one.
  signal(SIGPIPE, SIG_IGN);

  TimesReporter reporter;
  if (!RunBenchmarks(argc, argv, reporter)) return 1;
  Targets targets(reporter);
  const std::string name = "BM_StartCommandQuit/iterations:1/real_time";
  targets.Compare("corvane --batch, one command, quit / the floor",
                  reporter.Counter(name, "corvane"), reporter.Counter(name, "floor"), kTargetRatio);
  targets.Show("the same, fastest rounds", reporter.Counter(name, "corvaneFastest"),
               reporter.Counter(name, "floorFastest"), "the least disturbed starts");

  std::error_code error;
  std::filesystem::remove_all(root, error);
  return targets.ExitCode();
}
