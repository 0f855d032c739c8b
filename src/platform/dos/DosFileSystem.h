#pragma once
// DOS drives and files over host folders: a drive map (letter to host
// folder), DOS path resolution onto host names without regard to case,
// 8.3 presentation with short aliases, current drive and directories,
// attributes, free space, find first / find next, and the run-time's last
// error number. Every failing call sets lastError() to a DOS C run-time
// error number (DosErrors.h); a successful call leaves it as it was.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/FolderListingCache.h"

namespace corvane {

struct HeldFile;

constexpr uint8_t ATTR_READONLY = 0x01;
constexpr uint8_t ATTR_HIDDEN = 0x02;
constexpr uint8_t ATTR_SYSTEM = 0x04;
constexpr uint8_t ATTR_VOLUME = 0x08;
constexpr uint8_t ATTR_DIRECTORY = 0x10;
constexpr uint8_t ATTR_ARCHIVE = 0x20;

// Drive letter (upper case 'A'..'Z') to host folder.
using DriveMap = std::map<char, std::filesystem::path>;

struct DiskFree {
  uint32_t totalClusters = 0;
  uint32_t freeClusters = 0;
  uint32_t sectorsPerCluster = 0;
  uint32_t bytesPerSector = 0;
};

struct FindEntry {
  std::string name;  // as DOS presents it: upper-case 8.3, or a short alias
  uint8_t attributes = 0;
  uint32_t size = 0;
};

// State of one find first / find next search.
struct FindState {
  std::vector<FindEntry> entries;
  std::size_t next = 0;
};

class DosFileSystem {
 public:
  // watching is Never for a file system that serves a few lookups and goes
  // (watching folders pays only over many lookups, and ending the watches
  // makes the host wait several milliseconds for their release), Deferred
  // for a program's own (FolderListingCache.h).
  explicit DosFileSystem(
      const DriveMap& drives,
      FolderListingCache::Watching watching = FolderListingCache::Watching::WhereTheHostAllows);

  const DriveMap& drives() const { return drives_; }
  bool HasDrive(char letter) const;  // either case

  // Current drive: 0 = A.
  int CurrentDrive() const { return currentDrive_; }
  // Select disk: 0 = A; a number naming no drive leaves the current drive.
  void SelectDisk(int drive);
  // Change directory: sets the current directory of the drive the path
  // names (not the current drive). False and lastError() on failure.
  bool ChangeDirectory(std::string_view dosPath);
  // Current directory of a drive (0 = current drive, 1 = A), as "C:\\DOS".
  std::optional<std::string> CurrentDirectory(int drive = 0) const;
  // Make one directory level. False and lastError() on failure.
  bool MakeDirectory(std::string_view dosPath);

  // DOS Get File Attributes; none (and lastError()) on failure. The root
  // of a drive fails, as on DOS.
  std::optional<uint8_t> GetFileAttributes(std::string_view dosPath);
  // DOS Get Disk Free Space: drive 0 = current, 1 = A. An invalid drive
  // fails with DOS_EINVAL, as the run-time's _dos_getdiskfree fails.
  std::optional<DiskFree> GetDiskFree(int drive);

  // Find first with a DOS wildcard pattern on 8.3 names and an attribute
  // filter (directory, hidden, system entries only when asked; plain files
  // always). False when nothing is found.
  bool FindFirst(std::string_view pattern, uint8_t attributes, FindState& state, FindEntry& entry);
  bool FindNext(FindState& state, FindEntry& entry);

  // The host path a DOS path names. With forCreate the last component may
  // be missing (it is then taken as typed, upper-cased and cut to 8.3), its
  // folder must exist. None (and lastError()) when the drive or a folder is
  // missing, or when the path leads out of the drive's folder.
  std::optional<std::filesystem::path> HostPath(std::string_view dosPath, bool forCreate = false);
  // What opens, creates or replaces a file: the check of HostPath and the
  // hold of the file's folder in one step, so that nothing changed in the
  // drive meanwhile leads out of it (HeldFolder.h). False and lastError() on
  // failure.
  bool HoldPath(std::string_view dosPath, bool forCreate, HeldFile& held);
  // The full DOS form of a path ("C:\\DOS\\X.PTH"), resolved against the
  // current drive and directory; none for a missing drive.
  std::optional<std::string> FullDosPath(std::string_view dosPath) const;

  int lastError() const { return lastError_; }
  void setLastError(int number) { lastError_ = number; }

 private:
  // Takes a DOS path apart against the current drive and directories: its
  // drive letter and its upper-case components below the root. 0, or a DOS
  // error number (a missing drive, ".." above the root, an empty text unless
  // allowEmpty).
  int Parse(std::string_view dosPath, bool allowEmpty, char& drive,
            std::vector<std::string>& components) const;
  std::string CurrentDirOf(char drive) const;
  // HostPath, with the drive it names.
  std::optional<std::filesystem::path> HostPathOn(std::string_view dosPath, bool forCreate,
                                                  char& drive);
  // Holds host's folder beneath the drive's. False and lastError() on failure.
  bool HoldOnDrive(char drive, const std::string& host, HeldFile& held);
  bool Fail(int number) {
    lastError_ = number;
    return false;
  }

  DriveMap drives_;
  int currentDrive_ = 2;                     // C:
  std::map<char, std::string> currentDirs_;  // per drive, "\\" or "\\DOS"
  int lastError_ = 0;
  unsigned userId_ = 0;  // whose write permission makes a file writable
  unsigned groupId_ = 0;
  // What the case-blind lookup learned of the drives' folders.
  FolderListingCache listings_;
};

}  // namespace corvane
