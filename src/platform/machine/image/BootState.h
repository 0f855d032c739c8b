#pragma once
// The machine's boot state: the environment words as `corvane-machine new`
// or `import` made them (WIN386's PSP word 2Ch, Windows' top PDB word 2Ch,
// and each task's PDB word 2Ch). It is kept in the image's header, so that
// the machine can be put back to it without any journal: a reboot of the
// simulated PC, which leaves the drive folders and every environment block
// as they are.
//
// Header layout (offsets in the image file, little-endian):
//   100h  word   boot state version: 1 (0: none recorded, an image made by
//                an earlier build)
//   102h  word   number of tasks N (at most kMaxBootTasks)
//   104h  dword  linear address of WIN386's PSP word 2Ch (0: no WIN386)
//   108h  word   that word's value
//   10Ah  word   Windows' top PDB (0: KERNEL exports no THHOOK)
//   10Ch  word   the top PDB's word 2Ch: Windows' own environment
//   10Eh  word   0
//   110h  N x 8  each task: TDB, PDB, the PDB's word 2Ch, 0
//   then  dword  CRC-32 of the bytes from 100h on

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/folder/MachineResult.h"
#include "platform/machine/image/MachineImage.h"

namespace corvane {

constexpr uint16_t kBootStateVersion = 1;
constexpr std::size_t kBootStateOffset = 0x100;
constexpr std::size_t kMaxBootTasks = 32;

struct BootTask {
  uint16_t tdb = 0;
  uint16_t pdb = 0;
  uint16_t environment = 0;
  bool operator==(const BootTask&) const = default;
};

struct BootState {
  std::optional<uint32_t> win386EnvAddress;  // linear
  uint16_t win386Environment = 0;
  uint16_t topPdb = 0;
  uint16_t windowsEnvironment = 0;
  std::vector<BootTask> tasks;
  bool operator==(const BootState&) const = default;
};

// The environment words as the machine holds them now; refused when the
// machine is switched (a word names a block or selector that is not its
// owner's own) or its structures cannot be read.
MachineResult<BootState> ReadBootWords(const MachineImage& image);
// Keeps a boot state in the image's header.
void StoreBootState(const MachineImage& image, const BootState& state);
// The boot state the image keeps; none for an image of an earlier build.
MachineResult<std::optional<BootState>> LoadBootState(const MachineImage& image);
// An image of an earlier build gets its boot state, once, from the words it
// holds now; the note says so. Nothing when it has one, or when it is
// switched (it is tried again at the next open).
std::optional<std::string> UpgradeBootState(const MachineImage& image);

// What shows that a run has the machine switched to its master block: the
// top PDB or a task naming a selector a session allocated (a run's master
// selector), or WIN386's word not holding its boot value. None when the
// machine is as it boots.
std::optional<std::string> SwitchedByARun(const MachineImage& image);

// Writes the boot state's words back: WIN386's, the top PDB's, and into
// each task in the task list its boot word, or Windows' environment for a
// task started since.
// The count of tasks written; the error names what could not be reached
// (the words before it are written).
MachineResult<std::size_t> RestoreBootWords(const MachineImage& image, const BootState& state);

}  // namespace corvane
