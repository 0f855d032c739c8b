#pragma once
// One running copy per machine: an exclusive flock on a lock file in the
// machine folder, held for the whole run. The kernel drops the lock when
// the process ends in any way, so a copy that crashed never leaves it
// behind, and the file itself may stay.

#include <filesystem>
#include <string_view>

#include "app/StartupResult.h"
#include "platform/machine/MachineFolder.h"

namespace corvane {

constexpr std::string_view kAlreadyRunningText = "Corvane is already running on this machine";

class InstanceLock {
 public:
  // Tries once, without waiting. Another copy holding the lock ends the
  // start as AlreadyRunning; a lock file that cannot be had fails it.
  static StartupResult<InstanceLock> Acquire(const std::filesystem::path& machineFolder);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}

  int fd_;
};

}  // namespace corvane
