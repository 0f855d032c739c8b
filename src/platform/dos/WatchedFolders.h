#pragma once
// Host folders watched for changes (FolderWatcher.h), each by the path it was
// reached by, and the listings read of them since. A folder is watched only
// as an entry of a watched folder (a drive's folder below every folder above
// it, up to "/"), never through a link, so while its record stands nothing on
// the way to it has changed: its path still reaches it, and its listing is as
// it was, with no stat of its own.
//
// A notice drops what it may have made untrue: an entry made, removed or
// renamed drops its folder's listing and the record at that entry's path
// with everything below it; a changed entry's attributes drop the record at
// its path; a folder moved, removed or changed in attributes (its read
// permission) drops its record and everything below it; lost track drops
// everything. Folders only on the way to a drive are not watched for
// attributes (FolderWatcher::Add): a lookup sees a folder closed to searches
// on its way by the one lstat it makes through the whole path. A watch is
// added before its folder is read, so a change made while it is read is
// noticed too: no listing from here is ever staler than a fresh look at the
// folder.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dos/FolderListing.h"
#include "platform/dos/FolderWatcher.h"

namespace corvane {

class WatchedFolders {
 public:
  // Folders watched at most: the host's watches are shared by all the
  // user's programs.
  static constexpr std::size_t kFolderLimit = 2048;

  // One watched folder. A handle stays good till the next TakeNotices.
  struct Folder {
    std::string path;
    int watch = -1;
    // Whether changes of attributes are watched too: only folders that are
    // looked into, not those on the way to a drive (FolderWatcher::Add).
    bool attributes = false;
    Folder* parent = nullptr;  // none for "/"
    std::string name;          // its entry's in parent
    std::unordered_map<std::string, Folder*> children;
    // Entries found not to be watchable, till a notice names them.
    std::unordered_set<std::string> unwatchable;
    std::optional<FolderListing> listing;
  };

  explicit WatchedFolders(std::size_t folderLimit = kFolderLimit) : folderLimit_(folderLimit) {}

  // False where the host gives no notices: nothing is watched then.
  bool works() const { return watcher_.works(); }

  // Takes in every notice since the last call. Once a lookup, before
  // anything is asked.
  void TakeNotices();
  // Watches root and every folder above it. None where that cannot be (a
  // path not absolute and plain, a link on the way, a folder that cannot be
  // watched): such a drive goes without.
  Folder* WatchRoot(const std::string& root);
  // Watches the folder entry name of folder. None where it cannot be.
  Folder* WatchChild(Folder& folder, const std::string& name);
  // The listing of folder, read now when none is kept; none when it cannot
  // be read.
  FolderListing* Listing(Folder& folder);

  // How many listings were read from the host: the tests' window on reuse.
  std::size_t listingsRead() const { return listingsRead_; }
  // How many times a folder's record or listing was dropped: what was
  // learned from the records stays true while this stays the same.
  uint64_t changes() const { return changes_; }
  // How many folders are watched.
  std::size_t size() const { return folders_.size(); }

 private:
  // Watches path as the entry name of parent (or "/" with no parent).
  Folder* Add(Folder* parent, const std::string& name, std::string path, bool attributes);
  // folder, with its attributes watched from now on; none when that cannot be.
  Folder* WithAttributes(Folder* folder);
  // Makes room for one more, keeping keep: some folder with nothing watched
  // below it goes.
  void MakeRoom(const Folder* keep);
  // Drops folder and everything below it.
  void Drop(Folder& folder);
  void DropAll();

  std::size_t folderLimit_;
  FolderWatcher watcher_;
  std::unordered_map<std::string, Folder> folders_;  // by path
  std::unordered_map<int, Folder*> byWatch_;
  std::unordered_set<std::string> unwatchableRoots_;
  std::vector<FolderNotice> notices_;
  std::size_t listingsRead_ = 0;
  uint64_t changes_ = 0;
};

}  // namespace corvane
