#pragma once
// The machine's single-copy lock: an exclusive flock on corvane.lock in the
// machine folder, held by a run of Corvane for its whole run and by
// `corvane-machine reboot` while it puts the machine back. The kernel drops
// it when the process ends in any way, so a holder that crashed never
// leaves it behind, and the file itself may stay.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/machine/folder/MachineResult.h"

namespace corvane {

class MachineLock {
 public:
  // Tries once, without waiting: none when another process holds it; the
  // error names the lock file when it cannot be opened or locked.
  static MachineResult<std::optional<MachineLock>> TryAcquire(
      const std::filesystem::path& machineFolder);

  // Whether a process holds the lock now, and which: the kernel's table of
  // locks (/proc/locks) is read, the lock is not tried, so that looking
  // never gets in the way of a copy that starts meanwhile. pid is 0 when
  // the table does not name the holder (another pid namespace).
  struct Holder {
    pid_t pid = 0;
  };
  static std::optional<Holder> FindHolder(const std::filesystem::path& machineFolder);
  // The holder of an exclusive flock on the file (device and inode) in a
  // text laid out as /proc/locks.
  static std::optional<Holder> HolderIn(std::string_view locks, unsigned major, unsigned minor,
                                        uint64_t inode);

  // Marks the lock file while a run has the machine: its first byte says
  // whether the run that marked it last ended ('0') or is still going, or
  // died ('1'). Returns whether the last marked run ended, which a lock
  // file that says nothing (new, or kept by a program that does not mark)
  // counts as; the mark is cleared when the lock is let go, after a run
  // that died only once CleanedUp says that what it left is gone (a start
  // that fails before then leaves the next start to look). Without fsync:
  // a run killed leaves its mark in the page cache, and a machine that
  // stopped leaves the run's recovery journal, which says as much.
  bool MarkRun();
  void CleanedUp() { clearMark_ = true; }

  MachineLock(MachineLock&& other) noexcept;
  MachineLock& operator=(MachineLock&& other) noexcept;
  MachineLock(const MachineLock&) = delete;
  MachineLock& operator=(const MachineLock&) = delete;
  ~MachineLock();

 private:
  explicit MachineLock(int fd) : fd_(fd) {}
  void Release();

  int fd_;
  bool clearMark_ = false;  // when the lock is let go
};

}  // namespace corvane
