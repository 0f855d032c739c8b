#pragma once
// Temporary folders as DOS drives: C with a small Windows PC's folders, some
// host names that are no 8.3 names, and a hidden one; D with one folder; E
// mapped to a folder that does not exist.

#include <gtest/gtest.h>

#include "platform/HostTempFolder.h"
#include "platform/dos/DosFileSystem.h"

namespace corvane::testing {

class DosDrivesFixture : public ::testing::Test {
 protected:
  DosDrivesFixture() {
    for (const char* folder :
         {"drive_c/WINDOWS/SYSTEM", "drive_c/WINDOWS/FONTS", "drive_c/WINDOWS/.cache",
          "drive_c/DOS", "drive_c/PTH", "drive_c/TEMP", "drive_c/Utils", "drive_c/Program Files",
          "drive_c/.config", "drive_d/DATA"})
      temp_.MakeFolder(folder);
    temp_.WriteFile("drive_c/AUTOEXEC.BAT", "@ECHO OFF\r\n");
    temp_.WriteFile("drive_c/readme.txt", "hello");
    temp_.WriteFile("drive_c/PTH/AUTOWIN.PTH", "C:\\DOS\r\n");
    temp_.WriteFile("drive_c/PTH/WORK.PTH", "");
    temp_.WriteFile("drive_c/PTH/notes.txt", "");
    temp_.WriteFile("drive_c/WINDOWS/WIN.INI", "[windows]\r\n");
    temp_.WriteFile("drive_c/WINDOWS/WIN.COM", "12345");
    temp_.WriteFile("drive_c/WINDOWS/SYSTEM.INI", "");
  }

  DosFileSystem MakeDos() const {
    return DosFileSystem(DriveMap{{'C', temp_.path() / "drive_c"},
                                  {'D', temp_.path() / "drive_d"},
                                  {'E', temp_.path() / "drive_e"}});
  }

  HostTempFolder temp_;
};

}  // namespace corvane::testing
