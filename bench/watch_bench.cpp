// Following the environment, against the baselines measured in the same run.
//
// Notice latency: a change a DOS session of this process makes (the code
// corvane-dos set runs) while corvane --batch runs on the real launch timer
// of 100 ms (WXPriority 1), from the set to the advise at a client of
// CorvaneWatch, at random phases of the timer. Target: the slowest notice
// within 1.5 ticks (a tick, plus the tick's work and the advise).
//
// The check for outside changes: what the run does at every tick, input and
// DDE transaction (the change counter read, the block compared with its
// copy) on an unchanged block of 32752 bytes, against one memcmp of the
// block (at most 1.5x).
//
// Shadows: on a machine made with an environment of 32752 bytes, a PATH of
// 500 directories holding 20,000 programs (each name in two directories),
// the whole shadows report against one listing of each directory with the
// same DOS file system (at most 1.5x).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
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
#include "env/EnvChanges.h"
#include "path/Shadows.h"
#include "platform/dde/Ddeml.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/dos/ProgramSearch.h"
#include "platform/machine/folder/DefaultMachine.h"
#include "platform/text/Profile.h"
#include "tool/DosSession.h"

extern char** environ;

namespace corvane {
namespace {

constexpr double kTickMs = 100;  // WXPriority 1
constexpr int kNotices = 30;
constexpr int kDirectories = 500;
constexpr int kFilesPerDirectory = 40;
constexpr int kShadowRounds = 15;
constexpr int kCheckRounds = 200;
constexpr int kChecksPerRound = 100;
constexpr std::uint16_t kEnvSize = 32752;

struct Setup {
  std::filesystem::path root;
  std::filesystem::path watched;  // the machine corvane runs on
  std::filesystem::path shadows;  // the machine of 500 directories
  std::string path;               // their PATH
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

double& SlowestNoticeMs() {
  static double slowest = 0;
  return slowest;
}

void BM_NoticeLatency(benchmark::State& state) {
  auto session = DosSession::Open(TheSetup().watched);
  if (!session) {
    state.SkipWithError(session.error().c_str());
    return;
  }
  std::string last;
  Ddeml ddeml(TheSetup().watched, nullptr);
  std::uint32_t instance = 0;
  ddeml.DdeInitialize(
      instance,
      [&](unsigned type, unsigned, HCONV, HSZ, HSZ, HDDEDATA data, std::uintptr_t, std::uintptr_t) {
        if (type == XTYP_ADVDATA) last = ddeml.DataBytes(data);
        return HDDEDATA{DDE_FACK};
      },
      APPCMD_CLIENTONLY, 0);
  HSZ service = ddeml.DdeCreateStringHandle(instance, "CorvaneWatch", 0);
  HSZ topic = ddeml.DdeCreateStringHandle(instance, "SET", 0);
  HSZ item = ddeml.DdeCreateStringHandle(instance, "WATCHED", 0);
  HCONV conversation = ddeml.DdeConnect(instance, service, topic, nullptr);
  if (!conversation || !ddeml.DdeClientTransaction(std::span<const std::uint8_t>(), conversation,
                                                   item, CF_TEXT, XTYP_ADVSTART, 3000, nullptr)) {
    state.SkipWithError("no link with CorvaneWatch");
    return;
  }
  std::mt19937 random(42);
  std::uniform_int_distribution<int> phase(0, static_cast<int>(kTickMs));
  int value = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(phase(random)));
    state.ResumeTiming();
    const std::string text = "WATCHED=" + std::to_string(++value);
    const auto start = std::chrono::steady_clock::now();
    if (!session.value().Set(text)) {
      state.SkipWithError("the set failed");
      return;
    }
    while (last.substr(0, last.find('\0')) != text) {
      if (ddeml.DeliverAdvise(conversation, 5000) != Ddeml::AdviseDelivery::Delivered) {
        state.SkipWithError("no notice came");
        return;
      }
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    SlowestNoticeMs() = std::max(SlowestNoticeMs(), took.count());
    state.SetIterationTime(took.count() / 1000);
  }
  state.counters["slowest_ms"] = SlowestNoticeMs();
}
BENCHMARK(BM_NoticeLatency)->UseManualTime()->Iterations(kNotices)->Unit(benchmark::kMillisecond);

void BM_OutsideChangeCheck(benchmark::State& state) {
  std::vector<std::uint8_t> block(kEnvSize, 0);
  std::string strings = "COMSPEC=C:\\DOS\\COMMAND.COM";
  std::memcpy(block.data(), strings.data(), strings.size());
  std::vector<std::uint8_t> copy = block;
  EnvWatch watch;
  std::uint32_t counter = 7;  // as the header holds it
  watch.Reset(block, counter);
  bool same = true;
  std::vector<double> fastest;
  for (auto _ : state) {
    fastest = FastestRounds(
        kCheckRounds, {[&] {
                         for (int i = 0; i < kChecksPerRound; ++i) {
                           benchmark::DoNotOptimize(block.data());
                           same = std::memcmp(block.data(), copy.data(), block.size()) == 0 && same;
                         }
                       },
                       [&] {
                         for (int i = 0; i < kChecksPerRound; ++i) {
                           benchmark::DoNotOptimize(block.data());
                           bool moved = false;
                           same = watch.Look(block, counter, moved).empty() && !moved && same;
                         }
                       }});
  }
  if (!same) state.SkipWithError("the block changed");
  state.counters["memcmp"] = fastest[0] / kChecksPerRound;
  state.counters["check"] = fastest[1] / kChecksPerRound;
}
BENCHMARK(BM_OutsideChangeCheck)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Shadows(benchmark::State& state) {
  auto machine = MachineFolder::Open(TheSetup().shadows);
  if (!machine) {
    state.SkipWithError(machine.error().c_str());
    return;
  }
  DosFileSystem dos(machine.value().drives());
  const std::vector<std::string> directories = PathDirectories(TheSetup().path);
  std::size_t listed = 0;
  auto listEach = [&] {
    listed = 0;
    for (const std::string& directory : directories) {
      FindState find;
      FindEntry entry;
      for (bool more = dos.FindFirst(directory + "\\*.*", 0, find, entry); more;
           more = dos.FindNext(find, entry))
        ++listed;
    }
  };
  std::size_t shadowed = 0;
  auto shadows = [&] { shadowed = FindShadows(dos, TheSetup().path).programs.size(); };
  // The first look reads what the later ones keep, on both sides.
  listEach();
  shadows();
  std::vector<double> fastest;
  for (auto _ : state) fastest = FastestRounds(kShadowRounds, {listEach, shadows});
  if (listed != static_cast<std::size_t>(kDirectories * kFilesPerDirectory) ||
      shadowed != static_cast<std::size_t>(kDirectories * kFilesPerDirectory / 2))
    state.SkipWithError("the directories are not as made");
  state.counters["listing"] = fastest[0];
  state.counters["shadows"] = fastest[1];
}
BENCHMARK(BM_Shadows)->Unit(benchmark::kMillisecond)->Iterations(1);

// Whether the copy's watch service answers, looked for a few seconds.
bool WatchServiceAnswers(const std::filesystem::path& machine) {
  for (int i = 0; i < 500; ++i) {
    Ddeml ddeml(machine, nullptr);
    std::uint32_t instance = 0;
    ddeml.InitializeClient(instance);
    HSZ service = ddeml.DdeCreateStringHandle(instance, "CorvaneWatch", 0);
    HSZ topic = ddeml.DdeCreateStringHandle(instance, "SET", 0);
    if (HCONV conversation = ddeml.DdeConnect(instance, service, topic, nullptr)) {
      ddeml.DdeDisconnect(conversation);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool MakeShadowsMachine(Setup& setup) {
  DefaultMachineOptions options;
  options.shellEnvironmentSize = kEnvSize;
  MachineResult<MachineFolder> made = CreateDefaultMachine(setup.shadows, options);
  if (!made) return false;
  const std::filesystem::path driveC = made.value().drives().at('C');
  for (int d = 0; d < kDirectories; ++d) {
    const std::string name = "D" + std::to_string(1000 + d).substr(1);
    std::filesystem::create_directories(driveC / "P" / name);
    setup.path += (d ? ";C:\\P\\" : "C:\\P\\") + name;
    // Each program name in this directory and the next (or the one before).
    for (int f = 0; f < kFilesPerDirectory; ++f) {
      const int program = (d / 2) * kFilesPerDirectory + f;
      std::ofstream(driveC / "P" / name /
                    ("P" + std::to_string(100000 + program).substr(1) + (d % 2 ? ".EXE" : ".COM")))
          << "";
    }
  }
  return true;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  using namespace corvane;
  Setup& setup = TheSetup();
  setup.root = MakeTempRoot("corvane-watch-bench");
  setup.watched = setup.root / "watched";
  setup.shadows = setup.root / "shadows";
  MachineResult<MachineFolder> watched = CreateDefaultMachine(setup.watched);
  if (!watched || !MakeShadowsMachine(setup)) {
    std::fprintf(stderr, "cannot make the machines\n");
    return 1;
  }
  WritePrivateProfileString("Corvane", "WXPriority", "1", watched.value().settingsFile());
  const std::filesystem::path corvane = FindCorvane();
  std::optional<RunningCorvane> running;
  if (!corvane.empty())
    running =
        StartCorvane(corvane, setup.watched, [&] { return WatchServiceAnswers(setup.watched); });
  if (!running) {
    std::fprintf(stderr,
                 "the corvane program is not built beside this benchmark, or it did not start\n");
    return 1;
  }

  TimesReporter reporter;
  const bool ran = RunBenchmarks(argc, argv, reporter);
  running->Quit();
  std::error_code error;
  std::filesystem::remove_all(setup.root, error);
  if (!ran) return 1;

  Targets targets(reporter);
  targets.Compare("slowest notice on the real timer / the tick", SlowestNoticeMs() / 1000,
                  kTickMs / 1000, 1.5);
  const std::string check = "BM_OutsideChangeCheck/iterations:1";
  targets.Compare("check for outside changes / one memcmp of 32752 bytes",
                  reporter.Counter(check, "check"), reporter.Counter(check, "memcmp"), 1.5);
  const std::string shadows = "BM_Shadows/iterations:1";
  targets.Compare("shadows of 500 dirs, 20000 files / one listing of each",
                  reporter.Counter(shadows, "shadows"), reporter.Counter(shadows, "listing"), 1.5);
  return targets.ExitCode();
}
