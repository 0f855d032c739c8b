#include <gtest/gtest.h>

#include "platform/dos/DosPath.h"

namespace corvane {
namespace {

TEST(SplitDrive, TakesTheLetterOffInEitherCase) {
  DosDriveSplit split = SplitDrive("c:dos", 'D');
  EXPECT_EQ(split.drive, 'C');
  EXPECT_TRUE(split.driveGiven);
  EXPECT_EQ(split.rest, "dos");

  split = SplitDrive("\\DOS", 'D');
  EXPECT_EQ(split.drive, 'D');
  EXPECT_FALSE(split.driveGiven);
  EXPECT_EQ(split.rest, "\\DOS");

  EXPECT_EQ(SplitDrive("1:\\DOS", 'C').drive, 0);
}

TEST(ApplyDosComponents, AppliesDotsAndSeparators) {
  struct Case {
    std::vector<std::string> start;
    std::string_view rest;
    bool ok;
    std::string joined;
  };
  const Case cases[] = {
      {{}, "\\WINDOWS\\SYSTEM", true, "\\WINDOWS\\SYSTEM"},
      {{}, "windows/system/", true, "\\WINDOWS\\SYSTEM"},
      {{}, "\\\\DOS\\\\", true, "\\DOS"},
      {{"DOS"}, "..\\BIN", true, "\\BIN"},
      {{"DOS"}, ".", true, "\\DOS"},
      {{"DOS"}, "", true, "\\DOS"},
      {{}, "A\\.\\B\\..\\C", true, "\\A\\C"},
      {{}, "DOS.", true, "\\DOS"},
      // Longer names and extensions are cut to 8 and 3, as DOS cuts them.
      {{}, "autoexecute.batch", true, "\\AUTOEXEC.BAT"},
      {{}, "\\WINDOWSXYZ\\SYSTEM", true, "\\WINDOWSX\\SYSTEM"},
      {{}, "LONGDIRNAME.", true, "\\LONGDIRN"},
      {{}, "A.B.C", true, "\\A.B.C"},  // kept as it is: it names nothing
      {{}, ".CONFIGURE", true, "\\.CONFIGURE"},
      {{}, "..", false, ""},
      {{"DOS"}, "..\\..", false, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> components = c.start;
    EXPECT_EQ(ApplyDosComponents(components, c.rest), c.ok) << c.rest;
    if (c.ok) {
      EXPECT_EQ(JoinDosDirectory(components), c.joined) << c.rest;
    }
  }
}

TEST(JoinDosPath, WritesTheRootWithItsBackslash) {
  EXPECT_EQ(JoinDosPath('C', {}), "C:\\");
  EXPECT_EQ(JoinDosPath('D', {"DATA", "X.PTH"}), "D:\\DATA\\X.PTH");
}

}  // namespace
}  // namespace corvane
