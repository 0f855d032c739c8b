#pragma once
// What a host file's or folder's stat tells of its last change, for keeping
// what was read of it while it is unchanged. Timestamps come in clock ticks
// (and whole seconds on some file systems), so a change made in the tick of
// the last one may leave them as they were: what was read within that window
// of the last change proves nothing and is read again.

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdint>

namespace corvane {

struct HostStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  nlink_t links = 0;
  struct ::timespec modified {};
  struct ::timespec changed {};

  static HostStamp Of(const struct ::stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_nlink, info.st_mtim, info.st_ctim};
  }
  bool operator==(const HostStamp& other) const {
    auto same = [](const struct ::timespec& a, const struct ::timespec& b) {
      return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return device == other.device && inode == other.inode && size == other.size &&
           links == other.links && same(modified, other.modified) && same(changed, other.changed);
  }
};

// How long after a change a stamp is taken as settled: more than a clock
// tick and the coarsest timestamps in use (2 s).
constexpr int64_t kSettleNanoseconds = 2'000'000'000;

inline int64_t Nanoseconds(const struct ::timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// The wall clock that file systems stamp changes with.
inline struct ::timespec HostClockNow() {
  struct ::timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

// Whether what was read at readAt (taken before the read) can be trusted to
// show a later change by a new stamp: the last change (contents or entry)
// lies far enough before it.
inline bool SettledBefore(const struct ::stat& info, const struct ::timespec& readAt) {
  const int64_t last = std::max(Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim));
  return last + kSettleNanoseconds < Nanoseconds(readAt);
}

}  // namespace corvane
