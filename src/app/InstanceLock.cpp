#include "app/InstanceLock.h"

#include <string>

namespace corvane::InstanceLock {

StartupResult<MachineLock> Acquire(const std::filesystem::path& machineFolder) {
  MachineResult<std::optional<MachineLock>> lock = MachineLock::TryAcquire(machineFolder);
  if (!lock) return StartupError{lock.error()};
  if (!lock.value()) {
    return StartupError{std::string(kAlreadyRunningText), StartupError::Ending::AlreadyRunning};
  }
  return std::move(*lock.value());
}

}  // namespace corvane::InstanceLock
