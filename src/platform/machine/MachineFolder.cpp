#include "platform/machine/MachineFolder.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <system_error>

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

// A sibling of the folder that no other process uses.
std::filesystem::path TemporarySibling(const std::filesystem::path& folder) {
  static std::atomic<unsigned> counter{0};
  return folder.parent_path() / ("." + folder.filename().string() + ".new-" +
                                 std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

bool WriteFile(const std::filesystem::path& file, const std::string& contents) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  out.close();
  return static_cast<bool>(out);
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

MachineResult<MachineFolder> MachineFolder::Open(const std::filesystem::path& given) {
  std::error_code error;
  const auto folder = std::filesystem::absolute(given, error).lexically_normal();
  if (error || !std::filesystem::is_directory(folder, error)) {
    return Problem(given, "no machine folder here (not a directory)");
  }
  const auto ini = folder / kMachineIniName;
  if (!std::filesystem::is_regular_file(ini, error)) {
    return Problem(ini, "missing: not a machine folder");
  }

  const ProfileFile profile(ini);  // read once for every key below
  DriveMap drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string value =
        profile.GetString(kDrivesSection, std::string(1, letter), "", kIniRoom);
    if (value.empty()) continue;
    const std::filesystem::path path(value);
    const auto host = (path.is_absolute() ? path : folder / path).lexically_normal();
    if (!std::filesystem::is_directory(host, error)) {
      return Problem(ini, std::string("the folder of drive ") + letter + ", " + host.string() +
                              ", does not exist");
    }
    drives[letter] = host;
  }
  if (drives.empty()) return Problem(ini, "no drive in section [Drives]");

  std::string windows =
      profile.GetString(kWindowsSection, kWindowsDirectoryKey, kDefaultWindowsDirectory, kIniRoom);
  DosFileSystem dos(drives);
  if (windows.size() < 3 || windows[1] != ':' || windows[2] != '\\' || !dos.HasDrive(windows[0])) {
    return Problem(ini, "the Windows directory " + windows +
                            " is not a full DOS path on one of the machine's drives");
  }
  const auto windowsHost = dos.HostPath(windows);
  if (!windowsHost || !std::filesystem::is_directory(*windowsHost, error)) {
    return Problem(ini, "the Windows directory " + windows + " does not exist");
  }
  auto settings = dos.HostPath(windows + "\\" + std::string(kSettingsFileName), true);
  if (!settings) {
    return Problem(ini, "the settings file cannot be placed in " + windows);
  }

  auto image = MachineImage::Open(folder / kMachineImageName);
  if (!image) return MachineError{image.error()};
  auto memoryLock = MemoryLock::Open(folder);
  if (!memoryLock) return MachineError{memoryLock.error()};
  return MachineFolder(folder, std::move(image).value(), std::move(memoryLock).value(),
                       std::move(drives), std::move(windows), *settings);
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

  const auto temporary = TemporarySibling(folder);
  auto fail = [&](MachineError problem) -> MachineResult<MachineFolder> {
    std::error_code ignored;
    std::filesystem::remove_all(temporary, ignored);
    return problem;
  };
  if (!std::filesystem::create_directory(temporary, error)) {
    return fail(Problem(temporary, "cannot be made: " + error.message()));
  }
  for (const auto& directory : contents.directories) {
    std::filesystem::create_directories(temporary / directory, error);
    if (error) return fail(Problem(temporary / directory, "cannot be made: " + error.message()));
  }
  for (const auto& file : contents.files) {
    std::filesystem::create_directories((temporary / file.path).parent_path(), error);
    if (error || !WriteFile(temporary / file.path, file.contents)) {
      return fail(Problem(temporary / file.path, "cannot be written"));
    }
  }
  {
    auto image = MachineImage::Create(temporary / kMachineImageName);
    if (!image) return fail(MachineError{image.error()});
    auto laid = layMemory(image.value());
    if (!laid) return fail(MachineError{laid.error()});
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
