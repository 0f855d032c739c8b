#pragma once
// Machines as things a user manages: the machines in a folder of machines
// (the default machine's folder holds them all), the state each is in, and
// the removal of one. The state is read without taking any lock, so looking
// never stops a copy of Corvane that starts meanwhile.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace corvane {

enum class MachineState {
  AtRest,    // no run holds it and no journal waits
  Running,   // a run of Corvane holds its lock
  Switched,  // no run holds it, but a run's recovery journal waits
};

struct MachineStatus {
  MachineState state = MachineState::AtRest;
  pid_t pid = 0;  // of the run holding it; 0 when not known
};

struct MachineListing {
  std::string name;
  std::filesystem::path folder;
  MachineStatus status;
};

// Whether the folder holds a machine (its machine.ini); a machine that is
// damaged otherwise still is one, to be listed and removed.
bool HoldsMachine(const std::filesystem::path& folder);

MachineStatus StatusOf(const std::filesystem::path& machineFolder);

// The machines in the folder, by name; none when it is not there. Folders
// that hold no machine and the hidden ones (a machine being made) are left
// out.
std::vector<MachineListing> ListMachines(const std::filesystem::path& machinesFolder);

// What remove did. A machine is removed whole, with the machine's lock held
// so that no copy can start on it meanwhile, and only when no copy runs on
// it and no journal waits (the machine would stay switched for good).
// Folders outside it that its machine.ini names as drives are left, and so
// are the places its links lead to.
enum class RemoveResult { Removed, NotAMachine, Link, Running, Switched, Failed };

struct RemoveOutcome {
  RemoveResult result = RemoveResult::Failed;
  pid_t pid = 0;      // Running: the run's, when known
  std::string error;  // Failed: what went wrong
};

RemoveOutcome RemoveMachine(const std::filesystem::path& machineFolder);

// The state as list shows it: "at rest", "running, pid N",
// "switched, awaiting recovery".
std::string StatusText(const MachineStatus& status);

}  // namespace corvane
