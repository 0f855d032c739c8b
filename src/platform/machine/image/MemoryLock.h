#pragma once
// The machine's memory lock: every change of more than one word to the
// shared image (a command line's store, a file operation, a switch, a launch
// request or a tick, a task change) holds it for its whole duration, so that
// nobody sees another's half-written block. Readers that need a whole block
// hold it too.
//
// It is an flock on a file in the machine folder: the kernel drops it when
// the holder's process ends in any way, so no dead process can leave it
// held, and closing another descriptor of the file does not drop it (as
// closing one drops a POSIX record lock). Each MemoryLock is one open file
// description: two of them exclude each other, even in one process, and
// one of them taken again while held only counts the depth. A hold is
// never kept across a modal box, a dialog or a wait for input: Suspend
// gives it up for such a time and takes it again.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/machine/folder/MachineResult.h"

namespace corvane {

constexpr std::string_view kMemoryLockName = "memory.lock";

class MemoryLock {
 public:
  // The lock of a machine folder (its file is made when missing).
  static MachineResult<MemoryLock> Open(const std::filesystem::path& machineFolder);
  // A lock that excludes nobody, for an image in memory.
  static MemoryLock None();

  MemoryLock(MemoryLock&& other) noexcept;
  MemoryLock& operator=(MemoryLock&& other) noexcept;
  MemoryLock(const MemoryLock&) = delete;
  MemoryLock& operator=(const MemoryLock&) = delete;
  ~MemoryLock();

  // Waits for the lock the first time; a nested take only counts.
  void Lock();
  void Unlock();
  int depth() const { return depth_; }

  // Held for a scope.
  class Hold {
   public:
    explicit Hold(MemoryLock& lock) : lock_(&lock) { lock_->Lock(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { lock_->Unlock(); }

   private:
    MemoryLock* lock_;
  };

  // Given up whole for a scope (a box, a dialog, a wait) and taken again
  // with the same depth at its end.
  class Suspend {
   public:
    explicit Suspend(MemoryLock& lock);
    Suspend(const Suspend&) = delete;
    Suspend& operator=(const Suspend&) = delete;
    ~Suspend();

   private:
    MemoryLock* lock_;
    int depth_;
  };

 private:
  explicit MemoryLock(int fd) : fd_(fd) {}
  void Acquire();
  void Release();

  int fd_ = -1;
  int depth_ = 0;
};

}  // namespace corvane
