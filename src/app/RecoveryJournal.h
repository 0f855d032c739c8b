#pragma once
// The recovery journal: a file in the machine folder that exists while a run
// has the machine switched to the master block. It is written (atomically,
// and synced) after the snapshot is taken and before the master block
// receives Windows' environment, and removed once the run has put things
// back. A journal found at start-up therefore means that the last run died
// while switched (SIGKILL, a crash, a power cut of the host): the machine
// then names the dead run's master block as Windows' own environment, and a
// locate would take that for the real thing. The journal holds what is
// needed to undo the switch and the adopt, and the next start does so
// before it locates anything.
//
// Its file format is in JournalFormat.h, its checks against the machine in
// JournalCheck.h, its undo step in JournalUndo.h. One that fails is refused
// with what is wrong and left in place.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/JournalFormat.h"
#include "app/StartupResult.h"
#include "env/MasterEnvLocator.h"
#include "platform/machine/MachineFolder.h"
#include "platform/machine/MachineResult.h"

namespace corvane {

class Frontend;
class Kernel;


// Shown once, in a box without owner, after a dead run has been undone.
constexpr std::string_view kRecoveredText =
    "Corvane did not end properly last time. The environment of that run has been put back as "
    "it was before it started.";
constexpr std::string_view kRecoveredCaption = "Corvane";
// Start-up failures of the journal; %s are the file and what is wrong.
constexpr std::string_view kJournalRefusedText =
    "The recovery journal %s cannot be used: %s. Nothing was changed. Look at the file and "
    "remove it to start without putting the last run's environment back.";
constexpr std::string_view kJournalNotWrittenText =
    "Cannot write the recovery journal %s: %s; nothing was changed.";

class RecoveryJournal {
 public:
  enum class Recovery {
    Nothing,    // no journal: the last run ended properly
    Recovered,  // the dead run was undone; the caller syncs the image and removes the journal
  };

  explicit RecoveryJournal(const std::filesystem::path& machineFolder);

  const std::filesystem::path& file() const { return file_; }

  // The record of a run about to switch on: the locate's findings and the
  // snapshot just taken (capacity bytes).
  static MachineResult<JournalRecord> Describe(const Kernel& kernel,
                                               const MasterEnvLocation& location,
                                               std::span<const uint8_t> snapshot);

  // Replaces the journal file atomically; the error names the file.
  MachineResult<MachineDone> Write(const JournalRecord& record) const;
  // The journal's record; none when there is no journal file.
  MachineResult<std::optional<JournalRecord>> Read() const;
  // Removes the journal file; true when it is gone (or was never there).
  bool Remove() const;

  // The start-up step: undoes a dead run from its journal. A journal that is
  // damaged or does not fit the machine is refused with the whole message
  // for the user; nothing is changed then and the file stays as it is.
  StartupResult<Recovery> Recover(Kernel& kernel, Frontend& frontend) const;

 private:
  std::filesystem::path file_;
};

}  // namespace corvane
