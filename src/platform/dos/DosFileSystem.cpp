/*
 * Answers DOS file calls from host folders, one folder per drive letter. A call first runs its
 * text through Parse, which works on text alone and yields a mapped drive and a component list;
 * ResolveHostPath then looks that list up beneath the drive's folder, using the shared listings_.
 * Paths meant for opening or creating can also be held through HoldOnDrive. Current directories
 * are kept per drive as DOS text, so they are resolved anew at each use.
 */
#include "platform/dos/DosFileSystem.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/dos/DosErrors.h"
#include "platform/dos/DosPath.h"
#include "platform/dos/HeldFolder.h"
#include "platform/dos/HostDirectory.h"
#include "platform/dos/ShortNames.h"
#include "platform/text/AsciiCase.h"

namespace corvane {
namespace {

constexpr int kDriveCount = 26;
constexpr uint32_t kBytesPerSector = 512;

char Letter(int drive) {
  return static_cast<char>('A' + drive);
}

// Clamps instead of wrapping: a count of 4294967296 becomes 4294967295, where a plain cast would
// give 0.
uint32_t Saturate(unsigned long long value) {
  return value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                      : static_cast<uint32_t>(value);
}

}  // namespace

DosFileSystem::DosFileSystem(const DriveMap& drives, FolderListingCache::Watching watching)
    : userId_(::geteuid()), groupId_(::getegid()), listings_(HostClockNow, watching) {
  // Keys are folded to upper case and non-letters dropped. With both 'c' and 'C' given, 'c' wins,
  // because the map yields it later.
  for (const auto& [letter, folder] : drives) {
    char upper = UpperAscii(letter);
    if (upper >= 'A' && upper <= 'Z') drives_[upper] = folder;
  }
  // Without a C: drive the lowest mapped letter becomes current: with only D: and F: mapped,
  // currentDrive_ goes from 2 to 3. With no drives at all it stays 2, and Parse then finds no
  // drive.
  if (!HasDrive(Letter(currentDrive_)) && !drives_.empty())
    currentDrive_ = drives_.begin()->first - 'A';
}

bool DosFileSystem::HasDrive(char letter) const {
  return drives_.count(UpperAscii(letter)) != 0;
}

void DosFileSystem::SelectDisk(int drive) {
  if (drive >= 0 && drive < kDriveCount && HasDrive(Letter(drive))) currentDrive_ = drive;
}

std::string DosFileSystem::CurrentDirOf(char drive) const {
  auto found = currentDirs_.find(drive);
  return found != currentDirs_.end() ? found->second : std::string("\\");
}

int DosFileSystem::Parse(std::string_view dosPath, bool allowEmpty, char& drive,
                         std::vector<std::string>& components) const {
  if (dosPath.empty() && !allowEmpty) return DOS_ENOENT;
  DosDriveSplit split = SplitDrive(dosPath, Letter(currentDrive_));
  if (split.drive == 0 || !HasDrive(split.drive)) return DOS_ENOENT;
  drive = split.drive;
  components.clear();
  // A path without a leading separator starts from its own drive's directory: with D: at \DOS,
  // "D:X.TXT" gives DOS, X.TXT. The stored text holds no "..", so replaying it cannot fail.
  if (split.rest.empty() || !IsDosSeparator(split.rest.front()))
    ApplyDosComponents(components, CurrentDirOf(drive));
  if (!ApplyDosComponents(components, split.rest)) return DOS_ENOENT;
  return 0;
}

bool DosFileSystem::ChangeDirectory(std::string_view dosPath) {
  char drive = 0;
  std::vector<std::string> components;
  if (int error = Parse(dosPath, false, drive, components)) return Fail(error);
  ResolvedHost folder;
  if (int error = ResolveHostPath(drives_.at(drive).native(), components, folder, listings_))
    return Fail(error);
  if (!S_ISDIR(folder.info.st_mode)) return Fail(DOS_ENOENT);
  // Only reached once the folder is known to exist, so a failed change keeps the old directory.
  currentDirs_[drive] = JoinDosDirectory(components);
  return true;
}

std::optional<std::string> DosFileSystem::CurrentDirectory(int drive) const {
  // Numbers here count from 1, with 0 for the current drive, unlike SelectDisk: 3 becomes 2, hence
  // 'C'.
  int number = drive == 0 ? currentDrive_ : drive - 1;
  if (number < 0 || number >= kDriveCount || !HasDrive(Letter(number))) return std::nullopt;
  return std::string{Letter(number), ':'} + CurrentDirOf(Letter(number));
}

bool DosFileSystem::MakeDirectory(std::string_view dosPath) {
  char drive = 0;
  std::vector<std::string> components;
  if (int error = Parse(dosPath, false, drive, components)) return Fail(error);
  // DOS refuses an existing name (the root too) as a denied access.
  if (components.empty()) return Fail(DOS_EACCES);
  const std::string& root = drives_.at(drive).native();
  ResolvedHost existing;
  int error = ResolveHostPath(root, components, existing, listings_);
  if (error == 0) return Fail(DOS_EACCES);
  // ENOENT does not tell whether the last name or a folder above it is missing, so the parent is
  // resolved on its own below; a missing parent then fails, which keeps this to one level.
  if (error != DOS_ENOENT) return Fail(error);
  std::string name = std::move(components.back());
  components.pop_back();
  ResolvedHost parent;
  if (int parentError = ResolveHostPath(root, components, parent, listings_))
    return Fail(parentError);
  if (!S_ISDIR(parent.info.st_mode) || !IsShortName(name)) return Fail(DOS_ENOENT);
  HeldFile held;
  if (!HoldOnDrive(drive, parent.path + "/" + name, held)) return false;
  // EEXIST here means the name appeared after the look-up; it is answered like the existing name
  // above, not with the DOS_EEXIST that DosErrorFromErrno would give.
  if (int made = MakeHeldFolder(held))
    return Fail(made == EEXIST ? DOS_EACCES : DosErrorFromErrno(made));
  return true;
}

std::optional<uint8_t> DosFileSystem::GetFileAttributes(std::string_view dosPath) {
  char drive = 0;
  std::vector<std::string> components;
  int error = Parse(dosPath, false, drive, components);
  // The root has no directory entry of its own, so DOS finds no attributes.
  if (error == 0 && components.empty()) error = DOS_ENOENT;
  ResolvedHost entry;
  // Guarded by error because drives_.at throws for an unmapped letter, and drive is still 0 when
  // Parse refuses the drive.
  if (error == 0) error = ResolveHostPath(drives_.at(drive).native(), components, entry, listings_);
  if (error != 0) {
    lastError_ = error;
    return std::nullopt;
  }
  return DosAttributes(entry.info, entry.hostName, userId_, groupId_);
}

std::optional<DiskFree> DosFileSystem::GetDiskFree(int drive) {
  int number = drive == 0 ? currentDrive_ : drive - 1;
  // DOS's free-space call knows one failure, an invalid drive, and the
  // run-time reports it as EINVAL; a drive whose folder cannot be asked is
  // as good as missing.
  struct ::statvfs volume {};
  if (number < 0 || number >= kDriveCount || !HasDrive(Letter(number)) ||
      ::statvfs(drives_.at(Letter(number)).c_str(), &volume) != 0) {
    lastError_ = DOS_EINVAL;
    return std::nullopt;
  }
  unsigned long long unit = volume.f_frsize != 0 ? volume.f_frsize : volume.f_bsize;
  // A 4096-byte unit becomes a cluster of 8 sectors and block counts pass through. A unit that is
  // no multiple of 512 is recounted in one-sector clusters: 10 blocks of 1000 bytes give 19. A
  // unit of 0 also goes that way and yields 0 clusters.
  bool whole = unit != 0 && unit % kBytesPerSector == 0;
  auto clusters = [&](unsigned long long blocks) {
    return Saturate(whole ? blocks : blocks * unit / kBytesPerSector);
  };
  DiskFree free;
  free.bytesPerSector = kBytesPerSector;
  free.sectorsPerCluster = whole ? Saturate(unit / kBytesPerSector) : 1;
  free.totalClusters = clusters(volume.f_blocks);
  free.freeClusters = clusters(volume.f_bavail);
  return free;
}

std::optional<std::filesystem::path> DosFileSystem::HostPath(std::string_view dosPath,
                                                             bool forCreate) {
  char drive = 0;
  return HostPathOn(dosPath, forCreate, drive);
}

bool DosFileSystem::HoldPath(std::string_view dosPath, bool forCreate, HeldFile& held) {
  char drive = 0;
  std::optional<std::filesystem::path> host = HostPathOn(dosPath, forCreate, drive);
  return host && HoldOnDrive(drive, host->native(), held);
}

bool DosFileSystem::HoldOnDrive(char drive, const std::string& host, HeldFile& held) {
  // HoldBeneath reports host errno values. EXDEV needs singling out, since DosErrorFromErrno would
  // turn it into DOS_EXDEV instead of a missing file.
  int error = HoldBeneath(drives_.at(drive).native(), host, held);
  if (error == 0) return true;
  // A way out of the drive, or a folder changed into a link since the
  // check: as a link out of the drive, nothing is there.
  return Fail(error == EXDEV || error == ELOOP || error == ENOTDIR ? DOS_ENOENT
                                                                   : DosErrorFromErrno(error));
}

std::optional<std::filesystem::path> DosFileSystem::HostPathOn(std::string_view dosPath,
                                                               bool forCreate, char& drive) {
  std::vector<std::string> components;
  if (int error = Parse(dosPath, false, drive, components)) {
    lastError_ = error;
    return std::nullopt;
  }
  const std::string& root = drives_.at(drive).native();
  ResolvedHost entry;
  int error = ResolveHostPath(root, components, entry, listings_);
  if (error == 0) return std::filesystem::path(entry.path);
  // Only a missing entry may be new, and the root has no last name to split off; inside, error
  // takes over the parent's result.
  if (forCreate && error == DOS_ENOENT && !components.empty()) {
    std::string name = std::move(components.back());
    components.pop_back();
    ResolvedHost parent;
    error = ResolveHostPath(root, components, parent, listings_);
    if (error == 0 && (!S_ISDIR(parent.info.st_mode) || !IsShortName(name))) error = DOS_ENOENT;
    // Only a name that is not there at all is new: one that is there but did
    // not resolve (a link leading out of the drive, or nowhere) stays refused.
    std::string created = parent.path + "/" + name;
    if (error == 0) {
      struct ::stat info {};
      // lstat does not follow links, so a dangling link counts as present and is not handed out as
      // a new name.
      if (::lstat(created.c_str(), &info) == 0) {
        // Made since the look-up (by another process): what is there now.
        components.push_back(std::move(name));
        error = ResolveHostPath(root, components, entry, listings_);
        if (error == 0) return std::filesystem::path(entry.path);
        error = DOS_ENOENT;
      } else if (errno != ENOENT) {
        error = DosErrorFromErrno(errno);
      }
    }
    if (error == 0) return std::filesystem::path(created);
  }
  lastError_ = error;
  return std::nullopt;
}

std::optional<std::string> DosFileSystem::FullDosPath(std::string_view dosPath) const {
  char drive = 0;
  std::vector<std::string> components;
  // An empty text is allowed and gives the current directory. Nothing is looked up, so the names
  // need not exist; ".." above the root gives none, as a missing drive does.
  if (Parse(dosPath, true, drive, components) != 0) return std::nullopt;
  return JoinDosPath(drive, components);
}

}  // namespace corvane
