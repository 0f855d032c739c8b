#include "platform/dos/HostDirectory.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/dos/DosErrors.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/dos/FolderListingCache.h"
#include "platform/dos/ShortNames.h"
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
  // The stat of the folder a step looks into: the step before took it, the
  // drive's folder needs one of its own when a listing of it is kept.
  bool folderKnown = false;
  for (const std::string& name : components) {
    // Every DOS name, alias or not, is a valid 8.3 name.
    if (!IsShortName(name)) return DOS_ENOENT;
    std::string folder = resolved.path;
    std::string hostName;
    FolderListingCache::Answer answer = FolderListingCache::Answer::Unknown;
    if (listings.Holds(folder)) {
      if (!folderKnown) {
        if (int error = StatInto(folder, resolved)) return DosErrorFromErrno(error);
      }
      answer = listings.Find(folder, resolved.info, name, hostName);
    }
    if (answer == FolderListingCache::Answer::Unknown) {
      // Drive folders hold upper-case names, so the name as typed usually
      // exists as it is. An all-capitals valid 8.3 host name always presents
      // as itself, so this hit is the entry the listing would give.
      std::string exact = folder + "/" + name;
      int error = StepInto(root, exact, resolved);
      if (error == 0) {
        resolved.path = std::move(exact);
        resolved.hostName = name;
        folderKnown = true;
        continue;
      }
      if (error == kOutside) return DOS_ENOENT;
      if (error != ENOENT && error != ENOTDIR) return DosErrorFromErrno(error);
      std::optional<FolderListingCache::Answer> read = listings.Read(folder, name, hostName, error);
      if (!read) return DosErrorFromErrno(error);
      answer = *read;
    }
    if (answer == FolderListingCache::Answer::Missing) return DOS_ENOENT;
    resolved.path = folder + "/" + hostName;
    resolved.hostName = hostName;
    int error = StepInto(root, resolved.path, resolved);
    if (error == kOutside) return DOS_ENOENT;
    if (error != 0) return DosErrorFromErrno(error);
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
