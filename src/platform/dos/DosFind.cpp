// Find first and find next of DosFileSystem.
#include <sys/stat.h>

#include <limits>

#include "platform/dos/DosErrors.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/dos/DosPath.h"
#include "platform/dos/DosWildcard.h"
#include "platform/dos/HostDirectory.h"

namespace corvane {
namespace {

// Entries with any of these bits are found only when the search asks for them.
constexpr uint8_t kAskedBits = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;

uint32_t FileSize(const struct ::stat& info) {
  if (S_ISDIR(info.st_mode) || info.st_size < 0) return 0;
  auto size = static_cast<unsigned long long>(info.st_size);
  return size > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                     : static_cast<uint32_t>(size);
}

}  // namespace

bool DosFileSystem::FindFirst(std::string_view pattern, uint8_t attributes, FindState& state,
                              FindEntry& entry) {
  state.entries.clear();
  state.next = 0;
  std::string_view folderText;
  std::string_view last = pattern;
  std::size_t cut = pattern.find_last_of("\\/");
  if (cut != std::string_view::npos) {
    folderText = pattern.substr(0, cut + 1);
    last = pattern.substr(cut + 1);
  } else if (pattern.size() >= 2 && pattern[1] == ':') {
    folderText = pattern.substr(0, 2);
    last = pattern.substr(2);
  }
  // Wildcards count only in the last component.
  if (DosWildcard::HasWildcard(folderText)) return Fail(DOS_ENOENT);
  auto wildcard = DosWildcard::Parse(last);
  if (!wildcard) return Fail(DOS_ENOENT);
  char drive = 0;
  std::vector<std::string> components;
  if (int error = Parse(folderText, true, drive, components)) return Fail(error);
  ResolvedHost folder;
  const std::string& root = drives_.at(drive).native();
  if (int error = ResolveHostPath(root, components, folder, listings_)) return Fail(error);
  if (!S_ISDIR(folder.info.st_mode)) return Fail(DOS_ENOENT);
  std::vector<HostEntry> hostEntries;
  if (int error = ReadHostDirectory(folder.path, hostEntries))
    return Fail(DosErrorFromErrno(error));

  auto offer = [&](const std::string& dosName, uint8_t found, uint32_t size) {
    if ((found & kAskedBits & ~attributes) == 0) state.entries.push_back({dosName, found, size});
  };
  // A root has no "." and "..".
  if (!components.empty()) {
    for (const char* dots : {".", ".."})
      if (wildcard->Matches(dots)) offer(dots, ATTR_DIRECTORY, 0);
  }
  for (const HostEntry& host : hostEntries) {
    if (!wildcard->Matches(host.dosName)) continue;
    std::string path = folder.path + "/" + host.hostName;
    struct ::stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;
    // A link is found as what it leads to, and only when that lies in the drive.
    if (S_ISLNK(info.st_mode) && (!StaysInside(root, path) || ::stat(path.c_str(), &info) != 0))
      continue;
    offer(host.dosName, DosAttributes(info, host.hostName, userId_, groupId_), FileSize(info));
  }
  return FindNext(state, entry);
}

bool DosFileSystem::FindNext(FindState& state, FindEntry& entry) {
  // "No more files" is ENOENT in the run-time.
  if (state.next >= state.entries.size()) return Fail(DOS_ENOENT);
  entry = state.entries[state.next++];
  return true;
}

}  // namespace corvane
