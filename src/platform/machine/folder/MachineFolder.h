#pragma once
// A machine folder: the simulated Windows 3.1 PC that Corvane manages.
//
//   machine.ini   [Drives] maps DOS drive letters to host folders relative to
//                 the machine folder (C=drive_c); [Windows] Directory= names
//                 the Windows directory as a DOS path (C:\WINDOWS if absent),
//                 [Windows] CodePage= the code page the window shows text in
//                 (1252 if absent, or 437 or 850)
//   memory.img    the memory image (MachineImage.h), mapped shared
//   memory.lock   the memory lock's file (MemoryLock.h), made when missing
//   drive_c/      drive C: WINDOWS, WINDOWS\SYSTEM, DOS, PTH, TEMP, ...
//
// Opening validates the whole folder; a missing or damaged piece is refused
// with a message naming the file and what is wrong. A machine is private:
// the folder is made 0700 and its files 0600 whatever the umask, and a
// machine.ini that another user owns or may write is refused (as ssh
// refuses such a config), since its drive map decides where DOS writes.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/DosFileSystem.h"
#include "platform/machine/folder/MachineResult.h"
#include "platform/machine/image/MachineImage.h"
#include "platform/machine/image/MemoryLock.h"
#include "platform/text/CodePage.h"

namespace corvane {

constexpr std::string_view kMachineIniName = "machine.ini";
constexpr std::string_view kMachineImageName = "memory.img";
constexpr std::string_view kDrivesSection = "Drives";
constexpr std::string_view kWindowsSection = "Windows";
constexpr std::string_view kWindowsDirectoryKey = "Directory";
constexpr std::string_view kDefaultWindowsDirectory = "C:\\WINDOWS";
// The files of a run of Corvane in the machine folder.
constexpr std::string_view kInstanceLockName = "corvane.lock";
constexpr std::string_view kRecoveryJournalName = "corvane.journal";
constexpr std::string_view kRecoveryJournalCopyName = "corvane.journal.2";
// What to run when a folder holds no machine; %s is the folder.
constexpr std::string_view kMakeMachineHint = "make one with: corvane-machine new %s";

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

  // ReadOnly opens the image for reading only (MachineImage.h), for the
  // commands that only look; nothing of the folder is changed then.
  // ReadWrite also puts an earlier build's machine right, once: its folder
  // made private, its boot state recorded; notes() says what was done.
  static MachineResult<MachineFolder> Open(const std::filesystem::path& folder,
                                           MachineAccess access = MachineAccess::ReadWrite);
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
  // The code page of the machine's text on screen ([Windows] CodePage=).
  CodePage codePage() const { return codePage_; }
  // The host path of the settings file in the Windows directory (it need
  // not exist yet).
  const std::filesystem::path& settingsFile() const { return settingsFile_; }
  std::filesystem::path machineIni() const { return folder_ / kMachineIniName; }
  // This opening's memory lock: held for every change of more than one word.
  MemoryLock& memoryLock() { return memoryLock_; }
  // What was put right when the folder was opened, one note each.
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  MachineFolder(std::filesystem::path folder, MachineImage image, MemoryLock memoryLock,
                DriveMap drives, std::string windowsDirectory, std::filesystem::path settingsFile);

  std::filesystem::path folder_;
  MachineImage image_;
  MemoryLock memoryLock_;
  DriveMap drives_;
  std::string windowsDirectory_;
  std::filesystem::path settingsFile_;
  CodePage codePage_ = CodePage::Ansi;
  std::vector<std::string> notes_;
};

// Removes what `corvane-machine new` or `import` left half-made beside a
// machine folder when it was killed: the temporary folders of makers that
// are gone. The count removed. It lists the parent folder, so only makers
// and a reboot call it, never an ordinary start.
std::size_t RemoveHalfMadeMachines(const std::filesystem::path& folder);

}  // namespace corvane
