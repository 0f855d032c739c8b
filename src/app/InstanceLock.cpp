#include "app/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace corvane {

InstanceLock::InstanceLock(Outcome outcome, int fd, std::string error)
    : outcome_(outcome), fd_(fd), error_(std::move(error)) {}

InstanceLock InstanceLock::Acquire(const std::filesystem::path& machineFolder) {
  std::filesystem::path file = machineFolder / kInstanceLockName;
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    return InstanceLock(Outcome::Failed, -1,
                        "Cannot open the lock file " + file.string() + ": " + std::strerror(errno));
  }
  int result;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return InstanceLock(Outcome::Acquired, fd, {});
  int error = errno;
  close(fd);
  if (error == EWOULDBLOCK) return InstanceLock(Outcome::Held, -1, {});
  return InstanceLock(Outcome::Failed, -1,
                      "Cannot lock the lock file " + file.string() + ": " + std::strerror(error));
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : outcome_(other.outcome_),
      fd_(std::exchange(other.fd_, -1)),
      error_(std::move(other.error_)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    outcome_ = other.outcome_;
    fd_ = std::exchange(other.fd_, -1);
    error_ = std::move(other.error_);
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace corvane
