// The environment block's scans on a full block of 32 752 bytes, each against
// a baseline that walks the same strings with memchr: FindVariable of a name
// near the end and FreeSpace at most 1.5x the walk (a scan is the walk plus
// a comparison of each string's name), SetVariable replacing the string at
// the front at most 2x (a scan, then the block moved down by one string).

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Targets.h"
#include "TimesReporter.h"
#include "env/EnvironmentBlock.h"
#include "settings/SettingsStore.h"

namespace corvane {
namespace {

constexpr std::size_t kCapacity = 32752;

// A block filled with NAME=value strings of mixed lengths until no other
// string fits.
struct FullBlock {
  FullBlock() : bytes(kCapacity, 0), block(bytes, settings) {
    std::mt19937 random(7);
    for (int i = 0;; ++i) {
      std::string text = "VAR" + std::to_string(i) + "=" +
                         std::string(8 + random() % 48, static_cast<char>('a' + i % 26));
      if (block.SetVariable(text) != ENV_DONE) break;
      names.push_back("VAR" + std::to_string(i));
      texts.push_back(text);
    }
    // Top up with short strings so that the block is full.
    for (int i = 0;; ++i) {
      std::string text = "F" + std::to_string(i) + "=x";
      if (block.SetVariable(text) != ENV_DONE) break;
    }
  }
  SettingsStore settings;
  std::vector<uint8_t> bytes;
  EnvironmentBlock block;
  std::vector<std::string> names;  // in block order
  std::vector<std::string> texts;
};

FullBlock& Full() {
  static FullBlock full;
  return full;
}

// Walks the strings to the closing empty string with memchr; gives the end
// marker's offset.
std::size_t MemchrWalk(const std::vector<uint8_t>& bytes) {
  const uint8_t* data = bytes.data();
  std::size_t offset = 0;
  while (offset < bytes.size() && data[offset] != 0) {
    const void* zero = std::memchr(data + offset, 0, bytes.size() - offset);
    if (!zero) return bytes.size();
    offset = static_cast<std::size_t>(static_cast<const uint8_t*>(zero) - data) + 1;
  }
  return offset == 0 ? 0 : offset - 1;
}

void BM_Baseline_MemchrWalk(benchmark::State& state) {
  FullBlock& full = Full();
  for (auto _ : state) benchmark::DoNotOptimize(MemchrWalk(full.bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCapacity);
}
BENCHMARK(BM_Baseline_MemchrWalk);

// For scale only: one memchr over the whole area for a byte it does not hold.
void BM_Reference_SingleMemchr(benchmark::State& state) {
  FullBlock& full = Full();
  for (auto _ : state)
    benchmark::DoNotOptimize(std::memchr(full.bytes.data(), 0xFF, full.bytes.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCapacity);
}
BENCHMARK(BM_Reference_SingleMemchr);

void BM_FindVariable_NearTheEnd(benchmark::State& state) {
  FullBlock& full = Full();
  const std::string& target = full.names[full.names.size() - 2];
  std::string name;
  name.reserve(32);
  for (auto _ : state) {
    name.assign(target);
    benchmark::DoNotOptimize(full.block.FindVariable(name));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCapacity);
}
BENCHMARK(BM_FindVariable_NearTheEnd);

// Each round sets the string that stands first, with the same length, so the
// block stays full and the next round again replaces the first string.
void BM_SetVariable_ReplaceTheFirst(benchmark::State& state) {
  FullBlock& full = Full();
  std::vector<uint8_t> saved = full.bytes;
  std::string text;
  text.reserve(128);
  std::size_t i = 0;
  for (auto _ : state) {
    text.assign(full.texts[i]);
    if (full.block.SetVariable(text) != ENV_DONE) state.SkipWithError("set refused");
    if (++i == full.texts.size()) i = 0;
  }
  full.bytes = saved;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCapacity);
}
BENCHMARK(BM_SetVariable_ReplaceTheFirst);

void BM_FreeSpace(benchmark::State& state) {
  FullBlock& full = Full();
  for (auto _ : state) benchmark::DoNotOptimize(full.block.FreeSpace());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCapacity);
}
BENCHMARK(BM_FreeSpace);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  using namespace corvane;
  TimesReporter reporter;
  if (!RunBenchmarks(argc, argv, reporter)) return 1;
  Targets targets(reporter);
  targets.AtMost("FindVariable near the end / memchr walk", "BM_FindVariable_NearTheEnd",
                 "BM_Baseline_MemchrWalk", 1.5);
  targets.AtMost("SetVariable replacing the first / memchr walk", "BM_SetVariable_ReplaceTheFirst",
                 "BM_Baseline_MemchrWalk", 2.0);
  targets.AtMost("FreeSpace / memchr walk", "BM_FreeSpace", "BM_Baseline_MemchrWalk", 1.5);
  return targets.ExitCode();
}
