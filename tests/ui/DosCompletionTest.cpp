// Completion of DOS paths over a small machine: drive C with a few folders,
// a host name that is no 8.3 name, a hidden folder and files; drive D with
// one folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/DosFileSystem.h"
#include "platform/text/AsciiCase.h"
#include "support/TempFolder.h"
#include "ui/console/DosCompletion.h"

namespace corvane::testing {
namespace {

using Candidates = std::vector<std::string>;

class DosCompletionTest : public ::testing::Test {
 protected:
  DosCompletionTest() {
    for (const char* folder :
         {"c/WINDOWS/SYSTEM", "c/DOS", "c/Long Folder Name", "c/.hidden", "d/TOOLS"})
      temp.MakeDir(folder);
    temp.WriteFile("c/AUTOEXEC.BAT", "");
    temp.WriteFile("c/WINDOWS/win.ini", "");
  }

  TempFolder temp{"corvane-completion"};
  DosFileSystem dos{DriveMap{{'C', temp.root() / "c"}, {'D', temp.root() / "d"}}};
};

TEST_F(DosCompletionTest, CompletesTheWordAtTheCursorAsDosShowsIt) {
  struct Case {
    const char* line;
    Candidates candidates;
  };
  const Case cases[] = {
      // Case-blind, upper case as DOS shows names; the typed part is kept.
      {R"(+c:\w)", {R"(+c:\WINDOWS)"}},
      {R"(+C:\WINDOWS\s)", {R"(+C:\WINDOWS\SYSTEM)"}},
      // The ~n alias of a host name that is no 8.3 name.
      {R"(-c:\lo)", {R"(-c:\LONGFO~1)"}},
      // Directories only for a directory argument; no hidden entries.
      {R"(+C:\)", {R"(+C:\DOS)", R"(+C:\LONGFO~1)", R"(+C:\WINDOWS)"}},
      // Files too where the argument names a file.
      {R"(@c:\a)", {R"(@c:\AUTOEXEC.BAT)"}},
      {R"(/S=C:\WINDOWS\)", {R"(C:\WINDOWS\SYSTEM)", R"(C:\WINDOWS\WIN.INI)"}},
      {R"(&+@c:\windows\w)", {R"(&+@c:\windows\WIN.INI)"}},
      // The word begins after a blank, ';', ',' or '='.
      {R"(+C:\DOS ^^C:\DOS,c:\w)", {R"(c:\WINDOWS)"}},
      {R"(+C:\DOS;c:\d)", {R"(c:\DOS)"}},
      {R"(LIB=C:\W)", {R"(C:\WINDOWS)"}},
      // Drive letters, and the current directory of the drive named.
      {"+", {R"(+C:\)", R"(+D:\)", R"(+DOS)", R"(+LONGFO~1)", R"(+WINDOWS)"}},
      {"+d", {R"(+D:\)", R"(+DOS)"}},
      {"+d:", {R"(+d:TOOLS)"}},
      {R"(+c:\windows\..\d)", {R"(+c:\windows\..\DOS)"}},
      // Nothing: a missing drive or folder, a switch, no match.
      {R"(+X:\)", {}},
      {R"(+C:\NOSUCH\)", {}},
      {"/C", {}},
      {R"(+C:\Q)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DosCompletion completion = CompleteDosPath(dos, c.line);
    EXPECT_EQ(completion.candidates, c.candidates);
    for (const std::string& candidate : completion.candidates) {
      std::string typed = std::string(c.line).substr(completion.start);
      EXPECT_TRUE(EqualsIgnoringCase(candidate.substr(0, typed.size()), typed)) << candidate;
    }
  }
}

TEST_F(DosCompletionTest, RelativePathsFollowTheProgramsCurrentDirectory) {
  ASSERT_TRUE(dos.ChangeDirectory(R"(C:\WINDOWS)"));
  EXPECT_EQ(CompleteDosPath(dos, "+s").candidates, Candidates{"+SYSTEM"});
  EXPECT_EQ(CompleteDosPath(dos, R"(+..\d)").candidates, Candidates{R"(+..\DOS)"});
  dos.SelectDisk(3);  // D:
  EXPECT_EQ(CompleteDosPath(dos, "+t").candidates, Candidates{"+TOOLS"});
}

TEST_F(DosCompletionTest, LeavesTheLastErrorNumberAsItWas) {
  dos.setLastError(7);
  EXPECT_TRUE(CompleteDosPath(dos, R"(+C:\NOSUCH\)").candidates.empty());
  EXPECT_EQ(dos.lastError(), 7);
}

}  // namespace
}  // namespace corvane::testing
