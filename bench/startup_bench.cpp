// Start-up plus shut-down of the corvane program: `corvane --batch` on a
// machine made once in a temporary folder, running one command line and
// quitting at the end of its input, against the floor (floor/startup_floor:
// the exec of a program with a Qt Core application object, the journal's
// write with its fsyncs and rename, the store into the image and its msync),
// on the same machine. The floor makes the same durable writes as the run:
// it stores into the very pages of the image that a run writes (found once,
// before the rounds, from the image during and after a run), since a run
// must switch the machine's environment and sync it back before its journal
// goes. Both are started the same way (posix_spawn with the same pipes) and
// waited for, side by side (Interleaved.h); a busy machine disturbs every
// start, so the ratio is the median of each round's ratio. The targets: wall
// time at most 1.30 times the floor's, and CPU time (the child's user and
// system time from wait4, summed over the rounds), which a busy machine
// hardly moves, at most 1.25 times the floor's. Shown beside them: the floor
// that stores into one page only.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "BuildProgram.h"
#include "Interleaved.h"
#include "Targets.h"
#include "TempRoot.h"
#include "TimesReporter.h"
#include "platform/machine/folder/DefaultMachine.h"
#include "platform/machine/folder/MachineFolder.h"

extern char** environ;

namespace corvane {
namespace {

constexpr double kWallTargetRatio = 1.30;
constexpr double kCpuTargetRatio = 1.25;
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

std::vector<std::string>& PageOffsets() {
  static std::vector<std::string> offsets;
  return offsets;
}

std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file offsets of the image's pages that a run writes: those that differ
// from the image before the run while it is switched (after its command's
// result) or once it has ended. Empty when the run could not be watched.
std::vector<std::string> PagesARunWrites(const std::filesystem::path& corvane,
                                         const std::filesystem::path& machine) {
  const std::filesystem::path imageFile = machine / kMachineImageName;
  const std::string before = ReadWhole(imageFile);
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return {};
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = corvane.string();
  std::string batch = "--batch";
  std::string option = "--machine";
  std::string folder = machine.string();
  char* argv[] = {program.data(), batch.data(), option.data(), folder.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  std::string during;
  if (spawned == 0) {
    const std::string command = "+C:\\TEMP\n";
    [[maybe_unused]] ssize_t written = write(in[1], command.data(), command.size());
    // The start-up result and the command's: the run is switched now.
    std::string results;
    char chunk[4096];
    while (std::count(results.begin(), results.end(), '\n') < 2) {
      const ssize_t got = read(out[0], chunk, sizeof chunk);
      if (got <= 0) break;
      results.append(chunk, static_cast<std::size_t>(got));
    }
    during = ReadWhole(imageFile);
  }
  close(in[1]);
  char chunk[4096];
  while (read(out[0], chunk, sizeof chunk) > 0) {
  }
  close(out[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return {};
  const std::string after = ReadWhole(imageFile);
  if (during.size() != before.size() || after.size() != before.size()) return {};
  std::vector<std::string> offsets;
  constexpr std::size_t kPage = 4096;
  for (std::size_t at = 0; at < before.size(); at += kPage) {
    const std::size_t length = std::min(kPage, before.size() - at);
    if (before.compare(at, length, during, at, length) != 0 ||
        before.compare(at, length, after, at, length) != 0)
      offsets.push_back(std::to_string(at));
  }
  return offsets;
}

// Starts a program with input on its standard input and its output
// discarded; false unless it ran and ended with exit code 0. Adds the
// program's user and system seconds to cpuSeconds.
bool RunProgram(const std::vector<std::string>& arguments, const std::string& input,
                double& cpuSeconds) {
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
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  cpuSeconds += seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_StartCommandQuit(benchmark::State& state) {
  if (CorvanePath().empty() || FloorPath().empty()) {
    state.SkipWithError("corvane or the floor is not built beside this benchmark");
    return;
  }
  const std::vector<std::string> corvane = {CorvanePath().string(), "--batch", "--machine",
                                            MachineFolderPath().string()};
  std::vector<std::string> floor = {FloorPath().string(), MachineFolderPath().string()};
  const std::vector<std::string> onePageFloor = floor;
  floor.insert(floor.end(), PageOffsets().begin(), PageOffsets().end());
  bool ok = true;
  std::vector<std::vector<double>> times;
  double floorCpu = 0, corvaneCpu = 0, onePageCpu = 0;
  for (auto _ : state) {
    times = RoundTimes(kRounds, {[&] { ok = RunProgram(floor, "", floorCpu) && ok; },
                                 [&] { ok = RunProgram(corvane, "+C:\\TEMP\n", corvaneCpu) && ok; },
                                 [&] { ok = RunProgram(onePageFloor, "", onePageCpu) && ok; }});
  }
  if (!ok) state.SkipWithError("a program failed");
  // Each floor's median round, and corvane's as the median of its ratios to
  // the floor's round beside it.
  const double floorTime = Median(times[0]);
  const double onePageTime = Median(times[2]);
  state.counters["floor"] = floorTime;
  state.counters["corvane"] = floorTime * MedianRatio(times[1], times[0]);
  state.counters["onePageFloor"] = onePageTime;
  state.counters["corvaneToOnePage"] = onePageTime * MedianRatio(times[1], times[2]);
  const std::vector<double> ratios = RoundRatios(times[1], times[0]);
  state.counters["ratioLow"] = Quantile(ratios, 0.25);
  state.counters["ratioHigh"] = Quantile(ratios, 0.75);
  state.counters["floorCpu"] = floorCpu / kRounds;
  state.counters["corvaneCpu"] = corvaneCpu / kRounds;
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
  if (!CorvanePath().empty()) {
    PageOffsets() = PagesARunWrites(CorvanePath(), MachineFolderPath());
    if (PageOffsets().empty()) {
      std::fprintf(stderr, "cannot tell which pages of the image a run writes\n");
      return 1;
    }
    std::printf("A run writes %zu pages of the image; the floor stores into the same ones.\n",
                PageOffsets().size());
  }
  // A program that ends before it has read its input must not end this one.
  signal(SIGPIPE, SIG_IGN);

  TimesReporter reporter;
  if (!RunBenchmarks(argc, argv, reporter)) return 1;
  Targets targets(reporter);
  const std::string name = "BM_StartCommandQuit/iterations:1/real_time";
  std::optional<Targets::Range> spread;
  if (auto low = reporter.Counter(name, "ratioLow"), high = reporter.Counter(name, "ratioHigh");
      low && high)
    spread = Targets::Range{*low, *high};
  targets.Compare("corvane --batch, one command, quit / the floor",
                  reporter.Counter(name, "corvane"), reporter.Counter(name, "floor"),
                  kWallTargetRatio, spread);
  targets.Compare("the same, CPU time (user + system) / the floor's",
                  reporter.Counter(name, "corvaneCpu"), reporter.Counter(name, "floorCpu"),
                  kCpuTargetRatio);
  targets.Show("the same, fastest rounds", reporter.Counter(name, "corvaneFastest"),
               reporter.Counter(name, "floorFastest"), "the least disturbed starts");
  targets.Show("the same / a floor storing into one page",
               reporter.Counter(name, "corvaneToOnePage"), reporter.Counter(name, "onePageFloor"),
               "fewer durable writes than a run's");

  std::error_code error;
  std::filesystem::remove_all(root, error);
  return targets.ExitCode();
}
