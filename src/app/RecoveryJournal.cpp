#include "app/RecoveryJournal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "env/JournalCheck.h"
#include "env/JournalUndo.h"
#include "platform/machine/image/BootState.h"
#include "platform/machine/kernel/Kernel.h"
#include "platform/text/Format.h"

namespace corvane {

RecoveryJournal::RecoveryJournal(const std::filesystem::path& machineFolder)
    : folder_(machineFolder), store_(machineFolder) {}

MachineResult<JournalRecord> RecoveryJournal::Describe(const Kernel& kernel,
                                                       const MasterEnvLocation& location,
                                                       std::span<const uint8_t> snapshot) {
  if (!location.found) return MachineError{"no master block was found"};
  JournalRecord record;
  record.capacity = static_cast<uint16_t>(location.capacity);
  if (snapshot.size() != record.capacity) {
    return MachineError{"the snapshot does not have the master block's capacity"};
  }
  record.masterSegment = location.masterSegment;
  record.masterSelector = location.masterSelector;
  record.topPdb = location.topPdb;
  record.windowsEnvSelector = location.windowsEnvSelector;
  if (location.win386EnvWord) {
    const auto base = kernel.GetSelectorBase(location.win386EnvWord->selector);
    if (!base) return MachineError{"WIN386's environment word has no address"};
    record.win386EnvAddress = *base + location.win386EnvWord->offset;
    record.win386SavedEnv = location.win386SavedEnv;
  }
  record.snapshot.assign(snapshot.begin(), snapshot.end());
  return record;
}

MachineResult<MachineDone> RecoveryJournal::Write(const JournalRecord& record) const {
  MachineResult<MachineDone> written = store_.Write(record);
  if (!written) {
    return MachineError{
        FormatUnbounded(kJournalNotWrittenText, {file().string(), written.error()})};
  }
  return MachineDone{};
}

StartupResult<RecoveryJournal::Recovery> RecoveryJournal::Recover(Kernel& kernel,
                                                                  const MachineImage& image,
                                                                  Alerts& alerts) const {
  auto refuse = [&](const std::string& what) {
    return StartupError{
        FormatUnbounded(kJournalRefusedText, {file().string(), what, folder_.string()})};
  };
  MachineResult<std::optional<JournalCopy>> read = store_.Read();
  if (!read) return refuse(read.error());
  if (!read.value()) {
    // No journal: a run that is gone may still have left the machine
    // switched (its journal removed by hand, or written by no build).
    if (auto switched = SwitchedByARun(image)) {
      return StartupError{
          FormatUnbounded(kLeftSwitchedText, {folder_.string(), *switched, folder_.string()})};
    }
    return Recovery::Nothing;
  }
  const JournalRecord& record = read.value()->record;
  if (auto fits = CheckJournalFits(kernel, record); !fits) return refuse(fits.error());
  if (!UndoJournal(kernel, alerts, record)) return refuse("no selector can be had to put it back");
  return Recovery::Recovered;
}

}  // namespace corvane
