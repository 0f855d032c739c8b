#pragma once
// One host folder as DOS sees it: its entries in sorted host-name order, each
// with the name DOS presents for it (ShortNames.h), and the resolution of DOS
// path components onto host names below a drive's folder.

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct HostEntry {
  std::string hostName;
  std::string dosName;
};

// Reads a folder's entries without "." and "..". 0, or the host errno.
int ReadHostDirectory(const std::string& folder, std::vector<HostEntry>& entries);

struct ResolvedHost {
  std::string path;      // the host path
  std::string hostName;  // its last host name; empty for the drive's folder
  struct ::stat info {};
};

// Whether path, with every symbolic link in it followed, is root or lies
// below it; false when either cannot be resolved.
bool StaysInside(const std::string& root, const std::string& path);

class FolderListingCache;

// Resolves upper-case DOS components below root (FolderListingCache.h).
// Through watched folders a path walks from listing to listing with no stat,
// and is remembered while nothing watched changes; its last entry is taken as
// it is now (one lstat). Through stamped folders it goes one step a
// component: from the folder's kept listing while the folder's stat shows it
// unchanged, else the exact spelling first (one lstat), and only where that
// misses, the folder's listing read afresh (and kept) for the entry whose DOS
// name is the component. Only folder entries are walked through unlooked-at;
// a symbolic link is stepped into with a check, and one that leads out of
// root resolves to nothing (DOS_ENOENT), so no DOS path reaches a host file
// outside its drive's folder. 0, or a DOS error number.
int ResolveHostPath(const std::string& root, const std::vector<std::string>& components,
                    ResolvedHost& resolved, FolderListingCache& listings);

// The DOS attributes of a host entry: directory; read-only when the write
// permission that applies to the user (owner's for the owner and for root,
// group's for the group, others' else) is not given; hidden for a host name
// beginning with ".".
uint8_t DosAttributes(const struct ::stat& info, std::string_view hostName, unsigned userId,
                      unsigned groupId);

}  // namespace corvane
