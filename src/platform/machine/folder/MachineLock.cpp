#include "platform/machine/folder/MachineLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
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

std::optional<MachineLock::Holder> MachineLock::HolderIn(std::string_view locks, unsigned major,
                                                         unsigned minor, uint64_t inode) {
  std::istringstream lines{std::string(locks)};
  std::string line;
  std::optional<Holder> sameInode;
  while (std::getline(lines, line)) {
    // "N: FLOCK  ADVISORY  WRITE PID MA:MI:INODE START END", the device
    // numbers in hexadecimal; a waiter's line has "->" after the number.
    std::istringstream words(line);
    std::string number, kind, mode, access, pid, file;
    words >> number >> kind;
    if (kind == "->") continue;
    words >> mode >> access >> pid >> file;
    if (kind != "FLOCK" || access != "WRITE") continue;
    unsigned fileMajor = 0, fileMinor = 0;
    unsigned long long fileInode = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%llu", &fileMajor, &fileMinor, &fileInode) != 3) continue;
    if (fileInode != inode) continue;
    Holder holder;
    holder.pid = static_cast<pid_t>(std::strtol(pid.c_str(), nullptr, 10));
    if (fileMajor == major && fileMinor == minor) return holder;
    // An overlay shows its own device but the inode of the file beneath.
    if (!sameInode) sameInode = holder;
  }
  return sameInode;
}

std::optional<MachineLock::Holder> MachineLock::FindHolder(
    const std::filesystem::path& machineFolder) {
  struct stat status {};
  if (::lstat((machineFolder / kInstanceLockName).c_str(), &status) != 0) return std::nullopt;
  std::ifstream in("/proc/locks");
  const std::string locks((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return HolderIn(locks, major(status.st_dev), minor(status.st_dev), status.st_ino);
}

MachineLock::MachineLock(MachineLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), clearMark_(std::exchange(other.clearMark_, false)) {}

MachineLock& MachineLock::operator=(MachineLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    clearMark_ = std::exchange(other.clearMark_, false);
  }
  return *this;
}

MachineLock::~MachineLock() {
  Release();
}

bool MachineLock::MarkRun() {
  char last = '0';
  const ssize_t got = ::pread(fd_, &last, 1, 0);
  // A mark that cannot be read is taken for a run that died: the start
  // then only looks for what such a run leaves.
  const bool ended = got == 0 || (got == 1 && last != '1');
  clearMark_ = ::pwrite(fd_, "1", 1, 0) == 1 && ended;
  return ended;
}

void MachineLock::Release() {
  if (fd_ < 0) return;
  if (clearMark_) {
    ssize_t cleared = ::pwrite(fd_, "0", 1, 0);
    (void)cleared;
  }
  ::close(fd_);
}

}  // namespace corvane
