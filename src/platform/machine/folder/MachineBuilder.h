#pragma once
// Lays out a machine's memory in an image: DOS's conventional memory (memory
// control blocks, PSPs and environments, placed at chosen paragraphs or
// appended along a chain) and Windows' structures in the global heap area
// (its own environment, the top PDB, KERNEL's data with THHOOK, the task
// databases with their PDBs) together with KERNEL's answers in the header.
// Used for the default machine, for a machine made from a dump, and for the
// synthetic images of tests.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/folder/MachineResult.h"
#include "platform/machine/image/MachineImage.h"
#include "platform/machine/kernel/Kernel.h"

namespace corvane {

constexpr uint32_t kDefaultVersion = 0x06140A03;  // Windows 3.10 on DOS 6.20
constexpr uint32_t kDefaultWinFlags = WF_PMODE | WF_CPU486 | WF_ENHANCED | WF_80x87;
constexpr uint16_t kConventionalTop = 0xA000;  // first paragraph past 640 KB

// A program loaded by DOS: its environment block and its PSP block.
struct ProgramSetup {
  std::string name;                      // MCB name field of the PSP block
  std::string path;                      // program file, stored behind the environment
  uint16_t pspParagraphs = 0x10;         // size of the PSP block
  std::vector<std::string> environment;  // NAME=value strings
  uint16_t environmentSize = 0;          // bytes; 0 makes it just large enough
  bool environmentAfterPsp = false;      // a first shell makes its own behind itself
  bool pathBehindEnvironment = true;     // count word 1 and the path (DOS 3 and later)
  uint16_t parent = 0;                   // parent PSP; 0 makes it its own parent
};

struct ProgramBlocks {
  uint16_t pspMcb = 0;       // paragraph of the PSP block's MCB
  uint16_t psp = 0;          // paragraph of the PSP
  uint16_t environment = 0;  // paragraph of the environment
};

struct WindowsSetup {
  std::vector<std::string> environment;  // Windows' own environment strings
  std::vector<std::string> tasks = {"PROGMAN", "CLOCK", "CORVANE"};  // the task list, in order
  std::size_t currentTask = 2;  // which of them runs (GetCurrentTask's low word)
  uint32_t version = kDefaultVersion;
  uint32_t winFlags = kDefaultWinFlags;
};

struct TaskLayout {
  uint16_t tdb = 0;
  uint16_t pdb = 0;
};

struct WindowsLayout {
  uint16_t kernelModule = 0;
  uint16_t kernelData = 0;  // THHOOK lies in KERNEL's data at thhookOffset
  uint16_t thhookOffset = 0;
  uint16_t topPdb = 0;
  uint16_t windowsEnvironment = 0;
  uint16_t dataSelector = 0;  // the running program's DS
  std::vector<TaskLayout> tasks;
};

class MachineBuilder {
 public:
  explicit MachineBuilder(MachineImage& image);

  std::span<uint8_t> Linear() const;

  // Conventional memory at fixed places; false when it would lie outside
  // linear memory (nothing is written then).
  bool PutBytes(uint32_t linear, std::span<const uint8_t> bytes);
  bool PutMcb(uint32_t paragraph, uint8_t signature, uint16_t owner, uint16_t size,
              std::string_view name = {});
  bool PutPsp(uint32_t segment, uint16_t environment, uint16_t parent,
              uint16_t topOfMemory = kConventionalTop);
  bool PutEnvironment(uint32_t segment, const std::vector<std::string>& strings,
                      const std::optional<std::string>& programPath, uint16_t countWord = 1);

  // A chain of blocks appended one after another from its first MCB.
  void BeginChain(uint16_t firstMcb);
  // A block owned by owner; returns the paragraph of its data.
  uint16_t AppendBlock(uint16_t owner, uint16_t paragraphs, std::string_view name = {});
  ProgramBlocks AppendProgram(const ProgramSetup& program);
  // The last block: free memory up to top, marked 'Z'.
  void EndChain(uint16_t top = kConventionalTop);
  uint16_t NextMcb() const { return next_; }

  // A zero-filled segment of the global heap area and a selector for it
  // (limit size - 1); none when the heap or the descriptor table is full.
  std::optional<uint16_t> AllocSegment(uint32_t size);
  // Windows' structures in the global heap and KERNEL's answers.
  MachineResult<WindowsLayout> AddWindows(const WindowsSetup& setup);

  // Bytes of an environment block rounded up to whole paragraphs.
  static uint16_t EnvironmentParagraphs(const std::vector<std::string>& strings,
                                        const std::optional<std::string>& programPath);

 private:
  MachineImage& image_;
  uint16_t next_ = 0;
  uint16_t last_ = 0;  // paragraph of the last MCB appended
  bool chained_ = false;
};

}  // namespace corvane
