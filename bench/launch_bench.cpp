// A launch request served within one tick. A DOS session of this process
// (the code corvane-dos runs) sets _WINEXEC and waits for _WINEXRT while
// corvane --batch runs; the program started is /bin/true, through
// [Programs]. The time from _WINEXEC set to _WINEXRT read is the wait for the
// next tick, at most the tick interval, plus the tick's work and the
// session's notice of the answer. The tick's work and the notice are
// measured on their own, with a tick delivered on request ({"type":"timer"}
// on corvane's input, which only adds to it); the baseline, side by side
// with it round after round, is a bare posix_spawn of /bin/true, waited
// for, and the ratio the median of the rounds' ratios. The baseline is a
// fair floor: posix_spawn also learns whether the exec failed, and WinExec
// waits for /bin/true's end as well (it ends within the start's check for
// statuses 126 and 127). The target: the tick's
// work and the notice take at most twice the baseline, so that a request
// takes at most the tick interval plus twice the baseline. Requests on the
// real timer of 100 ms (WXPriority 1), at random phases, are shown as well.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BuildProgram.h"
#include "Interleaved.h"
#include "RunningCorvane.h"
#include "Targets.h"
#include "TempRoot.h"
#include "TimesReporter.h"
#include "platform/machine/folder/DefaultMachine.h"
#include "platform/text/Profile.h"
#include "tool/DosSession.h"

extern char** environ;

namespace corvane {
namespace {

constexpr double kTickMs = 100;  // WXPriority 1
constexpr int kTickRounds = 300;
constexpr char kHostProgram[] = "/bin/true";
constexpr int kRequests = 40;
constexpr std::chrono::microseconds kLook{250};  // as DosSession looks

// The machine of the corvane on the real timer, and of the one whose ticks
// come on request.
std::filesystem::path& MachineFolderPath() {
  static std::filesystem::path folder;
  return folder;
}
std::filesystem::path& TickMachinePath() {
  static std::filesystem::path folder;
  return folder;
}
int& TickInput() {
  static int fd = -1;
  return fd;
}

double& SlowestRequestMs() {
  static double slowest = 0;
  return slowest;
}

// A bare posix_spawn of /bin/true, waited for.
bool SpawnTrue() {
  char* argv[] = {const_cast<char*>(kHostProgram), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, kHostProgram, nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid;
}

void BM_LaunchRequest_SetToAnswer(benchmark::State& state) {
  auto session = DosSession::Open(MachineFolderPath());
  if (!session) {
    state.SkipWithError(session.error().c_str());
    return;
  }
  LaunchRequest request;
  request.commandLine = "TRUEPROG";
  request.wait = std::chrono::seconds(5);
  std::mt19937 random(42);
  std::uniform_int_distribution<int> phase(0, static_cast<int>(kTickMs));
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(phase(random)));
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    auto answer = session.value().RequestLaunch(request);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (!answer || answer.value().outcome != LaunchAnswer::Outcome::Answered ||
        std::stoi(answer.value().value) < 32) {
      state.SkipWithError("the request was not answered with a start");
      break;
    }
    SlowestRequestMs() = std::max(SlowestRequestMs(), took.count());
    state.SetIterationTime(took.count() / 1000);
  }
  state.counters["slowest_ms"] = SlowestRequestMs();
}
BENCHMARK(BM_LaunchRequest_SetToAnswer)
    ->UseManualTime()
    ->Iterations(kRequests)
    ->Unit(benchmark::kMillisecond);

// _WINEXEC set, a tick asked for on corvane's input, _WINEXRT read; the
// answer of the request before is removed first, untimed.
std::optional<std::string> TickRequest(DosSession& session, double& seconds) {
  const std::string tick = "{\"type\":\"timer\",\"fields\":[\"exited\"]}\n";
  if (!session.Remove("_WINEXRT")) return "the last answer could not be removed";
  const auto start = std::chrono::steady_clock::now();
  if (!session.Set("_WINEXEC=TRUEPROG") || write(TickInput(), tick.data(), tick.size()) < 0)
    return "the request could not be made";
  const auto deadline = start + std::chrono::seconds(5);
  for (bool answered = false; !answered;) {
    if (std::chrono::steady_clock::now() > deadline) return "no answer came";
    auto strings = session.Environment();
    if (!strings) return strings.error();
    for (const std::string& text : strings.value()) answered |= text.rfind("_WINEXRT=", 0) == 0;
    // As a DOS session looks: lock, look, unlock, sleep.
    if (!answered) std::this_thread::sleep_for(kLook);
  }
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return std::nullopt;
}

// The two side by side, round after round: a busy machine disturbs both
// alike, and the median of the rounds' ratios keeps it out.
void BM_TickWorkAndSpawn(benchmark::State& state) {
  auto session = DosSession::Open(TickMachinePath());
  if (!session) {
    state.SkipWithError(session.error().c_str());
    return;
  }
  std::vector<double> ticks(kTickRounds), spawns(kTickRounds);
  for (auto _ : state) {
    for (int round = 0; round < kTickRounds; ++round) {
      const auto start = std::chrono::steady_clock::now();
      if (!SpawnTrue()) {
        state.SkipWithError("cannot start /bin/true");
        return;
      }
      spawns[round] =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (auto failed = TickRequest(session.value(), ticks[round])) {
        state.SkipWithError(failed->c_str());
        return;
      }
    }
  }
  const std::vector<double> ratios = RoundRatios(ticks, spawns);
  state.counters["spawn"] = Median(spawns);
  state.counters["tick"] = Median(spawns) * Median(ratios);
  state.counters["ratioLow"] = Quantile(ratios, 0.25);
  state.counters["ratioHigh"] = Quantile(ratios, 0.75);
}
BENCHMARK(BM_TickWorkAndSpawn)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Whether the run on a machine has switched it on: a session then gets the
// master block, with Windows' windir in it.
bool WaitForSwitch(const std::filesystem::path& machine) {
  auto session = DosSession::Open(machine);
  if (!session) return false;
  for (int i = 0; i < 1000; ++i) {
    auto strings = session.value().Environment();
    if (!strings) return false;
    for (const std::string& text : strings.value())
      if (text.rfind("windir=", 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  using namespace corvane;
  const std::filesystem::path root = MakeTempRoot("corvane-launch-bench");
  MachineFolderPath() = root / "machine";
  TickMachinePath() = root / "ticks";
  // WXPriority 1: a tick every 100 ms; 600: one a minute, out of the way.
  for (const auto& [folder, priority] :
       {std::pair{MachineFolderPath(), "1"}, std::pair{TickMachinePath(), "600"}}) {
    MachineResult<MachineFolder> made = CreateDefaultMachine(folder);
    if (!made) {
      std::fprintf(stderr, "cannot make the machine: %s\n", made.error().c_str());
      return 1;
    }
    const auto driveC = made.value().drives().at('C');
    std::ofstream(driveC / "WINDOWS" / "TRUEPROG.EXE") << "MZ";
    WritePrivateProfileString("Programs", "TRUEPROG.EXE", kHostProgram, made.value().machineIni());
    WritePrivateProfileString("Corvane", "WXPriority", priority, made.value().settingsFile());
  }
  const std::filesystem::path corvane = FindCorvane();
  std::optional<RunningCorvane> running, ticking;
  if (!corvane.empty()) {
    running = StartCorvane(corvane, MachineFolderPath(),
                           [] { return WaitForSwitch(MachineFolderPath()); });
    ticking =
        StartCorvane(corvane, TickMachinePath(), [] { return WaitForSwitch(TickMachinePath()); });
  }
  if (!running || !ticking) {
    std::fprintf(stderr,
                 "the corvane program is not built beside this benchmark, or it did not start\n");
    return 1;
  }
  TickInput() = ticking->input;

  TimesReporter reporter;
  const bool ran = RunBenchmarks(argc, argv, reporter);

  running->Quit();
  ticking->Quit();
  std::error_code error;
  std::filesystem::remove_all(root, error);

  if (!ran) return 1;

  // The tick's work and its notice at most twice a bare spawn: a request
  // then takes at most the tick plus that.
  Targets targets(reporter);
  const std::string name = "BM_TickWorkAndSpawn/iterations:1/real_time";
  std::optional<Targets::Range> spread;
  if (auto low = reporter.Counter(name, "ratioLow"), high = reporter.Counter(name, "ratioHigh");
      low && high)
    spread = Targets::Range{*low, *high};
  targets.Compare("launch request, tick's work and notice / bare spawn",
                  reporter.Counter(name, "tick"), reporter.Counter(name, "spawn"), 2.0, spread);
  if (SlowestRequestMs() > 0)
    targets.Show("slowest request on the real timer / the tick", SlowestRequestMs() / 1000,
                 kTickMs / 1000, "the wait for the next tick, at most the tick");
  return targets.ExitCode();
}
