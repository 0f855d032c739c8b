// The machine's memory lock: it excludes other holders (other processes and
// other openings in this one), counts nested takes, is left free by a holder
// that dies and is given up whole while suspended. The machine's single-copy
// lock names its holder and carries a run's mark.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/HostTempFolder.h"
#include "platform/machine/folder/MachineLock.h"
#include "platform/machine/image/MemoryLock.h"

namespace corvane::testing {
namespace {

MemoryLock OpenLock(const HostTempFolder& temp) {
  auto lock = MemoryLock::Open(temp.path());
  EXPECT_TRUE(lock) << lock.error();
  return std::move(lock).value();
}

// Whether another opening of the lock's file could take it now.
bool IsFree(const HostTempFolder& temp) {
  const int fd = open((temp.path() / kMemoryLockName).c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

TEST(MemoryLockTest, NestedTakesCountAndOnlyTheLastReleaseFrees) {
  HostTempFolder temp;
  MemoryLock lock = OpenLock(temp);
  EXPECT_TRUE(IsFree(temp));
  lock.Lock();
  lock.Lock();
  EXPECT_EQ(lock.depth(), 2);
  lock.Unlock();
  EXPECT_FALSE(IsFree(temp)) << "released while still held once";
  lock.Unlock();
  EXPECT_TRUE(IsFree(temp));
  lock.Unlock();  // one too many changes nothing
  EXPECT_EQ(lock.depth(), 0);
}

TEST(MemoryLockTest, TwoOpeningsInOneProcessExcludeEachOther) {
  HostTempFolder temp;
  MemoryLock first = OpenLock(temp);
  MemoryLock second = OpenLock(temp);
  MemoryLock::Hold hold(first);
  const int fd = open((temp.path() / kMemoryLockName).c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);  // closing another descriptor of the file keeps the hold
  EXPECT_FALSE(IsFree(temp));
}

TEST(MemoryLockTest, SuspendGivesItUpWholeAndTakesItBackWithItsDepth) {
  HostTempFolder temp;
  MemoryLock lock = OpenLock(temp);
  MemoryLock::Hold outer(lock);
  MemoryLock::Hold inner(lock);
  {
    MemoryLock::Suspend box(lock);
    EXPECT_EQ(lock.depth(), 0);
    EXPECT_TRUE(IsFree(temp));
  }
  EXPECT_EQ(lock.depth(), 2);
  EXPECT_FALSE(IsFree(temp));
}

TEST(MemoryLockTest, AProcessThatDiesHoldingItLeavesItFree) {
  HostTempFolder temp;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto lock = MemoryLock::Open(temp.path());
    if (!lock) _exit(2);
    lock.value().Lock();
    (void)!write(ready[1], "x", 1);
    pause();  // killed while holding it
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_FALSE(IsFree(temp)) << "the lock did not exclude another process";
  kill(child, SIGKILL);
  int status;
  waitpid(child, &status, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_TRUE(IsFree(temp));
}

// corvane-machine list names the run holding a machine by reading the
// kernel's lock table; only an exclusive flock on that very file counts.
TEST(MachineLockHolderTest, TheHolderIsTheExclusiveFlockOfThatFile) {
  struct Case {
    std::string locks;
    std::optional<pid_t> pid;
  };
  const std::string mine = "fe:01:4242";
  const Case cases[] = {
      {"1: FLOCK  ADVISORY  WRITE 700 " + mine + " 0 EOF\n", 700},
      {"1: POSIX  ADVISORY  WRITE 1 fe:01:77 0 EOF\n"
       "2: FLOCK  ADVISORY  WRITE 701 " +
           mine + " 0 EOF\n",
       701},
      // A waiter's line, a shared lock, a POSIX lock, other files.
      {"1: FLOCK  ADVISORY  WRITE 5 fe:01:77 0 EOF\n"
       "1: -> FLOCK  ADVISORY  WRITE 6 " +
           mine + " 0 EOF\n",
       std::nullopt},
      {"3: FLOCK  ADVISORY  READ 7 " + mine + " 0 EOF\n", std::nullopt},
      {"4: POSIX  ADVISORY  WRITE 8 " + mine + " 0 EOF\n", std::nullopt},
      // An overlay shows its own device: the inode alone is taken when no
      // line names the device too.
      {"5: FLOCK  ADVISORY  WRITE 9 fe:02:4242 0 EOF\n", 9},
      {"5: FLOCK  ADVISORY  WRITE 9 fe:02:4242 0 EOF\n"
       "6: FLOCK  ADVISORY  WRITE 10 " +
           mine + " 0 EOF\n",
       10},
      {"6: FLOCK  ADVISORY  WRITE 9 fe:01:42420 0 EOF\n", std::nullopt},
      {"", std::nullopt},
      {"garbage\n7: FLOCK\n", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto holder = MachineLock::HolderIn(c.locks, 0xfe, 1, 4242);
    EXPECT_EQ(holder.has_value(), c.pid.has_value()) << c.locks;
    if (holder && c.pid) {
      EXPECT_EQ(holder->pid, *c.pid) << c.locks;
    }
  }
}

TEST(MachineLockHolderTest, AHeldLockIsFoundWithItsHolder) {
  HostTempFolder folder;
  EXPECT_FALSE(MachineLock::FindHolder(folder.path()));
  auto lock = MachineLock::TryAcquire(folder.path());
  ASSERT_TRUE(lock && lock.value());
  const auto holder = MachineLock::FindHolder(folder.path());
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->pid, ::getpid());
  lock.value().reset();
  EXPECT_FALSE(MachineLock::FindHolder(folder.path()));
}

// A run's mark on the lock file tells the next holder whether the last run
// ended: a new file and a lock let go say so; a holder that died does not,
// and its mark stays until a later holder has cleaned up after it.
TEST(MachineLockMarkTest, OnlyAHolderThatDiedMarkedLeavesItsMark) {
  HostTempFolder folder;
  auto mark = [&] {
    auto lock = MachineLock::TryAcquire(folder.path());
    EXPECT_TRUE(lock && lock.value());
    return lock.value()->MarkRun();
  };
  EXPECT_TRUE(mark());  // a new lock file
  EXPECT_TRUE(mark());  // the last run let its lock go
  const pid_t dying = fork();
  ASSERT_GE(dying, 0);
  if (dying == 0) {
    auto lock = MachineLock::TryAcquire(folder.path());
    const bool marked = lock && lock.value() && lock.value()->MarkRun();
    _exit(marked ? 0 : 1);  // without letting the lock go
  }
  int status = 0;
  ASSERT_EQ(waitpid(dying, &status, 0), dying);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(mark());  // the run that died, and a start that did not clean up after it
  EXPECT_FALSE(mark());  // so the next start looks again
  {
    auto lock = MachineLock::TryAcquire(folder.path());
    ASSERT_TRUE(lock && lock.value());
    EXPECT_FALSE(lock.value()->MarkRun());
    lock.value()->CleanedUp();
  }
  EXPECT_TRUE(mark());  // the one that cleaned up ended
  {
    // A holder that does not mark leaves the mark as it was.
    auto lock = MachineLock::TryAcquire(folder.path());
    ASSERT_TRUE(lock && lock.value());
  }
  EXPECT_TRUE(mark());
}

}  // namespace
}  // namespace corvane::testing
