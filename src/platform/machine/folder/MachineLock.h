#pragma once
// The machine's single-copy lock: an exclusive flock on corvane.lock in the
// machine folder, held by a run of Corvane for its whole run and by
// `corvane-machine reboot` while it puts the machine back. The kernel drops
// it when the process ends in any way, so a holder that crashed never
// leaves it behind, and the file itself may stay.

#include <filesystem>
#include <optional>

#include "platform/machine/folder/MachineResult.h"

namespace corvane {

class MachineLock {
 public:
  // Tries once, without waiting: none when another process holds it; the
  // error names the lock file when it cannot be opened or locked.
  static MachineResult<std::optional<MachineLock>> TryAcquire(
      const std::filesystem::path& machineFolder);

  // The process that holds the lock of machineFolder now, as the kernel's
  // table of locks names it; none when nobody holds it (or it cannot tell).
  static std::optional<long> Holder(const std::filesystem::path& machineFolder);

  MachineLock(MachineLock&& other) noexcept;
  MachineLock& operator=(MachineLock&& other) noexcept;
  MachineLock(const MachineLock&) = delete;
  MachineLock& operator=(const MachineLock&) = delete;
  ~MachineLock();

 private:
  explicit MachineLock(int fd) : fd_(fd) {}

  int fd_;
};

}  // namespace corvane
