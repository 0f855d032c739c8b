/*
 * Reads the state of machine folders straight from disk and removes a machine when nothing stands
 * against it. Listing filters the folder's entries through the machine.ini test and asks for the
 * state of those that pass. Removal goes through its refusals in a fixed order: link, no machine,
 * lock held, journal waiting. The lock it takes stays held until the function returns.
 */
#include "tool/MachineInventory.h"

#include <algorithm>
#include <system_error>

#include "env/JournalStore.h"
#include "platform/machine/folder/MachineFolder.h"
#include "platform/machine/folder/MachineLock.h"

namespace corvane {

bool HoldsMachine(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder, error) &&
         std::filesystem::is_regular_file(folder / kMachineIniName, error);
}

namespace {

// A run's recovery journal is there: the run that wrote it has the machine
// switched, or had when it was cut off.
bool JournalWaits(const std::filesystem::path& machineFolder) {
  const JournalStore journal(machineFolder);
  std::error_code error;
  return std::filesystem::exists(journal.file(), error) ||
         std::filesystem::exists(journal.copyFile(), error);
}

}  // namespace

MachineStatus StatusOf(const std::filesystem::path& machineFolder) {
  MachineStatus status;
  // The lock holder is asked first: a live run can have a journal too, and that must read as
  // running, not as switched.
  if (const auto holder = MachineLock::FindHolder(machineFolder)) {
    status.state = MachineState::Running;
    status.pid = holder->pid;
    return status;
  }
  if (JournalWaits(machineFolder)) status.state = MachineState::Switched;
  return status;
}

std::vector<MachineListing> ListMachines(const std::filesystem::path& machinesFolder) {
  std::vector<MachineListing> machines;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(machinesFolder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") || !HoldsMachine(entry.path())) continue;
    machines.push_back({name, entry.path(), StatusOf(entry.path())});
  }
  // A directory iterator gives no set order. The comparison is bytewise, so "B" comes before "a".
  std::sort(machines.begin(), machines.end(),
            [](const MachineListing& a, const MachineListing& b) { return a.name < b.name; });
  return machines;
}

RemoveOutcome RemoveMachine(const std::filesystem::path& machineFolder) {
  RemoveOutcome outcome;
  std::error_code error;
  // This test comes first because HoldsMachine follows links and would accept a link to a machine.
  if (std::filesystem::is_symlink(machineFolder, error)) {
    outcome.result = RemoveResult::Link;
    return outcome;
  }
  if (!HoldsMachine(machineFolder)) {
    outcome.result = RemoveResult::NotAMachine;
    return outcome;
  }
  auto lock = MachineLock::TryAcquire(machineFolder);
  // The result starts as Failed, so setting the error text is enough.
  if (!lock) {
    outcome.error = lock.error();
    return outcome;
  }
  if (!lock.value()) {
    outcome.result = RemoveResult::Running;
    if (const auto holder = MachineLock::FindHolder(machineFolder)) outcome.pid = holder->pid;
    return outcome;
  }
  // Looked at only under the lock, when no run can be about to write a journal.
  if (JournalWaits(machineFolder)) {
    outcome.result = RemoveResult::Switched;
    return outcome;
  }
  // A failure here can leave the folder partly deleted.
  std::filesystem::remove_all(machineFolder, error);
  if (error) {
    outcome.error = machineFolder.string() + ": cannot be removed whole: " + error.message();
    return outcome;
  }
  outcome.result = RemoveResult::Removed;
  return outcome;
}

std::string StatusText(const MachineStatus& status) {
  switch (status.state) {
    case MachineState::Running:
      return status.pid > 0 ? "running, pid " + std::to_string(status.pid) : "running";
    case MachineState::Switched:
      return "switched, awaiting recovery";
    case MachineState::AtRest:
      break;
  }
  return "at rest";
}

}  // namespace corvane
