#pragma once
// The recovery journal: kept in the machine folder while a run has the
// machine switched to the master block. It is written (into one of two
// slots, atomically, and synced) after the snapshot is taken and before the
// master block receives Windows' environment, and removed once the run has
// put things back. A journal found at start-up therefore means that the last
// run died while switched (SIGKILL, a crash, a power cut of the host): the
// machine then names the dead run's master block as Windows' own
// environment, and a locate would take that for the real thing. The
// journal holds what is needed to undo the switch and the adopt, and the
// next start does so before it locates anything.
//
// Its file format is in JournalFormat.h, its two slots in JournalStore.h,
// its checks against the machine in JournalCheck.h, its undo step in
// JournalUndo.h. A journal that cannot be used is refused with what is
// wrong and left in place; so is a machine that a run that is gone left
// switched without a journal. Either message names the command that puts
// the machine back as it boots, corvane-machine reboot.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "app/StartupResult.h"
#include "env/JournalFormat.h"
#include "env/JournalStore.h"
#include "env/MasterEnvLocator.h"
#include "platform/machine/folder/MachineFolder.h"
#include "platform/machine/folder/MachineResult.h"

namespace corvane {

class Alerts;
class Kernel;
class MachineImage;

// Shown once, in a box without owner, after a dead run has been undone.
constexpr std::string_view kRecoveredText =
    "Corvane did not end properly last time. The environment of that run has been put back as "
    "it was before it started.";
constexpr std::string_view kRecoveredCaption = "Corvane";
// Start-up failures of the journal; %s are the file, what is wrong, and the
// machine folder.
constexpr std::string_view kJournalRefusedText =
    "The recovery journal %s cannot be used: %s. Nothing was changed. To put the machine back "
    "as it boots, run: corvane-machine reboot --machine %s (its drive folders stay as they are, "
    "and the journal is kept beside them for a look).";
// %s are the machine folder, what shows the switch, and the folder again.
constexpr std::string_view kLeftSwitchedText =
    "The machine %s was left switched to its master block by a run of Corvane that is gone (%s), "
    "and no recovery journal is there to put it back. Nothing was changed. To put the machine "
    "back as it boots, run: corvane-machine reboot --machine %s (its drive folders stay as they "
    "are).";
// %s are the file and what is wrong.
constexpr std::string_view kJournalNotWrittenText =
    "Cannot write the recovery journal %s: %s; nothing was changed.";

class RecoveryJournal {
 public:
  enum class Recovery {
    Nothing,    // no journal: the last run ended properly
    Recovered,  // the dead run was undone; the caller syncs the image and removes the journal
  };

  explicit RecoveryJournal(const std::filesystem::path& machineFolder);

  // The first copy, which messages name.
  const std::filesystem::path& file() const { return store_.file(); }
  const JournalStore& store() const { return store_; }

  // The record of a run about to switch on: the locate's findings and the
  // snapshot just taken (capacity bytes).
  static MachineResult<JournalRecord> Describe(const Kernel& kernel,
                                               const MasterEnvLocation& location,
                                               std::span<const uint8_t> snapshot);

  // Writes the record (JournalStore::Write); the error is the whole message
  // for the user.
  MachineResult<MachineDone> Write(const JournalRecord& record) const;
  // Removes both copies; true when they are gone (or were never there).
  bool Remove() const { return store_.Remove(); }

  // The start-up step, with the single-copy lock held: undoes a dead run
  // from its journal. A journal that is damaged or does not fit the
  // machine, and a machine left switched without one, are refused with the
  // whole message for the user; nothing is changed then.
  StartupResult<Recovery> Recover(Kernel& kernel, const MachineImage& image, Alerts& alerts) const;

 private:
  std::filesystem::path folder_;
  JournalStore store_;
};

}  // namespace corvane
