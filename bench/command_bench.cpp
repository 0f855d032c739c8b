// The command interpreter's own cost: one command line of 50 arguments over a
// PATH of 200 directories, against the same edit operations called directly
// (LoadList, the 50 operations, StoreList). Both start every round from the
// same block; the difference is the interpreter's overhead (target: under
// 25%). Each round runs both, one right after the other, and each side's
// fastest round counts (Interleaved.h), so that the noise stays far narrower
// than the target.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DriveBlock.h"
#include "Interleaved.h"
#include "Targets.h"
#include "TimesReporter.h"
#include "command/CommandInterpreter.h"
#include "command/UndoHistory.h"
#include "path/PathEngine.h"

namespace corvane {
namespace {

constexpr int kPathDirectories = 200;
constexpr int kAdds = 20;
constexpr int kRemoves = 20;
constexpr int kInserts = 5;
constexpr int kInsertsAfter = 5;
constexpr std::size_t kCapacity = 16384;
constexpr int kRounds = 300;

std::string Dir(int number) {
  return "C:\\DIR" + std::to_string(number);
}

// A temporary drive C with every directory the command line names.
class Machine : public DriveBlock {
 public:
  Machine() : DriveBlock("corvane-cmd-bench", kCapacity) {
    const int directories = kPathDirectories + kAdds + kInserts + kInsertsAfter;
    for (int i = 0; i < directories; ++i) {
      std::filesystem::create_directories(root / ("DIR" + std::to_string(i)));
    }
    for (int i = 0; i < kPathDirectories; ++i) path_ += (i ? ";" : "") + Dir(i);
    settings.invalid = "ON";
    settings.redundant = "ON";
    Reset();
  }

  void Reset() {
    block.Clear();
    std::string text = "PATH=" + path_;
    block.SetVariable(text);
  }

  std::string path_;
  PathEngine engine{env};
};

// The 50 arguments: adds, removes, inserts at the front, inserts after.
std::string CommandLine() {
  std::string line;
  int next = kPathDirectories;
  for (int i = 0; i < kAdds; ++i) line += " +" + Dir(next++);
  for (int i = 0; i < kRemoves; ++i) line += " -" + Dir(i);
  for (int i = 0; i < kInserts; ++i) line += " ^" + Dir(next++);
  for (int i = 0; i < kInsertsAfter; ++i) line += " ^+" + Dir(next++) + "," + Dir(100 + i);
  return line;
}

// The length of PATH's value once the 50 arguments have run: both sides must
// have made every edit.
std::size_t EditedLength(const std::string& path) {
  std::size_t length = path.size();
  for (int i = 0; i < kRemoves; ++i) length -= Dir(i).size() + 1;
  const int added = kAdds + kInserts + kInsertsAfter;
  for (int i = 0; i < added; ++i) length += Dir(kPathDirectories + i).size() + 1;
  return length;
}

void DirectOperations(Machine& machine) {
  EngineState& engineState = machine.engine.state;
  machine.Reset();
  engineState.checkInvalid = 1;
  engineState.checkRedundant = 1;
  engineState.targetName = "PATH";
  ClearList(machine.engine);
  LoadList(machine.engine);
  int next = kPathDirectories;
  for (int i = 0; i < kAdds; ++i) PathAdd(machine.engine, Dir(next++));
  for (int i = 0; i < kRemoves; ++i) PathRemove(machine.engine, Dir(i));
  for (int i = 0; i < kInserts; ++i) {
    // Insert at the front: the new entry collects in an empty list and the
    // old list is hung behind it.
    std::unique_ptr<DirNode> kept = std::move(engineState.dirList);
    engineState.insertMode = 1;
    PathAdd(machine.engine, Dir(next++));
    if (engineState.dirList) {
      engineState.dirList->next = std::move(kept);
    } else {
      engineState.dirList = std::move(kept);
    }
    engineState.insertMode = 0;
  }
  for (int i = 0; i < kInsertsAfter; ++i) {
    engineState.insertMode = 1;
    PathInsertAfter(machine.engine, Dir(next++), Dir(100 + i));
    engineState.insertMode = 0;
  }
  StoreList(machine.engine);
}

bool Edited(Machine& machine) {
  std::string name = "PATH";
  return machine.block.ValueOf(name).value_or("").size() == EditedLength(machine.path_);
}

void BM_InterpreterOverhead(benchmark::State& state) {
  Machine direct;
  Machine interpreted;
  UndoHistory history(interpreted.block, interpreted.settings);
  CommandInterpreter interpreter(interpreted.engine, history);
  const std::string line = CommandLine();
  std::vector<double> fastest;
  for (auto _ : state) {
    fastest = FastestRounds(kRounds, {[&] { DirectOperations(direct); },
                                      [&] {
                                        interpreted.Reset();
                                        std::string commandBuffer = line;
                                        interpreter.TokenizeCommand(commandBuffer);
                                      }});
  }
  if (!Edited(direct) || !Edited(interpreted))
    state.SkipWithError("the command line did not make its edits");
  state.counters["direct"] = fastest[0];
  state.counters["interpreter"] = fastest[1];
}
BENCHMARK(BM_InterpreterOverhead)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  using namespace corvane;
  TimesReporter reporter;
  if (!RunBenchmarks(argc, argv, reporter)) return 1;
  Targets targets(reporter);
  targets.Compare("interpreter, 50 arguments / direct operations",
                  reporter.Counter("BM_InterpreterOverhead/iterations:1", "interpreter"),
                  reporter.Counter("BM_InterpreterOverhead/iterations:1", "direct"), 1.25);
  return targets.ExitCode();
}
