// Loading, verifying and storing a PATH of 500 existing directories on drive
// C (LoadList + StoreList), against a baseline of one host stat() for each of
// the same folders. The engine's part is one attribute query per directory
// plus the list, the redundancy marks, the store and the listing; it should
// cost no more than twice the baseline.
//
// Path list files of N = 10 .. 4000 directories, so that growth shows:
// +@FILE (ReadPathFile adding) against a plain load of the same N from the
// variable (at most 1.5x from N = 100 on; below, the file's own open and read
// outweigh the directories), and -@FILE of all N after the load against the
// load plus a hashed removal of the file's texts (at most 2x).

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "NullFrontend.h"
#include "Targets.h"
#include "TimesReporter.h"
#include "command/PathListFile.h"
#include "env/EnvContext.h"
#include "env/EnvironmentBlock.h"
#include "path/PathEngine.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/dos/TextFile.h"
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

constexpr std::size_t kLargestCapacity = 65535;  // PATH of 4000 "C:\Dnnnn" takes 36 004
constexpr char kListFile[] = "C:\\LIST.PTH";
const std::vector<int> kListSizes = {10, 100, 1000, 4000};

// Drive C with N directories, a PATH of them all in the master block and a
// path list file naming them all.
struct ListMachine {
  explicit ListMachine(int n)
      : root(Machine::MakeRoot()),
        bytes(kLargestCapacity, 0),
        block(bytes, settings),
        dos(DriveMap{{'C', root}}),
        env{block, settings, frontend, dos},
        engine(env) {
    std::string path = "PATH=";
    std::ofstream list(root / "LIST.PTH", std::ios::binary);
    for (int i = 0; i < n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "D%04d", i);
      std::filesystem::create_directory(root / name);
      path += (i ? ";C:\\" : "C:\\") + std::string(name);
      list << "C:\\" << name << "\r\n";
      texts.insert(std::string("C:\\") + name);
    }
    if (block.SetVariable(path) != ENV_DONE) std::abort();
    engine.state.checkInvalid = 1;
    engine.state.targetName = "PATH";
  }
  ~ListMachine() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  std::filesystem::path root;
  std::unordered_set<std::string> texts;
  SettingsStore settings;
  std::vector<uint8_t> bytes;
  EnvironmentBlock block;
  NullFrontend frontend;
  DosFileSystem dos;
  EnvContext env;
  PathEngine engine;
};

ListMachine& ListMachineOf(int n) {
  static std::map<int, std::unique_ptr<ListMachine>> machines;
  std::unique_ptr<ListMachine>& machine = machines[n];
  if (!machine) machine = std::make_unique<ListMachine>(n);
  return *machine;
}

void ListSizes(benchmark::internal::Benchmark* bench) {
  for (int n : kListSizes) bench->Arg(n);
}

void BM_Baseline_PlainLoad(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ListMachine& machine = ListMachineOf(n);
  for (auto _ : state) {
    ClearList(machine.engine);
    LoadList(machine.engine);
  }
  if (CountNodes(machine.engine) != static_cast<std::size_t>(n))
    state.SkipWithError("the path did not load");
}
BENCHMARK(BM_Baseline_PlainLoad)->Apply(ListSizes)->Unit(benchmark::kMicrosecond);

void BM_AddFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ListMachine& machine = ListMachineOf(n);
  for (auto _ : state) {
    ClearList(machine.engine);
    ReadPathFile(machine.engine, kListFile, DirectoryOperation::Add);
  }
  if (CountNodes(machine.engine) != static_cast<std::size_t>(n))
    state.SkipWithError("the file did not add its directories");
}
BENCHMARK(BM_AddFile)->Apply(ListSizes)->Unit(benchmark::kMicrosecond);

// The load, then every text of the file read and taken out of the list
// through a hash set in one walk.
void BM_Baseline_LoadAndHashedRemoval(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ListMachine& machine = ListMachineOf(n);
  for (auto _ : state) {
    ClearList(machine.engine);
    LoadList(machine.engine);
    std::unordered_set<std::string> gone;
    std::optional<DosTextReader> reader = DosTextReader::Open(machine.dos, kListFile);
    std::string line;
    while (reader && reader->ReadLine(line, 255)) {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      gone.insert(line);
    }
    std::unique_ptr<DirNode>* link = &machine.engine.state.dirList;
    while (*link) {
      if (gone.count((*link)->text)) {
        std::unique_ptr<DirNode> node = std::move(*link);
        *link = std::move(node->next);
      } else {
        link = &(*link)->next;
      }
    }
  }
  if (CountNodes(machine.engine) != 0) state.SkipWithError("the texts did not go");
}
BENCHMARK(BM_Baseline_LoadAndHashedRemoval)->Apply(ListSizes)->Unit(benchmark::kMicrosecond);

void BM_LoadAndRemoveFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ListMachine& machine = ListMachineOf(n);
  for (auto _ : state) {
    ClearList(machine.engine);
    LoadList(machine.engine);
    ReadPathFile(machine.engine, kListFile, DirectoryOperation::Remove);
  }
  if (CountNodes(machine.engine) != 0) state.SkipWithError("the file did not remove its texts");
}
BENCHMARK(BM_LoadAndRemoveFile)->Apply(ListSizes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  using namespace corvane;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TimesReporter reporter(::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  Targets targets(reporter);
  targets.AtMost("LoadList+StoreList of 500 / 500 stat calls", "BM_LoadVerifyStore500",
                 "BM_Baseline_Stat500", 2.0);
  for (int n : kListSizes) {
    const std::string size = "/" + std::to_string(n);
    const std::string add = "+@FILE of " + std::to_string(n) + " / plain load";
    if (n < 100) {
      // Opening and reading the file is a fixed cost that ten directories
      // do not outweigh; the target is on the growth.
      targets.Show(add, "BM_AddFile" + size, "BM_Baseline_PlainLoad" + size,
                   "the file's open and read outweigh so few");
    } else {
      targets.AtMost(add, "BM_AddFile" + size, "BM_Baseline_PlainLoad" + size, 1.5);
    }
    targets.AtMost("-@FILE of " + std::to_string(n) + " / load + hashed removal",
                   "BM_LoadAndRemoveFile" + size, "BM_Baseline_LoadAndHashedRemoval" + size, 2.0);
  }
  return targets.ExitCode();
}
