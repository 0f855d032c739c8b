#pragma once
// The entries of one host folder as read once, and which of them a DOS name
// stands for: an upper-case 8.3 name the first host name in sorted order that
// upper-cases to it, an alias the entry it is presented for (ShortNames.h).

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {

// What an entry is, as the folder's listing tells it.
enum class EntryKind : uint8_t { Directory, Link, Other, Unknown };

struct FolderEntry {
  std::string hostName;
  EntryKind kind = EntryKind::Unknown;
};

class FolderListing {
 public:
  // Reads folder's entries afresh, without "." and "..", and its stat (of the
  // folder read) into info. 0, or the host errno.
  int Read(const std::string& folder, struct ::stat& info);
  // Sorts the entries and indexes their names, for a listing that is kept and
  // asked again.
  void Index();
  // The entry dosName (upper case) stands for, or none. Before Index, one
  // pass over the names.
  const FolderEntry* Find(const std::string& dosName);

  std::size_t size() const { return entries_.size(); }

 private:
  void Sort();

  std::vector<FolderEntry> entries_;  // in sorted host-name order once sorted
  bool sorted_ = false;
  // Upper-cased valid 8.3 host name to the first entry in sorted order that
  // upper-cases to it; present once indexed.
  std::optional<std::unordered_map<std::string, std::size_t>> byUpperName_;
  // DOS alias to entry, worked out the first time an alias is asked.
  std::optional<std::unordered_map<std::string, std::size_t>> byAlias_;
};

}  // namespace corvane
