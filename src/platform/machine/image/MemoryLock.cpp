#include "platform/machine/image/MemoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace corvane {

MachineResult<MemoryLock> MemoryLock::Open(const std::filesystem::path& machineFolder) {
  const auto file = machineFolder / kMemoryLockName;
  // Never through a link: a link in its place could make any file the lock.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return MachineError{file.string() + ": cannot be opened: " + std::strerror(errno)};
  }
  return MemoryLock(fd);
}

MemoryLock MemoryLock::None() {
  return MemoryLock(-1);
}

MemoryLock::MemoryLock(MemoryLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), depth_(std::exchange(other.depth_, 0)) {}

MemoryLock& MemoryLock::operator=(MemoryLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    depth_ = std::exchange(other.depth_, 0);
  }
  return *this;
}

MemoryLock::~MemoryLock() {
  if (fd_ >= 0) ::close(fd_);  // drops a hold, too
}

void MemoryLock::Acquire() {
  if (fd_ < 0) return;
  // Only an interruption ends the wait early; a descriptor the lock cannot
  // be taken on (it never fails for a regular file we opened) is left as
  // it is rather than blocking the program for good.
  while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

void MemoryLock::Release() {
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

void MemoryLock::Lock() {
  if (depth_++ == 0) Acquire();
}

void MemoryLock::Unlock() {
  if (depth_ == 0) return;
  if (--depth_ == 0) Release();
}

MemoryLock::Suspend::Suspend(MemoryLock& lock) : lock_(&lock), depth_(lock.depth_) {
  if (depth_ > 0) {
    lock_->depth_ = 0;
    lock_->Release();
  }
}

MemoryLock::Suspend::~Suspend() {
  if (depth_ > 0) {
    lock_->Acquire();
    lock_->depth_ = depth_;
  }
}

}  // namespace corvane
