// The attribute query that verifies every directory of a long PATH, against
// plain stat calls on the same host folders (the baseline). Drive folders
// hold upper-case names, as a machine's drives do, so a DOS path resolves
// with its exact spelling; the mixed-case case shows the cost of the
// case-insensitive fallback.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/DosFileSystem.h"

namespace {

constexpr int kDirectories = 500;

struct PathMachine {
  explicit PathMachine(bool mixedCase) {
    std::random_device random;
    root = std::filesystem::temp_directory_path() /
           ("corvane-bench-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    std::string apps = mixedCase ? "Apps" : "APPS";
    for (int i = 0; i < kDirectories; ++i) {
      std::string number = std::to_string(1000 + i).substr(1);
      std::string app = (mixedCase ? "App" : "APP") + number;
      std::string bin = mixedCase ? "Bin" : "BIN";
      std::filesystem::create_directories(root / "drive_c" / apps / app / bin);
      hostPaths.push_back((root / "drive_c" / apps / app / bin).string());
      dosPaths.push_back("C:\\APPS\\APP" + number + "\\BIN");
    }
  }
  ~PathMachine() {
    std::error_code error;
    std::filesystem::remove_all(root, error);
  }
  std::filesystem::path root;
  std::vector<std::string> hostPaths;
  std::vector<std::string> dosPaths;
};

void StatBaseline(benchmark::State& state) {
  PathMachine machine(false);
  for (auto _ : state) {
    for (const std::string& path : machine.hostPaths) {
      struct ::stat info {};
      benchmark::DoNotOptimize(::stat(path.c_str(), &info));
    }
  }
  state.SetItemsProcessed(state.iterations() * kDirectories);
}

void VerifyPath(benchmark::State& state, bool mixedCase) {
  PathMachine machine(mixedCase);
  corvane::DosFileSystem dos(corvane::DriveMap{{'C', machine.root / "drive_c"}});
  for (auto _ : state) {
    for (const std::string& path : machine.dosPaths) {
      auto attributes = dos.GetFileAttributes(path);
      if (!attributes) state.SkipWithError("a directory did not resolve");
      benchmark::DoNotOptimize(attributes);
    }
  }
  state.SetItemsProcessed(state.iterations() * kDirectories);
}

void GetFileAttributesExactCase(benchmark::State& state) {
  VerifyPath(state, false);
}
void GetFileAttributesMixedCase(benchmark::State& state) {
  VerifyPath(state, true);
}

}  // namespace

BENCHMARK(StatBaseline);
BENCHMARK(GetFileAttributesExactCase);
BENCHMARK(GetFileAttributesMixedCase);

BENCHMARK_MAIN();
