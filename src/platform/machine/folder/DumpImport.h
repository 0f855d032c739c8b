#pragma once
// A machine made from a raw dump of the first 640 KB or 1 MB of a real DOS PC
// or an emulator. The dump's bytes are kept as they are (interrupt table,
// MCB chain, PSPs, environments); Windows' structures are laid on top in the
// global heap area above the first megabyte: Windows' own environment (a
// copy of the strings of WIN386's environment, or of the first shell's when
// no WIN386 is loaded, plus windir), the top PDB, THHOOK and a task list.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/machine/folder/MachineBuilder.h"
#include "platform/machine/folder/MachineFolder.h"
#include "platform/machine/folder/MachineResult.h"

namespace corvane {

constexpr uint32_t kDumpSize640K = 640 * 1024;
constexpr uint32_t kDumpSize1M = 1024 * 1024;

struct DumpLayout {
  std::optional<uint16_t> win386Psp;  // WIN386's PSP, when the dump holds one
  uint16_t sourcePsp = 0;             // whose environment Windows' copies
  std::vector<std::string> windowsEnvironment;
  WindowsLayout windows;
};

// Reads a dump file, refusing one of another size.
MachineResult<std::vector<uint8_t>> ReadDump(const std::filesystem::path& dump);
// Lays a dump's bytes and Windows' structures into an image; dumpName names
// the dump in messages.
MachineResult<DumpLayout> LayDumpMemory(MachineImage& image, std::span<const uint8_t> dump,
                                        const std::string& dumpName);
// A new machine folder (like the default one) whose memory comes from a dump.
MachineResult<MachineFolder> ImportDump(const std::filesystem::path& dump,
                                        const std::filesystem::path& folder);

}  // namespace corvane
