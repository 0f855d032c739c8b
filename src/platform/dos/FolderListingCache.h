#pragma once
// What the case-blind lookup learned about host folders: each folder's
// listing, reused while the folder is unchanged, as known in one of two ways.
//
// Watched (WatchedFolders.h): where the host notices changes, a drive's
// folders are watched and a lookup takes in the notices once; a listing
// stands, with no stat of its folder, till a notice drops it.
//
// Stamped: elsewhere (watching is off, or the drive's folder or a folder
// on the way cannot be watched), a listing is kept with the folder's
// identity and timestamps as they were when it was read, and reused while
// the folder's stat still shows the same. A listing read in the same clock
// tick as the folder's last change proves nothing (a second change in that
// tick leaves the timestamps as they were), so such a listing is never
// reused (nor kept), only read again.
//
// Either way no answer from here is ever staler than a fresh look at the
// folder.
//
// A program's own cache watches only once it has run a while (Deferred): a
// short run, as a script's single command, would pay for watches it never
// uses, and for their release when it ends, for which the host makes it wait
// several milliseconds.

#include <sys/stat.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/dos/FolderListing.h"
#include "platform/dos/HostStamp.h"
#include "platform/dos/ResolutionMemo.h"

namespace corvane {

class WatchedFolders;

class FolderListingCache {
 public:
  // The wall clock that file systems stamp changes with (HostStamp.h).
  using Clock = std::function<struct ::timespec()>;
  // Deferred: as WhereTheHostAllows from kWatchDelayNanoseconds after the
  // cache is made, stamped before.
  enum class Watching { Never, WhereTheHostAllows, Deferred };
  static constexpr int64_t kWatchDelayNanoseconds = 500'000'000;
  // Stamped folders kept at most.
  static constexpr std::size_t kFolderLimit = 4096;

  explicit FolderListingCache(Clock clock = HostClockNow,
                              Watching watching = Watching::WhereTheHostAllows);
  FolderListingCache(FolderListingCache&&) noexcept;
  FolderListingCache& operator=(FolderListingCache&&) noexcept;
  ~FolderListingCache();

  // Once a lookup, before anything is asked: the watched folders with every
  // notice taken in, or none when nothing is watched.
  WatchedFolders* Watched();
  // What was resolved through the watched folders alone.
  ResolutionMemo& memo() { return memo_; }

  enum class Answer { Found, Missing, Unknown };

  // The host name that the upper-case DOS name stands for in a stamped
  // folder, from its listing when one is kept and info (the folder's stat,
  // taken now) shows the folder unchanged since; Unknown otherwise.
  Answer Find(const std::string& folder, const struct ::stat& info, const std::string& dosName,
              std::string& hostName);
  // Whether a stamped listing of folder is kept (and its stat is worth taking).
  bool Holds(const std::string& folder) const { return listings_.count(folder) != 0; }
  // Reads folder afresh and answers from the new listing: Found or Missing,
  // or none with the host errno in error.
  std::optional<Answer> Read(const std::string& folder, const std::string& dosName,
                             std::string& hostName, int& error);

  // How many listings were read from the host: the tests' window on reuse.
  std::size_t listingsRead() const;

 private:
  // A listing read well after the folder's last change.
  struct Stamped {
    HostStamp stamp;
    FolderListing listing;
  };

  static Answer AnswerFrom(FolderListing& listing, const std::string& dosName,
                           std::string& hostName);

  Clock clock_;
  bool watching_;
  int64_t watchFrom_ = 0;                    // on clock_, in nanoseconds; 0 at once
  std::unique_ptr<WatchedFolders> watched_;  // made at the first lookup
  ResolutionMemo memo_;
  std::unordered_map<std::string, Stamped> listings_;
  std::size_t listingsRead_ = 0;
};

}  // namespace corvane
