#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "path/Shadows.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/dos/ProgramSearch.h"
#include "support/TempFolder.h"

namespace corvane {
namespace {

using testing::TempFolder;
using Files = std::vector<std::string>;

// Drive C: the current directory WORK, and PATH's directories A, B, C.
class ShadowsTest : public ::testing::Test {
 protected:
  ShadowsTest() {
    for (const char* file :
         {"WORK/TOOL.BAT", "A/EDIT.BAT", "A/EDIT.EXE", "A/CC.EXE", "A/README.TXT", "B/EDIT.COM",
          "B/TOOL.COM", "B/CC.BAT", "C/EDIT.EXE", "C/ONLY.COM"})
      drive.WriteFile(file, "");
    drive.MakeDir("B/EDIT.EXE");  // a folder is no program
    dos.ChangeDirectory("C:\\WORK");
  }

  TempFolder drive{"corvane-shadows"};
  DosFileSystem dos{DriveMap{{'C', drive.root()}}, FolderListingCache::Watching::Never};
};

TEST_F(ShadowsTest, WhichSearchesTheCurrentDirectoryThenPathAndComBeforeExeBeforeBat) {
  const std::string path = "C:\\A;C:\\NOPE;C:\\B;;c:\\c";
  struct Case {
    const char* name;
    Files expected;
  };
  const Case cases[] = {
      {"edit", {"C:\\A\\EDIT.EXE", "C:\\A\\EDIT.BAT", "C:\\B\\EDIT.COM", "C:\\C\\EDIT.EXE"}},
      {"TOOL", {"C:\\WORK\\TOOL.BAT", "C:\\B\\TOOL.COM"}},
      {"edit.bat", {"C:\\A\\EDIT.BAT"}},
      {"only", {"C:\\C\\ONLY.COM"}},
      {"README.TXT", {}},
      {"missing", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindProgram(dos, c.name, path), c.expected);
  }
  EXPECT_EQ(WhichText("TOOL", FindProgram(dos, "TOOL", path)),
            "TOOL runs C:\\WORK\\TOOL.BAT\n  it shadows C:\\B\\TOOL.COM\n");
}

TEST_F(ShadowsTest, ShadowsListEachNameOfSeveralDirectoriesInPathOrderAndMarkBadDirectories) {
  ShadowReport report = FindShadows(dos, "C:\\B;C:\\NOPE;C:\\A;c:\\b;C:\\C");
  ASSERT_EQ(report.directories.size(), 5u);
  EXPECT_TRUE(report.directories[1].invalid);
  EXPECT_TRUE(report.directories[3].redundant);
  EXPECT_FALSE(report.directories[0].invalid || report.directories[0].redundant);
  ASSERT_EQ(report.programs.size(), 2u);
  // The current directory is no part of PATH; ONLY and TOOL are in one directory each.
  EXPECT_EQ(report.programs[0].name, "CC");
  EXPECT_EQ(report.programs[0].files, (Files{"C:\\B\\CC.BAT", "C:\\A\\CC.EXE"}));
  EXPECT_EQ(report.programs[1].name, "EDIT");
  EXPECT_EQ(report.programs[1].files,
            (Files{"C:\\B\\EDIT.COM", "C:\\A\\EDIT.EXE", "C:\\A\\EDIT.BAT", "C:\\C\\EDIT.EXE"}));
  EXPECT_EQ(ShadowsText(report),
            "PATH, in order:\n"
            "  1. C:\\B\n"
            "  2. C:\\NOPE  (invalid)\n"
            "  3. C:\\A\n"
            "  4. c:\\b  (redundant)\n"
            "  5. C:\\C\n"
            "Programs found in more than one directory (the first runs):\n"
            "  CC: C:\\B\\CC.BAT hides C:\\A\\CC.EXE\n"
            "  EDIT: C:\\B\\EDIT.COM hides C:\\A\\EDIT.EXE C:\\A\\EDIT.BAT C:\\C\\EDIT.EXE\n");
}

}  // namespace
}  // namespace corvane
