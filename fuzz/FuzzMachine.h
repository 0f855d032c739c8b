#pragma once
// What the fuzz targets share: one temporary drive C for the whole process
// (a few folders, a .pth file, a script, a .env file), removed at exit, and
// a fresh engine on an in-memory master block for every input.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command/CommandInterpreter.h"
#include "command/UndoHistory.h"
#include "env/EnvContext.h"
#include "env/EnvironmentBlock.h"
#include "path/PathEngine.h"
#include "platform/dos/DosFileSystem.h"
#include "settings/SettingsStore.h"
#include "support/RecordingFrontend.h"
#include "support/TempFolder.h"

namespace corvane::fuzz {

// The drive, made on first use and removed when the process ends.
inline const testing::TempFolder& SharedDrive() {
  struct Made {
    testing::TempFolder folder{"corvane-fuzz"};
    Made() {
      for (const char* dir : {"WINDOWS", "DOS", "PTH", "BIN", "Long Name", ".hidden"})
        folder.MakeDir(dir);
      folder.WriteFile("PTH/AUTOWIN.PTH", "C:\\BIN\r\nC:\\DOS\r\n");
      folder.WriteFile("S.TXT", "+C:\\BIN /L\r\n-C:\\DOS\r\n");
      folder.WriteFile("A.ENV", "TEMP=C:\\TEMP\r\nLIB=C:\\LIB\r\n");
    }
  };
  static const Made drive;
  return drive.folder;
}

// An engine on a master block of 1024 bytes holding a small environment.
struct FuzzEngine {
  static constexpr std::size_t kCapacity = 1024;

  FuzzEngine() {
    for (std::string text :
         {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\WINDOWS;C:\\DOS", "TEMP=C:\\TEMP"})
      master.SetVariable(text);
  }

  SettingsStore settings;
  std::vector<uint8_t> area = std::vector<uint8_t>(kCapacity, 0);
  EnvironmentBlock master{std::span<uint8_t>(area), settings};
  testing::RecordingFrontend frontend;
  DosFileSystem dos{DriveMap{{'C', SharedDrive().root()}}};
  EnvContext env{master, settings, frontend, dos};
  PathEngine engine{env};
  UndoHistory history{master, settings};
  CommandInterpreter interpreter{engine, history};
};

// Writes the input as a file of drive C; its DOS name.
inline std::string InputFile(std::string_view name, const uint8_t* data, std::size_t size) {
  SharedDrive().WriteFile(name, std::string_view(reinterpret_cast<const char*>(data), size));
  return "C:\\" + std::string(name);
}

}  // namespace corvane::fuzz
