#include "platform/machine/folder/MachineLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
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

std::optional<long> MachineLock::Holder(const std::filesystem::path& machineFolder) {
  struct stat info {};
  if (::lstat((machineFolder / kInstanceLockName).c_str(), &info) != 0) return std::nullopt;
  // Lines as "1: FLOCK  ADVISORY  WRITE PID MAJOR:MINOR:INODE 0 EOF", the
  // device numbers in hexadecimal.
  std::ifstream locks("/proc/locks");
  std::string line;
  std::optional<long> sameInode;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, advisory, access, file;
    long pid = 0;
    if (!(fields >> number >> kind)) continue;
    if (kind == "->") fields >> kind;  // a waiter's line
    if (kind != "FLOCK" || !(fields >> advisory >> access >> pid >> file)) continue;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
    if (inode != info.st_ino || pid <= 0) continue;
    if (major == ::major(info.st_dev) && minor == ::minor(info.st_dev)) return pid;
    // An overlay shows its own device but the inode of the file beneath.
    if (!sameInode) sameInode = pid;
  }
  return sameInode;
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
