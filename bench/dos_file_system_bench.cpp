// The attribute query that verifies directories, against plain stat calls on
// the same host folders (the baselines), all measured in the same run.
//
// Each comparison runs its sides one right after the other in every round,
// each side's fastest round counting (Interleaved.h).
//
// A PATH of 500 directories three levels deep, upper-case (as a machine's
// drives hold them) and mixed-case: where the host notices changes of
// folders, the lookup keeps the folders' listings and a resolved path while
// no notice came, so from the second command line on a path costs one check
// for notices and one lstat of its host path, whatever its case (at most 2x
// one stat of the same host path, both cases).
//
// A missing directory whose folder (upper-case, as on a machine's drives)
// holds E = 10 .. 4000 entries of mixed case, checked again as on every
// command line: from the second check on, the kept listing answers and one
// lstat of the missing path checks the way to it, so the cost does not grow
// with E (at most 2x a failed stat of the same host path, whatever E).
//
// The folders are made first and left to settle before anything is measured:
// a listing read in the clock window of a folder's last change is never kept.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Interleaved.h"
#include "Targets.h"
#include "TempRoot.h"
#include "TimesReporter.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/dos/HostStamp.h"

namespace corvane {
namespace {

constexpr int kDirectories = 500;
const std::vector<int> kFolderSizes = {10, 100, 1000, 4000};

struct Drive {
  Drive() : root(MakeTempRoot("corvane-bench")) {
    std::filesystem::create_directories(root / "drive_c");
    for (bool mixedCase : {false, true}) {
      std::string apps = mixedCase ? "Apps" : "APPS";
      for (int i = 0; i < kDirectories; ++i) {
        std::string number = std::to_string(1000 + i).substr(1);
        std::string app = (mixedCase ? "App" : "APP") + number;
        std::string bin = mixedCase ? "Bin" : "BIN";
        std::filesystem::create_directories(root / "drive_c" / apps / app / bin);
        hostPaths[mixedCase].push_back(
            (root / "drive_c" / (mixedCase ? "Mixed" : "APPS") / app / bin).string());
        dosPaths[mixedCase].push_back("C:\\" + std::string(mixedCase ? "MIXED" : "APPS") + "\\APP" +
                                      number + "\\BIN");
      }
    }
    // DOS sees the mixed-case tree under its own name.
    std::filesystem::rename(root / "drive_c" / "Apps", root / "drive_c" / "Mixed");
    for (int entries : kFolderSizes) {
      const std::string folder = "BIG" + std::to_string(entries);
      for (int i = 0; i < entries; ++i)
        std::filesystem::create_directories(root / "drive_c" / folder /
                                            ("Entry" + std::to_string(i)));
      missingHost[entries] = (root / "drive_c" / folder / "MISSING").string();
      missingDos[entries] = "C:\\BIG" + std::to_string(entries) + "\\MISSING";
    }
  }
  ~Drive() {
    std::error_code error;
    std::filesystem::remove_all(root, error);
  }
  DosFileSystem MakeDos() const { return DosFileSystem(DriveMap{{'C', root / "drive_c"}}); }

  std::filesystem::path root;
  // By mixed case.
  std::map<bool, std::vector<std::string>> hostPaths;
  std::map<bool, std::vector<std::string>> dosPaths;
  std::map<int, std::string> missingHost;
  std::map<int, std::string> missingDos;
};

Drive& TheDrive() {
  static Drive drive;
  return drive;
}

constexpr int kPathRounds = 40;
constexpr int kMissingRounds = 400;
constexpr int kChecksPerRound = 50;

void BM_VerifyPath(benchmark::State& state) {
  Drive& drive = TheDrive();
  DosFileSystem exact = drive.MakeDos();
  DosFileSystem mixed = drive.MakeDos();
  bool resolved = true;
  auto verify = [&](DosFileSystem& dos, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) resolved = dos.GetFileAttributes(path) && resolved;
  };
  // The first command line reads what the later ones reuse.
  verify(exact, drive.dosPaths[false]);
  verify(mixed, drive.dosPaths[true]);
  auto stat = [&](const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      struct ::stat info {};
      benchmark::DoNotOptimize(::stat(path.c_str(), &info));
    }
  };
  std::vector<double> fastest;
  for (auto _ : state) {
    fastest = FastestRounds(
        kPathRounds,
        {[&] { stat(drive.hostPaths[false]); }, [&] { verify(exact, drive.dosPaths[false]); },
         [&] { stat(drive.hostPaths[true]); }, [&] { verify(mixed, drive.dosPaths[true]); }});
  }
  if (!resolved) state.SkipWithError("a directory did not resolve");
  state.counters["stat"] = fastest[0];
  state.counters["exact"] = fastest[1];
  state.counters["mixedStat"] = fastest[2];
  state.counters["mixed"] = fastest[3];
}
BENCHMARK(BM_VerifyPath)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MissingDirectory(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const std::string& host = TheDrive().missingHost[entries];
  const std::string& path = TheDrive().missingDos[entries];
  DosFileSystem dos = TheDrive().MakeDos();
  bool missing = !dos.GetFileAttributes(path);  // the first command line
  std::vector<double> fastest;
  for (auto _ : state) {
    fastest = FastestRounds(kMissingRounds, {[&] {
                                               for (int i = 0; i < kChecksPerRound; ++i) {
                                                 struct ::stat info {};
                                                 missing =
                                                     ::stat(host.c_str(), &info) != 0 && missing;
                                               }
                                             },
                                             [&] {
                                               for (int i = 0; i < kChecksPerRound; ++i)
                                                 missing = !dos.GetFileAttributes(path) && missing;
                                             }});
  }
  if (!missing) state.SkipWithError("the directory is there");
  state.counters["stat"] = fastest[0] / kChecksPerRound;
  state.counters["lookup"] = fastest[1] / kChecksPerRound;
}
BENCHMARK(BM_MissingDirectory)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  using namespace corvane;
  TheDrive();
  std::this_thread::sleep_for(std::chrono::nanoseconds(kSettleNanoseconds) +
                              std::chrono::milliseconds(100));
  TimesReporter reporter;
  if (!RunBenchmarks(argc, argv, reporter)) return 1;
  Targets targets(reporter);
  const std::string path = "BM_VerifyPath/iterations:1";
  targets.Compare("exact-case PATH of 500 / 500 stat calls", reporter.Counter(path, "exact"),
                  reporter.Counter(path, "stat"), 2.0);
  targets.Compare("mixed-case PATH of 500 / 500 stat calls", reporter.Counter(path, "mixed"),
                  reporter.Counter(path, "mixedStat"), 2.0);
  for (int entries : kFolderSizes) {
    const std::string name = "BM_MissingDirectory/" + std::to_string(entries) + "/iterations:1";
    targets.Compare("missing directory, folder of " + std::to_string(entries) + " / failed stat",
                    reporter.Counter(name, "lookup"), reporter.Counter(name, "stat"), 2.0);
  }
  return targets.ExitCode();
}
