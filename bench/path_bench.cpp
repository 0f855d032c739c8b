// Loading, verifying and storing a PATH of 500 existing directories on drive
// C (LoadList + StoreList), against a baseline of one host stat() for each of
// the same folders. The engine's part is one attribute query per directory
// plus the list, the redundancy marks, the store and the listing; it should
// cost no more than twice the baseline. The ratio is printed at the end.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "NullFrontend.h"
#include "TimesReporter.h"
#include "env/EnvContext.h"
#include "env/EnvironmentBlock.h"
#include "path/PathEngine.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/ports/Frontend.h"
#include "settings/SettingsStore.h"

namespace corvane {
namespace {

constexpr int kDirectories = 500;
constexpr std::size_t kCapacity = 8192;  // PATH=C:\D000;...;C:\D499 takes 4004

std::string DirectoryName(int i) {
  char name[8];
  std::snprintf(name, sizeof name, "D%03d", i);
  return name;
}

// Drive C with D000 to D499 and a master block holding their PATH.
struct Machine {
  Machine()
      : root(MakeRoot()),
        bytes(kCapacity, 0),
        block(bytes, settings),
        dos(DriveMap{{'C', root}}),
        env{block, settings, frontend, dos},
        engine(env) {
    std::string path = "PATH=";
    for (int i = 0; i < kDirectories; ++i) {
      const std::string name = DirectoryName(i);
      std::filesystem::create_directory(root / name);
      hostPaths.push_back((root / name).string());
      path += (i ? ";C:\\" : "C:\\") + name;
    }
    value = path.substr(5);
    if (block.SetVariable(path) != ENV_DONE) std::abort();
  }
  ~Machine() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  static std::filesystem::path MakeRoot() {
    std::random_device random;
    std::ostringstream name;
    name << "corvane-path-bench-" << std::hex << random() << random();
    std::filesystem::path folder = std::filesystem::temp_directory_path() / name.str();
    std::filesystem::create_directories(folder);
    return folder;
  }

  std::filesystem::path root;
  std::vector<std::string> hostPaths;
  std::string value;
  SettingsStore settings;
  std::vector<uint8_t> bytes;
  EnvironmentBlock block;
  NullFrontend frontend;
  DosFileSystem dos;
  EnvContext env;
  PathEngine engine;
};

Machine& TheMachine() {
  static Machine machine;
  return machine;
}

void BM_Baseline_Stat500(benchmark::State& state) {
  Machine& machine = TheMachine();
  struct ::stat info {};
  for (auto _ : state) {
    for (const std::string& path : machine.hostPaths) {
      if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        state.SkipWithError("a folder is missing");
      benchmark::DoNotOptimize(info);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDirectories);
}
BENCHMARK(BM_Baseline_Stat500);

void BM_LoadVerifyStore500(benchmark::State& state) {
  Machine& machine = TheMachine();
  PathEngine& engine = machine.engine;
  engine.state.checkInvalid = 1;
  engine.state.checkRedundant = 1;
  for (auto _ : state) {
    engine.state.targetName = "PATH";
    if (LoadList(engine) != 0 || CountNodes(engine) != kDirectories)
      state.SkipWithError("the path did not load");
    StoreList(engine);
  }
  std::string name = "PATH";
  auto value = machine.block.ValueOf(name);
  if (!value || *value != machine.value) state.SkipWithError("the path did not store back");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDirectories);
}
BENCHMARK(BM_LoadVerifyStore500);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  corvane::TimesReporter reporter(::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                          : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto baseline = reporter.Time("BM_Baseline_Stat500");
  const auto engine = reporter.Time("BM_LoadVerifyStore500");
  if (baseline && engine) {
    const double ratio = *engine / *baseline;
    std::printf("LoadList + StoreList of 500 directories / 500 stat calls: %.2fx (target <= 2x)\n",
                ratio);
  }
  return 0;
}
