// Start-up plus shut-down of the corvane program: `corvane --batch` on a
// machine made once in a temporary folder, running one command line and
// quitting at the end of its input, against starting /bin/true, a program
// that does nothing, in the same run. Both are started the same way
// (posix_spawn with the same pipes) and waited for. The target: corvane
// stays under 10 times the cost of /bin/true; the ratio is printed at the end.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "TimesReporter.h"
#include "platform/machine/DefaultMachine.h"

extern char** environ;

namespace corvane {
namespace {

constexpr double kTargetRatio = 10.0;
constexpr char kBaselineName[] = "BM_Baseline_StartTrue";
constexpr char kCorvaneName[] = "BM_CorvaneBatch_StartCommandQuit";

std::filesystem::path& MachineFolderPath() {
  static std::filesystem::path folder;
  return folder;
}

std::filesystem::path& CorvanePath() {
  static std::filesystem::path path;
  return path;
}

// The corvane program beside this benchmark's build folder.
std::filesystem::path FindCorvane() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  for (const char* relative : {"../apps/corvane", "apps/corvane"}) {
    std::filesystem::path candidate = self.parent_path() / relative;
    if (std::filesystem::exists(candidate, error)) return std::filesystem::canonical(candidate);
  }
  return {};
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

void BM_Baseline_StartTrue(benchmark::State& state) {
  for (auto _ : state) {
    if (!RunProgram({"/bin/true"}, "+C:\\TEMP\n")) {
      state.SkipWithError("/bin/true failed");
      break;
    }
  }
}
BENCHMARK(BM_Baseline_StartTrue)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CorvaneBatch_StartCommandQuit(benchmark::State& state) {
  if (CorvanePath().empty()) {
    state.SkipWithError("the corvane program is not built beside this benchmark");
    return;
  }
  std::vector<std::string> arguments = {CorvanePath().string(), "--batch", "--machine",
                                        MachineFolderPath().string()};
  for (auto _ : state) {
    if (!RunProgram(arguments, "+C:\\TEMP\n")) {
      state.SkipWithError("corvane failed");
      break;
    }
  }
}
BENCHMARK(BM_CorvaneBatch_StartCommandQuit)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  using namespace corvane;
  std::random_device random;
  std::filesystem::path root =
      std::filesystem::temp_directory_path() /
      ("corvane-startup-bench-" + std::to_string(getpid()) + "-" + std::to_string(random()));
  MachineFolderPath() = root / "machine";
  {
    MachineResult<MachineFolder> made = CreateDefaultMachine(MachineFolderPath());
    if (!made) {
      std::fprintf(stderr, "cannot make the machine: %s\n", made.error().c_str());
      return 1;
    }
  }
  CorvanePath() = FindCorvane();
  // /bin/true ends without reading its input.
  signal(SIGPIPE, SIG_IGN);

  benchmark::Initialize(&argc, argv);
  TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto baseline = reporter.Time(kBaselineName);
  const auto corvane = reporter.Time(kCorvaneName);
  if (baseline && corvane && *baseline > 0) {
    const double ratio = *corvane / *baseline;
    std::printf(
        "\nStart-up plus shut-down of corvane --batch: %.2f times starting /bin/true "
        "(target: below %.0f) -- %s\n",
        ratio, kTargetRatio, ratio < kTargetRatio ? "met" : "NOT MET");
  }

  std::error_code error;
  std::filesystem::remove_all(root, error);
  return 0;
}
