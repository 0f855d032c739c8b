#include "env/JournalUndo.h"

#include <algorithm>
#include <optional>

#include "env/MasterEnvLocator.h"
#include "env/TaskEnvSwitch.h"
#include "platform/machine/guest/GuestMcb.h"
#include "platform/machine/guest/ScratchSelector.h"

namespace corvane {

bool UndoJournal(Kernel& kernel, Alerts& alerts, const JournalRecord& record) {
  ScratchSelector master(kernel, ParagraphAddress(record.masterSegment),
                         record.capacity > 0 ? record.capacity - 1u : 0u);
  const auto masterBytes =
      master.selector() != 0 ? kernel.Bytes(master.selector(), 0, record.capacity) : std::nullopt;
  if (!masterBytes || record.snapshot.size() != record.capacity) return false;

  MasterEnvLocation off;
  off.found = true;
  off.topPdb = record.topPdb;
  off.windowsEnvSelector = record.windowsEnvSelector;
  std::optional<ScratchSelector> win386;
  if (record.win386EnvAddress) {
    win386.emplace(kernel, *record.win386EnvAddress, 1);
    if (win386->selector() == 0) return false;
    off.win386EnvWord = FarAddress{win386->selector(), 0};
    off.win386SavedEnv = record.win386SavedEnv;
  }
  // As a quit does: everybody back first, then the start-up bytes.
  SwitchEnvironmentOff(kernel, alerts, off);
  std::copy(record.snapshot.begin(), record.snapshot.end(), masterBytes->begin());
  return true;
}

}  // namespace corvane
