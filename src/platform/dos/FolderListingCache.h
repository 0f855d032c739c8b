#pragma once
// What the case-blind lookup learned about host folders: each folder's
// listing, kept with the folder's identity and timestamps as they were when
// it was read, and reused while the folder still shows the same. A listing
// read in the same clock tick as the folder's last change proves nothing (a
// second change in that tick leaves the timestamps as they were), so such a
// listing is never reused (nor kept), only read again: no answer from here
// is ever staler than a fresh look at the folder.

#include <sys/stat.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos/HostStamp.h"

namespace corvane {

class FolderListingCache {
 public:
  // The wall clock that file systems stamp changes with (HostStamp.h).
  using Clock = std::function<struct ::timespec()>;
  // Folders kept at most.
  static constexpr std::size_t kFolderLimit = 4096;

  explicit FolderListingCache(Clock clock = HostClockNow) : clock_(std::move(clock)) {}

  enum class Answer { Found, Missing, Unknown };

  // The host name that the upper-case DOS name stands for in folder, from
  // the folder's listing when one is kept and info (the folder's stat, taken
  // now) shows the folder unchanged since; Unknown otherwise.
  Answer Find(const std::string& folder, const struct ::stat& info, const std::string& dosName,
              std::string& hostName);
  // Whether a listing of folder is kept (and its stat is worth taking).
  bool Holds(const std::string& folder) const { return listings_.count(folder) != 0; }
  // Reads folder afresh and answers from the new listing: Found or Missing,
  // or none with the host errno in error.
  std::optional<Answer> Read(const std::string& folder, const std::string& dosName,
                             std::string& hostName, int& error);

  // How many listings were read from the host: the tests' window on reuse.
  std::size_t listingsRead() const { return listingsRead_; }

 private:
  // A listing read well after the folder's last change.
  struct Listing {
    HostStamp stamp;
    // Sorted once the listing is kept.
    std::vector<std::string> sortedNames;
    // Upper-cased valid 8.3 host name to the first host name in sorted
    // order that upper-cases to it.
    std::unordered_map<std::string, std::string> byUpperName;
    // DOS alias to host name, worked out the first time an alias is asked.
    std::optional<std::unordered_map<std::string, std::string>> byAlias;
  };

  // The answer of names read once (in any order), without keeping them.
  static Answer AnswerOnce(std::vector<std::string>& names, const std::string& dosName,
                           std::string& hostName);
  Answer AnswerFrom(Listing& listing, const std::string& dosName, std::string& hostName) const;

  Clock clock_;
  std::unordered_map<std::string, Listing> listings_;
  std::size_t listingsRead_ = 0;
};

}  // namespace corvane
