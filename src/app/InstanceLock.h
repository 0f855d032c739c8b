#pragma once
// One running copy per machine: an exclusive flock on a lock file in the
// machine folder, held for the whole run. The kernel drops the lock when
// the process ends in any way, so a copy that crashed never leaves it
// behind, and the file itself may stay.

#include <filesystem>
#include <optional>
#include <string>

namespace corvane {

constexpr std::string_view kInstanceLockName = "corvane.lock";

class InstanceLock {
 public:
  enum class Outcome {
    Acquired,
    Held,    // another copy runs on the machine
    Failed,  // the lock file cannot be opened
  };

  // Tries once, without waiting.
  static InstanceLock Acquire(const std::filesystem::path& machineFolder);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  Outcome outcome() const { return outcome_; }
  bool held() const { return outcome_ == Outcome::Acquired; }
  // Why the lock file could not be opened (Failed).
  const std::string& error() const { return error_; }

 private:
  InstanceLock(Outcome outcome, int fd, std::string error);

  Outcome outcome_;
  int fd_;
  std::string error_;
};

}  // namespace corvane
