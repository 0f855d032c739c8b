#pragma once
// corvane-machine reboot: puts a machine back as it boots, without any run
// of Corvane. With the machine's lock held (no run may be alive), a usable
// recovery journal of a run that is gone is undone first, as a start would
// (which also gives the master block its start-up bytes back); then the
// environment words of WIN386, the top PDB and every task get their boot
// values (BootState.h), the selectors of runs and programs that are gone
// are freed, the temporary files of their saves removed, and a journal
// that cannot be used is set aside for a look.
// The drive folders and the environment blocks are left as they are.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine/folder/MachineFolder.h"
#include "platform/machine/folder/MachineResult.h"

namespace corvane {

struct RebootReport {
  bool inUse = false;          // a run of Corvane holds the machine: nothing was done
  bool journalUndone = false;  // a dead run's journal was used
  std::vector<std::filesystem::path> setAside;  // journals that could not be used
  std::size_t tasks = 0;                        // tasks whose words were put back
  uint32_t freed = 0;                           // selectors freed
  std::size_t savesRemoved = 0;                 // temporary files of saves that were cut off
  std::vector<std::string> shown;               // what the undo showed, as lines (ToolFrontend.h)
};

MachineResult<RebootReport> RebootMachine(MachineFolder& machine);

}  // namespace corvane
