// Which PATH-mode lines the console asks about: those that would leave the
// PATH with nothing, or only with directories that do not exist.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/dos/DosFileSystem.h"
#include "support/TempFolder.h"
#include "ui/console/PathWipe.h"

namespace corvane::testing {
namespace {

TEST(PathWipeTest, OnlyLinesThatLeaveNoPathAreAskedAbout) {
  TempFolder temp{"corvane-wipe"};
  temp.MakeDir("c/DOS");
  temp.MakeDir("c/WINDOWS");
  DosFileSystem dos{DriveMap{{'C', temp.root() / "c"}}};
  ASSERT_TRUE(dos.ChangeDirectory("C:\\WINDOWS"));
  struct Case {
    const char* line;
    std::optional<std::vector<std::string>> missing;  // none: not asked
  };
  using Missing = std::vector<std::string>;
  const Case cases[] = {
      {"exit", Missing{"C:\\WINDOWS\\EXIT"}},
      {"set lib=c:\\gone", Missing{"C:\\WINDOWS\\SET", "C:\\WINDOWS\\LIB=C:\\GONE"}},
      {"=", Missing{}},
      {";;;", Missing{}},
      {"c:\\gone;c:\\lost", Missing{"C:\\GONE", "C:\\LOST"}},
      {"==c:\\gone", Missing{"C:\\GONE"}},
      // A directory that exists is left.
      {"c:\\dos", std::nullopt},
      {"c:\\gone;c:\\dos", std::nullopt},
      {"exit c:\\dos", std::nullopt},
      // A wildcard may find one.
      {"c:\\d*", std::nullopt},
      // Directories added after the replace.
      {"exit +c:\\dos", std::nullopt},
      {"exit /r", std::nullopt},
      // Not a replace of PATH.
      {"+c:\\gone", std::nullopt},
      {"/env=lib c:\\gone", std::nullopt},
      {"/env=path c:\\gone", Missing{"C:\\GONE"}},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::optional<PathWipe> wipe = FindPathWipe(dos, c.line);
    ASSERT_EQ(wipe.has_value(), c.missing.has_value());
    if (wipe) {
      EXPECT_EQ(wipe->missing, *c.missing);
    }
  }
  EXPECT_EQ(
      PathWipeQuestion(PathWipe{{"C:\\WINDOWS\\EXIT"}}),
      "This replaces the PATH with nothing (C:\\WINDOWS\\EXIT does not exist). Run it? [y/N] ");
  EXPECT_EQ(PathWipeQuestion(PathWipe{{"A", "B", "C"}}),
            "This replaces the PATH with nothing (A, B and C do not exist). Run it? [y/N] ");
  EXPECT_EQ(PathWipeQuestion(PathWipe{}), "This replaces the PATH with nothing. Run it? [y/N] ");
}

}  // namespace
}  // namespace corvane::testing
