#pragma once
// One running copy per machine: the machine's lock (MachineLock.h), held
// for the whole run.

#include <filesystem>
#include <string_view>

#include "app/StartupResult.h"
#include "platform/machine/folder/MachineLock.h"

namespace corvane {

constexpr std::string_view kAlreadyRunningText = "Corvane is already running on this machine";

namespace InstanceLock {

// Tries once, without waiting. Another copy holding the lock ends the
// start as AlreadyRunning; a lock file that cannot be had fails it.
StartupResult<MachineLock> Acquire(const std::filesystem::path& machineFolder);

}  // namespace InstanceLock

}  // namespace corvane
