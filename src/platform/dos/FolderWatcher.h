#pragma once
// The host's notices of changes to folders (Linux inotify), and of changes to
// the mount table, which change what a path reaches without a notice on any
// folder. The kernel queues a notice before the call that made the change
// returns, so finding none pending proves every watched folder as it was, as
// surely as a fresh stat of each would, at the cost of one call for all.
//
// The queue belongs to the process that opened it: a forked child that
// drained it would take the parent's notices.

#include <string>
#include <vector>

#include "platform/dos/HeldFolder.h"

namespace corvane {

struct FolderNotice {
  enum class Kind {
    Entry,            // an entry made, removed or renamed (name says which)
    EntryAttributes,  // an entry's attributes or link count changed
    Gone,  // the folder itself moved, removed, unmounted, changed in attributes, or unwatched
  };
  int watch = -1;
  Kind kind = Kind::Entry;
  std::string name;  // the entry's, for Entry and EntryAttributes
};

class FolderWatcher {
 public:
  FolderWatcher();
  // False where the host gives no such notices.
  bool works() const { return static_cast<bool>(poll_); }

  // Watches the folder at path (a link there is refused, not followed):
  // its entries made, removed or renamed, and its own move or removal; with
  // attributes also a change of its own attributes (its permissions) or its
  // entries'. That costs the kernel a pass over every entry it has cached of
  // the folder, which in a busy folder (the temporary folder) can take many
  // milliseconds, so folders that are only on the way to others go without.
  // A folder on a file system that may change without the kernel seeing it
  // (network and FUSE file systems, anything not known to be local) is
  // refused with EXDEV. The watch number (the same for a folder already
  // watched), or -1 and errno.
  int Add(const std::string& folder, bool attributes);
  void Remove(int watch);
  // Takes what was noticed since the last call into notices; with nothing
  // pending this costs one call to the host. False when track was lost (the
  // queue overflowed, or the mount table changed): every watched folder may
  // have changed.
  bool Drain(std::vector<FolderNotice>& notices);

 private:
  UniqueFd notify_;  // the inotify queue
  UniqueFd mounts_;  // the mount table, which signals a change
  UniqueFd poll_;    // both, so that one call asks them at once; none when unusable
};

}  // namespace corvane
