#include "platform/dos/FolderListingCache.h"

#include "platform/dos/WatchedFolders.h"

namespace corvane {

FolderListingCache::FolderListingCache(Clock clock, Watching watching)
    : clock_(std::move(clock)), watching_(watching != Watching::Never) {
  if (watching == Watching::Deferred) watchFrom_ = Nanoseconds(clock_()) + kWatchDelayNanoseconds;
}
FolderListingCache::FolderListingCache(FolderListingCache&&) noexcept = default;
FolderListingCache& FolderListingCache::operator=(FolderListingCache&&) noexcept = default;
FolderListingCache::~FolderListingCache() = default;

WatchedFolders* FolderListingCache::Watched() {
  if (!watching_) return nullptr;
  if (!watched_) {
    if (watchFrom_ != 0 && Nanoseconds(clock_()) < watchFrom_) return nullptr;
    watched_ = std::make_unique<WatchedFolders>();
    if (!watched_->works()) {
      watched_.reset();
      watching_ = false;
      return nullptr;
    }
  }
  watched_->TakeNotices();
  return watched_.get();
}

FolderListingCache::Answer FolderListingCache::Find(const std::string& folder,
                                                    const struct ::stat& info,
                                                    const std::string& dosName,
                                                    std::string& hostName) {
  auto found = listings_.find(folder);
  if (found == listings_.end()) return Answer::Unknown;
  Stamped& kept = found->second;
  if (!(kept.stamp == HostStamp::Of(info))) return Answer::Unknown;
  return AnswerFrom(kept.listing, dosName, hostName);
}

std::optional<FolderListingCache::Answer> FolderListingCache::Read(const std::string& folder,
                                                                   const std::string& dosName,
                                                                   std::string& hostName,
                                                                   int& error) {
  // The clock is read before the folder, so a change made while it is read
  // is stamped no earlier than this.
  struct ::timespec readAt = clock_();
  Stamped read;
  struct ::stat info {};
  error = read.listing.Read(folder, info);
  if (error != 0) {
    listings_.erase(folder);
    return std::nullopt;
  }
  ++listingsRead_;
  read.stamp = HostStamp::Of(info);
  if (!SettledBefore(info, readAt)) {
    // Not worth keeping: answered from the names as they are.
    listings_.erase(folder);
    return AnswerFrom(read.listing, dosName, hostName);
  }
  read.listing.Index();
  // Past the limit one listing makes room: whichever, so that a walk over
  // more folders than fit still finds most of them kept.
  if (listings_.size() >= kFolderLimit && !listings_.count(folder))
    listings_.erase(listings_.begin());
  Stamped& kept = listings_[folder] = std::move(read);
  return AnswerFrom(kept.listing, dosName, hostName);
}

FolderListingCache::Answer FolderListingCache::AnswerFrom(FolderListing& listing,
                                                          const std::string& dosName,
                                                          std::string& hostName) {
  const FolderEntry* entry = listing.Find(dosName);
  if (!entry) return Answer::Missing;
  hostName = entry->hostName;
  return Answer::Found;
}

std::size_t FolderListingCache::listingsRead() const {
  return listingsRead_ + (watched_ ? watched_->listingsRead() : 0);
}

}  // namespace corvane
