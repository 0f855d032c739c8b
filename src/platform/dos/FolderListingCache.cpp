#include "platform/dos/FolderListingCache.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/dos/ShortNames.h"
#include "platform/text/AsciiCase.h"

namespace corvane {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Whether host, upper-cased (ASCII), is upper.
bool UpperEquals(std::string_view host, std::string_view upper) {
  if (host.size() != upper.size()) return false;
  for (std::size_t i = 0; i < host.size(); ++i) {
    if (UpperAscii(host[i]) != upper[i]) return false;
  }
  return true;
}

}  // namespace

FolderListingCache::Answer FolderListingCache::Find(const std::string& folder,
                                                    const struct ::stat& info,
                                                    const std::string& dosName,
                                                    std::string& hostName) {
  auto found = listings_.find(folder);
  if (found == listings_.end()) return Answer::Unknown;
  Listing& listing = found->second;
  if (!(listing.stamp == HostStamp::Of(info))) return Answer::Unknown;
  return AnswerFrom(listing, dosName, hostName);
}

std::optional<FolderListingCache::Answer> FolderListingCache::Read(const std::string& folder,
                                                                   const std::string& dosName,
                                                                   std::string& hostName,
                                                                   int& error) {
  // The clock is read before the folder, so a change made while it is read
  // is stamped no earlier than this.
  struct ::timespec readAt = clock_();
  Listing listing;
  struct ::stat info {};
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir || ::fstat(::dirfd(dir.get()), &info) != 0) {
    error = errno;
    listings_.erase(folder);
    return std::nullopt;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view name(entry->d_name);
    if (name != "." && name != "..") listing.sortedNames.emplace_back(name);
    errno = 0;
  }
  if (errno != 0) {
    error = errno;
    listings_.erase(folder);
    return std::nullopt;
  }
  ++listingsRead_;
  listing.stamp = HostStamp::Of(info);
  if (!SettledBefore(info, readAt)) {
    // Not worth keeping: answered from the names as they are.
    listings_.erase(folder);
    return AnswerOnce(listing.sortedNames, dosName, hostName);
  }
  std::sort(listing.sortedNames.begin(), listing.sortedNames.end());
  for (const std::string& name : listing.sortedNames) {
    // Only valid 8.3 names can match a DOS name letter case aside; the
    // first in sorted order wins, as in the folder's presentation.
    if (IsShortName(name)) listing.byUpperName.emplace(UpperAscii(name), name);
  }
  // Past the limit one listing makes room: whichever, so that a walk over
  // more folders than fit still finds most of them kept.
  if (listings_.size() >= kFolderLimit && !listings_.count(folder))
    listings_.erase(listings_.begin());
  Listing& kept = listings_[folder] = std::move(listing);
  return AnswerFrom(kept, dosName, hostName);
}

FolderListingCache::Answer FolderListingCache::AnswerOnce(std::vector<std::string>& names,
                                                          const std::string& dosName,
                                                          std::string& hostName) {
  bool found = false;
  for (const std::string& name : names) {
    if (UpperEquals(name, dosName) && (!found || name < hostName)) {
      hostName = name;
      found = true;
    }
  }
  if (found) return Answer::Found;
  if (dosName.find('~') == std::string::npos) return Answer::Missing;
  std::sort(names.begin(), names.end());
  std::vector<std::string> dosNames = PresentShortNames(names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (dosNames[i] == dosName) {
      hostName = names[i];
      return Answer::Found;
    }
  }
  return Answer::Missing;
}

FolderListingCache::Answer FolderListingCache::AnswerFrom(Listing& listing,
                                                          const std::string& dosName,
                                                          std::string& hostName) const {
  if (auto found = listing.byUpperName.find(dosName); found != listing.byUpperName.end()) {
    hostName = found->second;
    return Answer::Found;
  }
  // Valid 8.3 names never go to aliases; only an alias needs the names of
  // the whole folder.
  if (dosName.find('~') == std::string::npos) return Answer::Missing;
  if (!listing.byAlias) {
    std::vector<std::string> dosNames = PresentShortNames(listing.sortedNames);
    listing.byAlias.emplace();
    for (std::size_t i = 0; i < dosNames.size(); ++i)
      if (!dosNames[i].empty()) listing.byAlias->emplace(dosNames[i], listing.sortedNames[i]);
  }
  auto found = listing.byAlias->find(dosName);
  if (found == listing.byAlias->end()) return Answer::Missing;
  hostName = found->second;
  return Answer::Found;
}

}  // namespace corvane
