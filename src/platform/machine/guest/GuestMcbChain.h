#pragma once
// The chain of DOS memory control blocks read straight from linear memory:
// found as the locator finds it (the first paragraph holding 'M' and owner
// 0008h whose following block is also an 'M' block), followed to its 'Z'
// block, and never beyond the first megabyte. A damaged chain ends the walk
// with a description of what was met.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

enum class McbKind { Free, Dos, Program, Environment, Other };

struct McbEntry {
  uint16_t paragraph = 0;  // of the MCB
  uint8_t signature = 0;
  uint16_t owner = 0;
  uint16_t size = 0;  // paragraphs
  std::string name;   // up to its first zero byte
  McbKind kind = McbKind::Other;
};

class GuestMcbChain {
 public:
  static GuestMcbChain Read(std::span<uint8_t> linear);
  // The paragraph of the first MCB, none when there is no chain.
  static std::optional<uint16_t> FindFirst(std::span<uint8_t> linear);
  static std::string_view KindName(McbKind kind);

  const std::vector<McbEntry>& blocks() const { return blocks_; }
  // Empty when the chain ends with its 'Z' block; otherwise what went wrong.
  const std::string& problem() const { return problem_; }

  // The environment paragraph that a program's PSP names (word 2Ch).
  static uint16_t EnvironmentOf(std::span<uint8_t> linear, uint16_t psp);
  // The program path stored behind a program's environment, when there is one.
  static std::optional<std::string> ProgramPathOf(std::span<uint8_t> linear, uint16_t psp);
  // Whether a PSP block is WIN386's: by its program path, else by its MCB name.
  static bool IsWin386(std::span<uint8_t> linear, const McbEntry& block);

 private:
  std::vector<McbEntry> blocks_;
  std::string problem_;
};

}  // namespace corvane
