#include "platform/machine/folder/MachineLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/machine/folder/MachineFolder.h"

namespace corvane {

MachineResult<std::optional<MachineLock>> MachineLock::TryAcquire(
    const std::filesystem::path& machineFolder) {
  const std::filesystem::path file = machineFolder / kInstanceLockName;
  // Never through a link: a link in its place could make any file the lock.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return MachineError{"Cannot open the lock file " + file.string() + ": " + std::strerror(errno)};
  }
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return std::optional<MachineLock>(MachineLock(fd));
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) return std::optional<MachineLock>();
  return MachineError{"Cannot lock the lock file " + file.string() + ": " + std::strerror(error)};
}

MachineLock::MachineLock(MachineLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

MachineLock& MachineLock::operator=(MachineLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

MachineLock::~MachineLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace corvane
