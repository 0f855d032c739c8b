// &+@FILE: a .env file that fills a master block of 1 .. 32 KB loaded into
// the emptied block (LoadEnvFile), against one pass over the same file and
// block: the file's lines read and each copied behind the last into the
// block. Loading sets each entry as SetVariable does (a name already there is
// replaced), so its work grows with the entries, not with entries times
// block: at most 3x the pass, whatever the size.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DriveBlock.h"
#include "Targets.h"
#include "TimesReporter.h"
#include "platform/dos/TextFile.h"
#include "setmode/SetMode.h"

namespace corvane {
namespace {

const std::vector<int> kBlockKilobytes = {1, 2, 4, 8, 16, 32};
constexpr char kEnvFile[] = "C:\\VARS.ENV";
constexpr std::size_t kLineRoom = 2047;

// A block of the size (32 KB: the largest a master block can be) and a .env
// file whose entries fill nine tenths of it.
struct EnvMachine : DriveBlock {
  explicit EnvMachine(int kilobytes)
      : DriveBlock("corvane-env-bench",
                   kilobytes == 32 ? 32752 : static_cast<std::size_t>(kilobytes) * 1024) {
    std::ofstream file(root / "VARS.ENV", std::ios::binary);
    std::size_t used = 1;
    for (int i = 0; used + 40 < bytes.size() * 9 / 10; ++i) {
      const std::string entry = "VARIABLE" + std::to_string(i) + "=C:\\SOME\\VALUE\\" +
                                std::string(static_cast<std::size_t>(i % 11), 'X');
      file << entry << "\r\n";
      used += entry.size() + 1;
      ++entries;
    }
  }

  int entries = 0;
};

EnvMachine& EnvMachineOf(int kilobytes) {
  return MachineOfSize<EnvMachine>(kilobytes);
}

void BlockSizes(benchmark::internal::Benchmark* bench) {
  for (int kilobytes : kBlockKilobytes) bench->Arg(kilobytes);
}

void BM_Baseline_OnePass(benchmark::State& state) {
  EnvMachine& machine = EnvMachineOf(static_cast<int>(state.range(0)));
  std::string line;
  for (auto _ : state) {
    machine.block.Clear();
    std::optional<DosTextReader> reader = DosTextReader::Open(machine.dos, kEnvFile);
    std::size_t at = 0;
    while (reader && reader->ReadLine(line, kLineRoom)) {
      std::size_t length = line.find_first_of("\r\n");
      if (length == std::string::npos) length = line.size();
      std::memcpy(machine.bytes.data() + at, line.data(), length);
      machine.bytes[at + length] = 0;
      machine.bytes[at + length + 1] = 0;
      at += length + 1;
    }
  }
  if (machine.block.Strings().size() != static_cast<std::size_t>(machine.entries))
    state.SkipWithError("the pass did not copy every entry");
}
BENCHMARK(BM_Baseline_OnePass)->Apply(BlockSizes)->Unit(benchmark::kMicrosecond);

void BM_LoadEnvFile(benchmark::State& state) {
  EnvMachine& machine = EnvMachineOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    machine.block.Clear();
    LoadEnvFile(machine.env, kEnvFile);
  }
  if (machine.block.Strings().size() != static_cast<std::size_t>(machine.entries))
    state.SkipWithError("the file did not load every entry");
}
BENCHMARK(BM_LoadEnvFile)->Apply(BlockSizes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  using namespace corvane;
  TimesReporter reporter;
  if (!RunBenchmarks(argc, argv, reporter)) return 1;
  Targets targets(reporter);
  for (int kilobytes : kBlockKilobytes) {
    const std::string size = "/" + std::to_string(kilobytes);
    targets.AtMost("&+@FILE filling " + std::to_string(kilobytes) + " KB / one pass",
                   "BM_LoadEnvFile" + size, "BM_Baseline_OnePass" + size, 3.0);
  }
  return targets.ExitCode();
}
