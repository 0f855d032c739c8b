#include "platform/dos/HostDirectory.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/dos/DosErrors.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/dos/FolderListingCache.h"
#include "platform/dos/ResolutionMemo.h"
#include "platform/dos/ShortNames.h"
#include "platform/dos/WatchedFolders.h"
#include "platform/text/AsciiCase.h"

namespace corvane {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

struct FreeDeleter {
  void operator()(char* text) const { std::free(text); }
};

std::unique_ptr<char, FreeDeleter> RealPath(const std::string& path) {
  return std::unique_ptr<char, FreeDeleter>(::realpath(path.c_str(), nullptr));
}

int StatInto(const std::string& path, ResolvedHost& resolved) {
  return ::stat(path.c_str(), &resolved.info) == 0 ? 0 : errno;
}

}  // namespace

int ReadHostDirectory(const std::string& folder, std::vector<HostEntry>& entries) {
  entries.clear();
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return errno;
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  if (errno != 0) return errno;
  std::sort(names.begin(), names.end());
  std::vector<std::string> dosNames = PresentShortNames(names);
  entries.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!dosNames[i].empty()) entries.push_back({std::move(names[i]), std::move(dosNames[i])});
  return 0;
}

bool StaysInside(const std::string& root, const std::string& path) {
  auto realRoot = RealPath(root);
  auto realPath = RealPath(path);
  if (!realRoot || !realPath) return false;
  std::string_view folder(realRoot.get());
  std::string_view inside(realPath.get());
  if (folder == "/") return true;
  return inside.substr(0, folder.size()) == folder &&
         (inside.size() == folder.size() || inside[folder.size()] == '/');
}

namespace {

constexpr int kOutside = -2;

// One step of a resolution: the entry at path, below root. A symbolic link is
// followed only when where it leads lies in root (kOutside otherwise), so a
// walk that takes one step per component never leaves the drive, at one
// lstat a step where no link is met. 0, kOutside or the host errno.
int StepInto(const std::string& root, const std::string& path, ResolvedHost& resolved) {
  if (::lstat(path.c_str(), &resolved.info) != 0) return errno;
  if (!S_ISLNK(resolved.info.st_mode)) return 0;
  if (!StaysInside(root, path)) return kOutside;
  return StatInto(path, resolved);
}

// Takes the entry hostName at resolved.path as it is now. 0 or a DOS error
// number.
int TakePath(const std::string& root, const std::string& hostName, ResolvedHost& resolved) {
  resolved.hostName = hostName;
  int error = StepInto(root, resolved.path, resolved);
  if (error == kOutside) return DOS_ENOENT;
  return error == 0 ? 0 : DosErrorFromErrno(error);
}

// The same for the entry at path.
int TakeEntry(const std::string& root, std::string path, const std::string& hostName,
              ResolvedHost& resolved) {
  resolved.path = std::move(path);
  return TakePath(root, hostName, resolved);
}

// A name at path that its folder's listing lacks: missing, unless the way
// to it is now closed (a folder on it lost its search permission), as a
// fresh look trying the name would find.
int TakeMissing(const std::string& path) {
  struct ::stat info {};
  if (::lstat(path.c_str(), &info) == 0 || errno == ENOENT || errno == ENOTDIR) return DOS_ENOENT;
  return DosErrorFromErrno(errno);
}

// The last step of a path walked through watched folders alone.
int TakeLast(const std::string& root, const ResolutionMemo::Resolution& last,
             ResolvedHost& resolved) {
  return last.missing ? TakeMissing(last.path)
                      : TakeEntry(root, last.path, last.hostName, resolved);
}

// Where a walk through watched folders ended.
struct WatchedWalk {
  bool invalid = false;   // a component that is no DOS name
  std::size_t level = 0;  // the first component not walked
  // The entry components[level] found in the last folder walked, to be
  // taken as it is now, or the name its listing lacks; empty when that
  // folder's listing could not be read.
  std::string hostName;
  bool missing = false;
};

// Walks components through watched folders from folder (the one at
// resolved.path), for as long as their listings answer: a folder entry
// leads on to the next watched folder, with no stat; anything else (a link,
// a file, the last component, a folder that cannot be watched, a missing
// name) ends the walk.
WatchedWalk WalkWatched(const std::vector<std::string>& components, WatchedFolders& watched,
                        WatchedFolders::Folder* folder, ResolvedHost& resolved) {
  WatchedWalk walk;
  for (; walk.level < components.size(); ++walk.level) {
    const std::string& name = components[walk.level];
    // Every DOS name, alias or not, is a valid 8.3 name.
    if (!IsShortName(name)) {
      walk.invalid = true;
      break;
    }
    FolderListing* listing = watched.Listing(*folder);
    if (!listing) break;
    const FolderEntry* entry = listing->Find(name);
    if (!entry) {
      walk.hostName = name;
      walk.missing = true;
      break;
    }
    WatchedFolders::Folder* next = nullptr;
    if (walk.level + 1 < components.size() && entry->kind == EntryKind::Directory)
      next = watched.WatchChild(*folder, entry->hostName);
    if (!next) {
      walk.hostName = entry->hostName;
      break;
    }
    resolved.path = next->path;
    resolved.hostName = entry->hostName;
    folder = next;
  }
  return walk;
}

// Resolves components through watched folders as far as they go
// (WalkWatched); a path walked through them alone is remembered while they
// stay as they are, its last step taken as it is now. level is left at the
// first component the stamped steps are to resolve (none when done), and
// known tells whether resolved.info holds the stat of the folder there. 0 or
// a DOS error number.
int ResolveWatched(const std::string& root, const std::vector<std::string>& components,
                   FolderListingCache& listings, std::size_t& level, bool& known,
                   ResolvedHost& resolved) {
  WatchedFolders* watched = listings.Watched();
  if (!watched) return 0;
  level = components.size();
  if (const ResolutionMemo::Resolution* memo =
          listings.memo().Find(root, components, watched->changes()))
    return TakeLast(root, *memo, resolved);
  WatchedFolders::Folder* top = watched->WatchRoot(root);
  if (!top) {
    level = 0;
    return 0;
  }
  WatchedWalk walk = WalkWatched(components, *watched, top, resolved);
  if (walk.invalid) return DOS_ENOENT;
  if (walk.missing || (!walk.hostName.empty() && walk.level + 1 == components.size())) {
    ResolutionMemo::Resolution last{resolved.path + "/" + walk.hostName, walk.hostName,
                                    walk.missing};
    int error = TakeLast(root, last, resolved);
    listings.memo().Keep(watched->changes(), std::move(last));
    return error;
  }
  level = walk.level;
  if (walk.hostName.empty()) return 0;
  ++level;
  known = true;
  return TakeEntry(root, resolved.path + "/" + walk.hostName, walk.hostName, resolved);
}

}  // namespace

int ResolveHostPath(const std::string& root, const std::vector<std::string>& components,
                    ResolvedHost& resolved, FolderListingCache& listings) {
  resolved.hostName.clear();
  resolved.path = root;
  if (components.empty()) {
    // The drive's folder itself, wherever a link of the drive map leads.
    int error = StatInto(root, resolved);
    return error == 0 ? 0 : DosErrorFromErrno(error);
  }
  std::size_t level = 0;
  // The stat of the folder a step looks into: the step before took it, the
  // drive's folder needs one of its own when a listing of it is kept.
  bool folderKnown = false;
  if (int error = ResolveWatched(root, components, listings, level, folderKnown, resolved))
    return error;
  // The rest with stamped listings. resolved.path is the folder a step looks
  // into; the step extends it in place to the entry it takes.
  std::string& path = resolved.path;
  for (; level < components.size(); ++level) {
    const std::string& name = components[level];
    if (!IsShortName(name)) return DOS_ENOENT;
    const std::size_t folderEnd = path.size();
    std::string hostName;
    FolderListingCache::Answer answer = FolderListingCache::Answer::Unknown;
    if (listings.Holds(path)) {
      if (!folderKnown) {
        if (int error = StatInto(path, resolved)) return DosErrorFromErrno(error);
      }
      answer = listings.Find(path, resolved.info, name, hostName);
    }
    if (answer == FolderListingCache::Answer::Unknown) {
      // Drive folders hold upper-case names, so the name as typed usually
      // exists as it is. An all-capitals valid 8.3 host name always presents
      // as itself, so this hit is the entry the listing would give.
      path.append("/").append(name);
      int error = StepInto(root, path, resolved);
      if (error == 0) {
        resolved.hostName = name;
        folderKnown = true;
        continue;
      }
      path.resize(folderEnd);
      if (error == kOutside) return DOS_ENOENT;
      if (error != ENOENT && error != ENOTDIR) return DosErrorFromErrno(error);
      std::optional<FolderListingCache::Answer> read = listings.Read(path, name, hostName, error);
      if (!read) return DosErrorFromErrno(error);
      answer = *read;
    }
    if (answer == FolderListingCache::Answer::Missing) return DOS_ENOENT;
    path.append("/").append(hostName);
    if (int error = TakePath(root, hostName, resolved)) return error;
    folderKnown = true;
  }
  return 0;
}

uint8_t DosAttributes(const struct ::stat& info, std::string_view hostName, unsigned userId,
                      unsigned groupId) {
  uint8_t attributes = 0;
  if (S_ISDIR(info.st_mode)) attributes |= ATTR_DIRECTORY;
  mode_t write = S_IWOTH;
  if (userId == 0 || info.st_uid == userId)
    write = S_IWUSR;
  else if (info.st_gid == groupId)
    write = S_IWGRP;
  if ((info.st_mode & write) == 0) attributes |= ATTR_READONLY;
  if (!hostName.empty() && hostName.front() == '.') attributes |= ATTR_HIDDEN;
  return attributes;
}

}  // namespace corvane
