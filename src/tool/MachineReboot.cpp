#include "tool/MachineReboot.h"

#include "env/JournalCheck.h"
#include "env/JournalStore.h"
#include "env/JournalUndo.h"
#include "platform/dos/PendingSaves.h"
#include "platform/machine/folder/EnvChangeNotes.h"
#include "platform/machine/folder/MachineLock.h"
#include "platform/machine/image/BootState.h"
#include "platform/machine/image/MemoryLock.h"
#include "platform/machine/kernel/MachineKernel.h"
#include "tool/ToolFrontend.h"

namespace corvane {
namespace {

constexpr std::string_view kMachineToolProgram = "corvane-machine";

}  // namespace

MachineResult<RebootReport> RebootMachine(MachineFolder& machine) {
  RebootReport report;
  auto lock = MachineLock::TryAcquire(machine.folder());
  if (!lock) return MachineError{lock.error()};
  if (!lock.value()) {
    report.inUse = true;
    return report;
  }
  RemoveHalfMadeMachines(machine.folder());
  const MachineImage& image = machine.image();
  auto boot = LoadBootState(image);
  if (!boot) return MachineError{boot.error()};
  if (!boot.value()) {
    return MachineError{image.file().string() +
                        ": no boot state is kept in it (it was made by an earlier build and has "
                        "been switched ever since), so it cannot be put back as it boots"};
  }

  // Several words are written: nobody may see them half done.
  MemoryLock::Hold hold(machine.memoryLock());
  MachineKernel kernel(image);
  ToolFrontend frontend;
  const JournalStore journal(machine.folder());
  auto read = journal.Read();
  if (read && read.value() && CheckJournalFits(kernel, read.value()->record) &&
      UndoJournal(kernel, frontend, read.value()->record)) {
    report.journalUndone = true;
    // The master block is back as the run found it: every variable may have changed.
    NoteEnvChange(machine.image(), machine.folder(), kMachineToolProgram, {});
  }
  report.shown = std::move(frontend.lines);
  auto restored = RestoreBootWords(image, *boot.value());
  if (!restored) return MachineError{restored.error()};
  report.tasks = restored.value();
  report.freed = kernel.ReclaimDead(true);
  report.savesRemoved = PendingSaves::CleanUp(machine.folder()) + journal.RemoveTemporaries();
  if (!image.Flush()) return MachineError{image.file().string() + ": cannot be written back"};
  // The journal has done its work, or can do none: either way no start may
  // use it again.
  if (report.journalUndone) {
    journal.Remove();
  } else {
    report.setAside = journal.SetAside();
  }
  return report;
}

}  // namespace corvane
