#pragma once
// The default machine: a typical MS-DOS 6 + Windows 3.1 PC in 386 Enhanced
// mode, built in code and made on first use. docs/machine.md describes its
// memory layout, its environments and its drive C.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/folder/MachineBuilder.h"
#include "platform/machine/folder/MachineFolder.h"
#include "platform/machine/folder/MachineResult.h"

namespace corvane {

constexpr uint16_t kMinShellEnvironment = 160;  // COMMAND.COM's /E: range
// A size rounds up to whole paragraphs, and a block of 2048 paragraphs
// (32768 bytes) or more never qualifies as the master environment, as on DOS:
// the largest size is 2047 paragraphs.
constexpr uint16_t kMaxShellEnvironment = 32752;
constexpr std::string_view kShellEnvironmentLimitReason =
    "a block of 32768 bytes or more never qualifies as the master environment, as on DOS";

struct DefaultMachineOptions {
  // The first shell's environment size in bytes (COMMAND.COM /E:), rounded
  // up to whole paragraphs.
  uint16_t shellEnvironmentSize = 1024;
  // The first shell's strings, in block order.
  std::vector<std::string> shellEnvironment = {
      "COMSPEC=C:\\DOS\\COMMAND.COM",
      "PROMPT=$P$G",
      "PATH=C:\\WINDOWS;C:\\DOS",
      "TEMP=C:\\TEMP",
  };
};

// Where the blocks of the default machine's memory lie.
struct DefaultMachineLayout {
  uint16_t dosMcb = 0;  // the first MCB: DOS's own data
  ProgramBlocks shell;
  ProgramBlocks smartdrv;
  ProgramBlocks mouse;
  ProgramBlocks win;
  ProgramBlocks win386;
  uint16_t freeMcb = 0;  // the last block, free
  WindowsLayout windows;
};

// Done, or what is wrong with the options.
Result<Done> CheckDefaultMachineOptions(const DefaultMachineOptions& options);
// Sets NAME=VALUE among the strings: replaces the string of that name, or
// adds it at the end.
void SetShellString(std::vector<std::string>& strings, const std::string& assignment);

// Lays the default machine's memory into an image.
MachineResult<DefaultMachineLayout> LayDefaultMemory(MachineImage& image,
                                                     const DefaultMachineOptions& options = {});
// The files of a new machine folder: machine.ini and drive C.
MachineFolderContents DefaultMachineFiles(const DefaultMachineOptions& options = {});

// A new default machine in a folder that does not exist yet or is empty.
MachineResult<MachineFolder> CreateDefaultMachine(const std::filesystem::path& folder,
                                                  const DefaultMachineOptions& options = {});
// The machine in a folder, made as the default machine when the folder
// does not exist yet or is empty.
MachineResult<MachineFolder> OpenOrCreateMachine(const std::filesystem::path& folder);

// $XDG_DATA_HOME/corvane/machines/default, or ~/.local/share/... when that
// is unset or not absolute; none when neither gives an absolute folder.
std::optional<std::filesystem::path> DefaultMachineLocation(const char* xdgDataHome,
                                                            const char* home);
// The same from the process environment (and the password database when
// HOME is unset).
std::optional<std::filesystem::path> DefaultMachineLocation();
// The default machine, made on first use.
MachineResult<MachineFolder> OpenDefaultMachine();

}  // namespace corvane
