#pragma once
// A machine folder: the simulated Windows 3.1 PC that Corvane manages.
//
//   machine.ini   [Drives] maps DOS drive letters to host folders relative to
//                 the machine folder (C=drive_c); [Windows] Directory= names
//                 the Windows directory as a DOS path (C:\WINDOWS if absent)
//   memory.img    the memory image (MachineImage.h), mapped shared
//   memory.lock   the memory lock's file (MemoryLock.h), made when missing
//   drive_c/      drive C: WINDOWS, WINDOWS\SYSTEM, DOS, PTH, TEMP, ...
//
// Opening validates the whole folder; a missing or damaged piece is refused
// with a message naming the file and what is wrong.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/DosFileSystem.h"
#include "platform/machine/MachineImage.h"
#include "platform/machine/MachineResult.h"
#include "platform/machine/MemoryLock.h"

namespace corvane {

constexpr std::string_view kMachineIniName = "machine.ini";
constexpr std::string_view kMachineImageName = "memory.img";
constexpr std::string_view kDrivesSection = "Drives";
constexpr std::string_view kWindowsSection = "Windows";
constexpr std::string_view kWindowsDirectoryKey = "Directory";
constexpr std::string_view kDefaultWindowsDirectory = "C:\\WINDOWS";

// A file or folder to make in a new machine folder, by its path relative to
// the folder ('/' separated).
struct MachineFile {
  std::string path;
  std::string contents;
};

struct MachineFolderContents {
  std::vector<std::string> directories;
  std::vector<MachineFile> files;  // machine.ini among them
};

class MachineFolder {
 public:
  using MemoryLayer = std::function<MachineResult<MachineDone>(MachineImage& image)>;

  static MachineResult<MachineFolder> Open(const std::filesystem::path& folder);
  // Makes a new machine folder: its files, then its memory image laid by
  // layMemory, all in a temporary folder that is renamed into place at the
  // end, so that no half-made machine is ever seen. A folder that exists
  // must be empty.
  static MachineResult<MachineFolder> Make(const std::filesystem::path& folder,
                                           const MachineFolderContents& contents,
                                           const MemoryLayer& layMemory);

  const std::filesystem::path& folder() const { return folder_; }
  MachineImage& image() { return image_; }
  const MachineImage& image() const { return image_; }
  // Drive letters to absolute host folders.
  const DriveMap& drives() const { return drives_; }
  // The Windows directory as a DOS path, "C:\\WINDOWS".
  const std::string& windowsDirectory() const { return windowsDirectory_; }
  // The host path of the settings file in the Windows directory (it need
  // not exist yet).
  const std::filesystem::path& settingsFile() const { return settingsFile_; }
  std::filesystem::path machineIni() const { return folder_ / kMachineIniName; }
  // This opening's memory lock: held for every change of more than one word.
  MemoryLock& memoryLock() { return memoryLock_; }

 private:
  MachineFolder(std::filesystem::path folder, MachineImage image, MemoryLock memoryLock,
                DriveMap drives, std::string windowsDirectory, std::filesystem::path settingsFile);

  std::filesystem::path folder_;
  MachineImage image_;
  MemoryLock memoryLock_;
  DriveMap drives_;
  std::string windowsDirectory_;
  std::filesystem::path settingsFile_;
};

}  // namespace corvane
