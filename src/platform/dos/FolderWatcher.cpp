#include "platform/dos/FolderWatcher.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace corvane {
namespace {

constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW | IN_ONLYDIR;
constexpr uint32_t kGoneMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
constexpr uint32_t kEntryMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr char kMountTable[] = "/proc/self/mountinfo";

// Local disk and memory file systems, where every change goes through this
// kernel and is noticed. An overlay counts: its layers must not change
// beneath it while it is mounted.
bool SeenWhole(const struct ::statfs& volume) {
  switch (static_cast<unsigned long>(volume.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 alike
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case REISERFS_SUPER_MAGIC:
    case NILFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

}  // namespace

FolderWatcher::FolderWatcher()
    : notify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
      mounts_(::open(kMountTable, O_RDONLY | O_CLOEXEC)) {
  UniqueFd poll(::epoll_create1(EPOLL_CLOEXEC));
  if (!notify_ || !mounts_ || !poll) return;
  struct ::epoll_event queued {};
  queued.events = EPOLLIN;
  queued.data.fd = notify_.get();
  // The mount table reads as always ready; a change shows as a priority event.
  struct ::epoll_event changed {};
  changed.events = EPOLLPRI;
  changed.data.fd = mounts_.get();
  if (::epoll_ctl(poll.get(), EPOLL_CTL_ADD, notify_.get(), &queued) == 0 &&
      ::epoll_ctl(poll.get(), EPOLL_CTL_ADD, mounts_.get(), &changed) == 0)
    poll_ = std::move(poll);
}

int FolderWatcher::Add(const std::string& folder, bool attributes) {
  struct ::statfs volume {};
  if (::statfs(folder.c_str(), &volume) != 0) return -1;
  if (!SeenWhole(volume)) {
    errno = EXDEV;
    return -1;
  }
  return ::inotify_add_watch(notify_.get(), folder.c_str(),
                             attributes ? kWatchMask | IN_ATTRIB : kWatchMask);
}

void FolderWatcher::Remove(int watch) {
  ::inotify_rm_watch(notify_.get(), watch);
}

bool FolderWatcher::Drain(std::vector<FolderNotice>& notices) {
  std::array<struct ::epoll_event, 2> ready{};
  int count = 0;
  do {
    count = ::epoll_wait(poll_.get(), ready.data(), static_cast<int>(ready.size()), 0);
  } while (count < 0 && errno == EINTR);
  if (count == 0) return true;
  if (count < 0) return false;
  bool kept = true;
  for (int i = 0; i < count; ++i)
    if (ready[i].data.fd == mounts_.get()) kept = false;
  // Events are whole in every read; the buffer holds at least one of the
  // largest.
  alignas(struct ::inotify_event) std::array<char, std::size_t{16} * 1024> buffer;
  for (;;) {
    ssize_t got = ::read(notify_.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) break;
    if (got <= 0) return false;
    for (ssize_t at = 0; at < got;) {
      struct ::inotify_event event;
      std::memcpy(&event, buffer.data() + at, sizeof event);
      const char* name = buffer.data() + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      if (event.mask & IN_Q_OVERFLOW) {
        kept = false;
        continue;
      }
      FolderNotice notice;
      notice.watch = event.wd;
      if (event.len != 0) notice.name = name;  // zero-padded
      if (event.mask & kGoneMask || (event.len == 0 && event.mask & IN_ATTRIB))
        notice.kind = FolderNotice::Kind::Gone;
      else if (event.mask & kEntryMask)
        notice.kind = FolderNotice::Kind::Entry;
      else
        notice.kind = FolderNotice::Kind::EntryAttributes;
      notices.push_back(std::move(notice));
    }
  }
  return kept;
}

}  // namespace corvane
