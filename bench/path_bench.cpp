// Loading, verifying and storing a PATH of 500 existing directories on drive
// C (LoadList + StoreList), against a baseline of one host stat() for each of
// the same folders. The engine's part is one attribute query per directory
// plus the list, the redundancy marks, the store and the listing; it should
// cost no more than twice the baseline.
//
// Path list files of N = 10 .. 4000 directories, so that growth shows, each
// comparison side by side (Interleaved.h):
// +@FILE (ReadPathFile adding) against a plain load of the same N from the
// variable (at most 1.5x from N = 100 on; below, the file's own open and read
// outweigh the directories), and -@FILE of all N after the load against the
// load plus a hashed removal of the file's texts (at most 2x).

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "DriveBlock.h"
#include "Interleaved.h"
#include "Targets.h"
#include "TimesReporter.h"
#include "command/PathListFile.h"
#include "path/PathEngine.h"
#include "platform/dos/TextFile.h"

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
struct Machine : DriveBlock {
  Machine() : DriveBlock("corvane-path-bench", kCapacity), engine(env) {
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

  std::vector<std::string> hostPaths;
  std::string value;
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
struct ListMachine : DriveBlock {
  explicit ListMachine(int n) : DriveBlock("corvane-path-bench", kLargestCapacity), engine(env) {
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

  std::unordered_set<std::string> texts;
  PathEngine engine;
};

ListMachine& ListMachineOf(int n) {
  return MachineOfSize<ListMachine>(n);
}

void ListSizes(benchmark::internal::Benchmark* bench) {
  for (int n : kListSizes) bench->Arg(n);
}

// More rounds for smaller lists, so that every size takes a similar time.
int RoundsFor(int n) {
  return std::max(20, 20000 / n);
}

void PlainLoad(ListMachine& machine) {
  ClearList(machine.engine);
  LoadList(machine.engine);
}

void BM_AddFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ListMachine& machine = ListMachineOf(n);
  std::vector<double> fastest;
  bool whole = true;
  for (auto _ : state) {
    fastest = FastestRounds(RoundsFor(n),
                            {[&] {
                               PlainLoad(machine);
                               whole = CountNodes(machine.engine) == std::size_t(n) && whole;
                             },
                             [&] {
                               ClearList(machine.engine);
                               ReadPathFile(machine.engine, kListFile, DirectoryOperation::Add);
                               whole = CountNodes(machine.engine) == std::size_t(n) && whole;
                             }});
  }
  if (!whole) state.SkipWithError("a list did not come whole");
  state.counters["load"] = fastest[0];
  state.counters["file"] = fastest[1];
}
BENCHMARK(BM_AddFile)->Apply(ListSizes)->Unit(benchmark::kMillisecond)->Iterations(1);

// The baseline: the load, then every text of the file read and taken out of
// the list through a hash set in one walk.
void LoadAndHashedRemoval(ListMachine& machine) {
  PlainLoad(machine);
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

void BM_RemoveFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ListMachine& machine = ListMachineOf(n);
  std::vector<double> fastest;
  bool emptied = true;
  for (auto _ : state) {
    fastest = FastestRounds(RoundsFor(n), {[&] {
                                             LoadAndHashedRemoval(machine);
                                             emptied = CountNodes(machine.engine) == 0 && emptied;
                                           },
                                           [&] {
                                             PlainLoad(machine);
                                             ReadPathFile(machine.engine, kListFile,
                                                          DirectoryOperation::Remove);
                                             emptied = CountNodes(machine.engine) == 0 && emptied;
                                           }});
  }
  if (!emptied) state.SkipWithError("the texts did not go");
  state.counters["hashed"] = fastest[0];
  state.counters["file"] = fastest[1];
}
BENCHMARK(BM_RemoveFile)->Apply(ListSizes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  using namespace corvane;
  TimesReporter reporter(::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular);
  if (!RunBenchmarks(argc, argv, reporter)) return 1;
  Targets targets(reporter);
  targets.AtMost("LoadList+StoreList of 500 / 500 stat calls", "BM_LoadVerifyStore500",
                 "BM_Baseline_Stat500", 2.0);
  for (int n : kListSizes) {
    const std::string add = "BM_AddFile/" + std::to_string(n) + "/iterations:1";
    const std::string remove = "BM_RemoveFile/" + std::to_string(n) + "/iterations:1";
    const std::string what = "+@FILE of " + std::to_string(n) + " / plain load";
    if (n < 100) {
      // Opening and reading the file is a fixed cost that ten directories
      // do not outweigh; the target is on the growth.
      targets.Show(what, reporter.Counter(add, "file"), reporter.Counter(add, "load"),
                   "the file's open and read outweigh so few");
    } else {
      targets.Compare(what, reporter.Counter(add, "file"), reporter.Counter(add, "load"), 1.5);
    }
    targets.Compare("-@FILE of " + std::to_string(n) + " / load + hashed removal",
                    reporter.Counter(remove, "file"), reporter.Counter(remove, "hashed"), 2.0);
  }
  return targets.ExitCode();
}
