#include "platform/dos/FolderListing.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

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

EntryKind KindOf(unsigned char type) {
  switch (type) {
    case DT_DIR:
      return EntryKind::Directory;
    case DT_LNK:
      return EntryKind::Link;
    case DT_UNKNOWN:
      return EntryKind::Unknown;
    default:
      return EntryKind::Other;
  }
}

}  // namespace

int FolderListing::Read(const std::string& folder, struct ::stat& info) {
  entries_.clear();
  sorted_ = false;
  byUpperName_.reset();
  byAlias_.reset();
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir || ::fstat(::dirfd(dir.get()), &info) != 0) return errno;
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view name(entry->d_name);
    if (name != "." && name != "..") entries_.push_back({std::string(name), KindOf(entry->d_type)});
    errno = 0;
  }
  return errno;
}

void FolderListing::Sort() {
  if (sorted_) return;
  std::sort(entries_.begin(), entries_.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.hostName < b.hostName; });
  sorted_ = true;
}

void FolderListing::Index() {
  if (byUpperName_) return;
  Sort();
  byUpperName_.emplace();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // Only valid 8.3 names can match a DOS name letter case aside; the first
    // in sorted order wins, as in the folder's presentation.
    if (IsShortName(entries_[i].hostName))
      byUpperName_->emplace(UpperAscii(entries_[i].hostName), i);
  }
}

const FolderEntry* FolderListing::Find(const std::string& dosName) {
  if (byUpperName_) {
    if (auto found = byUpperName_->find(dosName); found != byUpperName_->end())
      return &entries_[found->second];
  } else {
    const FolderEntry* first = nullptr;
    for (const FolderEntry& entry : entries_) {
      if (UpperEquals(entry.hostName, dosName) && (!first || entry.hostName < first->hostName))
        first = &entry;
    }
    if (first) return first;
  }
  // Valid 8.3 names never go to aliases; only an alias needs the names of
  // the whole folder.
  if (dosName.find('~') == std::string::npos) return nullptr;
  if (!byAlias_) {
    Sort();
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const FolderEntry& entry : entries_) names.push_back(entry.hostName);
    std::vector<std::string> dosNames = PresentShortNames(names);
    byAlias_.emplace();
    for (std::size_t i = 0; i < dosNames.size(); ++i)
      if (!dosNames[i].empty()) byAlias_->emplace(std::move(dosNames[i]), i);
  }
  auto found = byAlias_->find(dosName);
  return found == byAlias_->end() ? nullptr : &entries_[found->second];
}

}  // namespace corvane
