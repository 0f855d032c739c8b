#include "platform/machine/folder/MachineFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <system_error>

#include "platform/HostProcess.h"
#include "platform/machine/image/BootState.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Format.h"
#include "platform/text/Profile.h"

namespace corvane {

namespace {

constexpr std::string_view kSettingsFileName = "quillon.ini";  // the settings layer's file
constexpr std::size_t kIniRoom = 4096;

MachineError Problem(const std::filesystem::path& file, const std::string& what) {
  return MachineError{file.string() + ": " + what};
}

bool IsEmptyDirectory(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_empty(folder, error) && !error;
}

constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

// ".NAME.new-": the temporary folders in which machines are made.
std::string HalfMadePrefix(const std::filesystem::path& folder) {
  return "." + folder.filename().string() + ".new-";
}

// A sibling of the folder that no other process uses; it carries the
// maker's process id, so that one left by a killed maker is known.
std::filesystem::path TemporarySibling(const std::filesystem::path& folder) {
  static std::atomic<unsigned> counter{0};
  return folder.parent_path() /
         (HalfMadePrefix(folder) + std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

bool MakePrivateFolder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), kPrivateFolder) != 0 && errno != EEXIST) return false;
  return ::chmod(folder.c_str(), kPrivateFolder) == 0;  // whatever the umask
}

bool WriteFile(const std::filesystem::path& file, const std::string& contents) {
  const int fd =
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kPrivateFile);
  if (fd < 0) return false;
  bool written = ::fchmod(fd, kPrivateFile) == 0;
  for (std::size_t done = 0; written && done < contents.size();) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      written = false;
    else
      done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && written;
}

// machine.ini decides where DOS writes on the host: one that another user
// owns or may write is refused, as ssh refuses such a config. The folder
// that holds it is held to the same rule, since a writer of the folder can
// put another machine.ini in its place.
std::optional<std::string> UnsafeOwnership(const std::filesystem::path& path,
                                           const struct ::stat& info, bool& byRoot) {
  const uid_t me = ::geteuid();
  if (info.st_uid != me && info.st_uid != 0) {
    return "belongs to another user (uid " + std::to_string(info.st_uid) +
           "), so it is not used; only its owner's machine may be opened";
  }
  if ((info.st_mode & kOthersWrite) != 0) {
    return "may be written by other users, so it is not used; make it the owner's only "
           "(chmod go-w " +
           path.string() + ")";
  }
  byRoot = info.st_uid != me;
  return std::nullopt;
}

// A machine of an earlier build was made with the umask's permissions.
std::optional<std::string> MakePrivate(const std::filesystem::path& folder,
                                       const struct ::stat& info) {
  if (info.st_uid != ::geteuid() || (info.st_mode & 077) == 0) return std::nullopt;
  if (::chmod(folder.c_str(), kPrivateFolder) != 0) return std::nullopt;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error) && !entry.is_symlink(error)) {
      ::chmod(entry.path().c_str(), kPrivateFile);
    }
  }
  return folder.string() +
         ": made private (the folder 0700, its files 0600), once, as machines "
         "are made now";
}

// The host folder lies inside the machine folder.
bool Inside(const std::filesystem::path& host, const std::filesystem::path& folder) {
  const auto relative = host.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

std::string NoMachine(const std::filesystem::path& given, std::string_view why) {
  return given.string() + ": no machine here (" + std::string(why) + "); " +
         FormatUnbounded(kMakeMachineHint, {given.string()});
}

}  // namespace

MachineFolder::MachineFolder(std::filesystem::path folder, MachineImage image,
                             MemoryLock memoryLock, DriveMap drives, std::string windowsDirectory,
                             std::filesystem::path settingsFile)
    : folder_(std::move(folder)),
      image_(std::move(image)),
      memoryLock_(std::move(memoryLock)),
      drives_(std::move(drives)),
      windowsDirectory_(std::move(windowsDirectory)),
      settingsFile_(std::move(settingsFile)) {}

std::size_t RemoveHalfMadeMachines(const std::filesystem::path& given) {
  std::error_code error;
  const auto folder = std::filesystem::absolute(given, error).lexically_normal();
  if (error || folder.filename().empty()) return 0;
  const std::string prefix = HalfMadePrefix(folder);
  std::size_t removed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    // ".NAME.new-PID-N"
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    long pid = 0;
    const auto [end, problem] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (problem != std::errc{} || end == rest.data() || *end != '-' || !HostProcessGone(pid))
      continue;
    std::error_code ignored;
    if (entry.is_directory(ignored) && !entry.is_symlink(ignored) &&
        std::filesystem::remove_all(entry.path(), ignored) > 0) {
      ++removed;
    }
  }
  return removed;
}

MachineResult<MachineFolder> MachineFolder::Open(const std::filesystem::path& given,
                                                 MachineAccess access) {
  std::error_code error;
  const auto folder = std::filesystem::absolute(given, error).lexically_normal();
  // One look at the folder and one at machine.ini serve every check below.
  struct ::stat folderInfo {};
  if (error || ::stat(folder.c_str(), &folderInfo) != 0) {
    return MachineError{NoMachine(given, "the folder does not exist")};
  }
  if (!S_ISDIR(folderInfo.st_mode)) {
    return MachineError{NoMachine(given, "not a folder")};
  }
  const auto ini = folder / kMachineIniName;
  struct ::stat iniInfo {};
  if (::stat(ini.c_str(), &iniInfo) != 0 || !S_ISREG(iniInfo.st_mode)) {
    return MachineError{NoMachine(given, ini.string() + " is missing")};
  }
  bool iniByRoot = false;
  bool folderByRoot = false;
  if (auto unsafe = UnsafeOwnership(folder, folderInfo, folderByRoot))
    return Problem(folder, *unsafe);
  if (auto unsafe = UnsafeOwnership(ini, iniInfo, iniByRoot)) return Problem(ini, *unsafe);

  const ProfileFile profile(ini);  // read once for every key below
  // Each letter's first setting in [Drives], from one pass over the section.
  std::array<std::optional<std::string_view>, 26> driveValues;
  for (const ProfileFile::Setting& setting : profile.SectionSettings(kDrivesSection)) {
    if (setting.key.size() != 1) continue;
    const char letter = UpperAscii(setting.key.front());
    if (letter < 'A' || letter > 'Z') continue;
    auto& value = driveValues[static_cast<std::size_t>(letter - 'A')];
    if (!value) value = setting.value.substr(0, kIniRoom);
  }
  DriveMap drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string_view value =
        driveValues[static_cast<std::size_t>(letter - 'A')].value_or(std::string_view());
    if (value.empty()) continue;
    const std::filesystem::path path(value);
    const auto host = (path.is_absolute() ? path : folder / path).lexically_normal();
    if (!std::filesystem::is_directory(host, error)) {
      return Problem(ini, std::string("the folder of drive ") + letter + ", " + host.string() +
                              ", does not exist");
    }
    // A host folder elsewhere is the owner's own choice, made in the
    // owner's own machine.ini.
    if (iniByRoot && !Inside(host, folder)) {
      return Problem(ini, std::string("drive ") + letter + " names " + host.string() +
                              ", outside the machine folder, in a file that is not its user's");
    }
    drives[letter] = host;
  }
  if (drives.empty()) return Problem(ini, "no drive in section [Drives]");

  std::string windows =
      profile.GetString(kWindowsSection, kWindowsDirectoryKey, kDefaultWindowsDirectory, kIniRoom);
  DosFileSystem dos(drives, FolderListingCache::Watching::Never);
  if (windows.size() < 3 || windows[1] != ':' || windows[2] != '\\' || !dos.HasDrive(windows[0])) {
    return Problem(ini, "the Windows directory " + windows +
                            " is not a full DOS path on one of the machine's drives");
  }
  // A place found for the settings file is in the Windows directory, which
  // is therefore there; only when none is found is the directory looked at
  // by itself, to say which is wrong.
  auto settings = dos.HostPath(windows + "\\" + std::string(kSettingsFileName), true);
  if (!settings) {
    const auto windowsHost = dos.HostPath(windows);
    if (!windowsHost || !std::filesystem::is_directory(*windowsHost, error)) {
      return Problem(ini, "the Windows directory " + windows + " does not exist");
    }
    return Problem(ini, "the settings file cannot be placed in " + windows);
  }
  const std::string pageNumber = profile.GetString(kWindowsSection, kCodePageKey, "1252", kIniRoom);
  const std::optional<CodePage> codePage = CodePageOfNumber(pageNumber);
  if (!codePage) {
    return Problem(ini, "the code page " + pageNumber + " is none of 1252, 437 and 850");
  }

  auto image = MachineImage::Open(folder / kMachineImageName, access);
  if (!image) return MachineError{image.error()};
  // A look at a folder that cannot be written goes without the lock: it
  // changes nothing, and may at worst see a block half-written.
  auto memoryLock = MemoryLock::Open(folder);
  if (!memoryLock && access == MachineAccess::ReadWrite) return MachineError{memoryLock.error()};
  MachineFolder machine(folder, std::move(image).value(),
                        memoryLock ? std::move(memoryLock).value() : MemoryLock::None(),
                        std::move(drives), std::move(windows), *settings);
  machine.codePage_ = *codePage;
  // No listing of the parent folder here: its size is not the machine's to
  // control, and a start pays for every entry beside it. Half-made machines
  // are cleared by the next maker (new, import) and by a reboot.
  if (access == MachineAccess::ReadWrite) {
    if (auto note = MakePrivate(folder, folderInfo)) machine.notes_.push_back(*note);
    if (auto note = UpgradeBootState(machine.image())) machine.notes_.push_back(*note);
  }
  return machine;
}

MachineResult<MachineFolder> MachineFolder::Make(const std::filesystem::path& given,
                                                 const MachineFolderContents& contents,
                                                 const MemoryLayer& layMemory) {
  std::error_code error;
  const auto folder = std::filesystem::absolute(given, error).lexically_normal();
  if (error || folder.filename().empty()) return Problem(given, "is no usable folder name");
  if (std::filesystem::exists(folder, error) && !IsEmptyDirectory(folder)) {
    return Problem(folder, "already exists and is not an empty folder");
  }
  std::filesystem::create_directories(folder.parent_path(), error);
  if (error) return Problem(folder.parent_path(), "cannot be made: " + error.message());
  RemoveHalfMadeMachines(folder);

  const auto temporary = TemporarySibling(folder);
  auto fail = [&](MachineError problem) -> MachineResult<MachineFolder> {
    std::error_code ignored;
    std::filesystem::remove_all(temporary, ignored);
    return problem;
  };
  if (::mkdir(temporary.c_str(), kPrivateFolder) != 0) {
    return Problem(temporary, std::string("cannot be made: ") + std::strerror(errno));
  }
  // Every folder of the machine private, each level of a path made here.
  auto makeFolders = [&](const std::filesystem::path& relative) {
    std::filesystem::path at = temporary;
    for (const auto& part : relative) {
      at /= part;
      if (!MakePrivateFolder(at)) return false;
    }
    return true;
  };
  if (!MakePrivateFolder(temporary)) {
    return fail(Problem(temporary, std::string("cannot be made private: ") + std::strerror(errno)));
  }
  for (const auto& directory : contents.directories) {
    if (!makeFolders(directory)) {
      return fail(
          Problem(temporary / directory, std::string("cannot be made: ") + std::strerror(errno)));
    }
  }
  for (const auto& file : contents.files) {
    if (!makeFolders(std::filesystem::path(file.path).parent_path()) ||
        !WriteFile(temporary / file.path, file.contents)) {
      return fail(Problem(temporary / file.path, "cannot be written"));
    }
  }
  {
    auto image = MachineImage::Create(temporary / kMachineImageName);
    if (!image) return fail(MachineError{image.error()});
    auto laid = layMemory(image.value());
    if (!laid) return fail(MachineError{laid.error()});
    // What a reboot puts back.
    auto boot = ReadBootWords(image.value());
    if (!boot) return fail(Problem(temporary / kMachineImageName, boot.error()));
    StoreBootState(image.value(), boot.value());
    if (!image.value().Flush()) {
      return fail(Problem(temporary / kMachineImageName, "cannot be written"));
    }
  }
  std::filesystem::rename(temporary, folder, error);
  if (error) {
    // Another process may have made the same machine meanwhile: use that one.
    std::error_code ignored;
    std::filesystem::remove_all(temporary, ignored);
    if (std::filesystem::is_regular_file(folder / kMachineIniName)) return Open(folder);
    return Problem(folder, "cannot be put in place: " + error.message());
  }
  return Open(folder);
}

}  // namespace corvane
