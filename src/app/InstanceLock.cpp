#include "app/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace corvane {

StartupResult<InstanceLock> InstanceLock::Acquire(const std::filesystem::path& machineFolder) {
  std::filesystem::path file = machineFolder / kInstanceLockName;
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    return StartupError{"Cannot open the lock file " + file.string() + ": " + std::strerror(errno)};
  }
  int result;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return InstanceLock(fd);
  int error = errno;
  close(fd);
  if (error == EWOULDBLOCK) {
    return StartupError{std::string(kAlreadyRunningText), StartupError::Ending::AlreadyRunning};
  }
  return StartupError{"Cannot lock the lock file " + file.string() + ": " + std::strerror(error)};
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace corvane
