#include <gtest/gtest.h>

#include "platform/dos/DosWildcard.h"

namespace corvane {
namespace {

TEST(DosWildcard, MatchesAsDosDoes) {
  struct Case {
    std::string_view pattern;
    std::string_view name;
    bool matches;
  };
  const Case cases[] = {
      {"*.PTH", "AUTOWIN.PTH", true},
      {"*.PTH", "AUTOWIN.TXT", false},
      {"*.PTH", "PTH", false},
      {"*.pth", "WORK.PTH", true},
      {"W*", "WINDOWS", true},
      {"W*", "WIN.INI", true},
      {"W*", "DOS", false},
      {"*", "DOS", true},
      {"*", "AUTOEXEC.BAT", true},
      {"*", ".", true},
      {"*", "..", true},
      {"*.*", "DOS", true},
      {"*.*", "AUTOEXEC.BAT", true},
      {"*.*", "..", true},
      {"*.", "DOS", true},
      {"*.", "AUTOEXEC.BAT", false},
      {"W?N", "WIN", true},
      {"W?N", "WAN.X", false},
      {"WIN?", "WIN", true},  // "?" also matches the blank that pads a name
      {"WIN?", "WINX", true},
      {"WIN?", "WIN.INI", false},
      {"WIN.???", "WIN.INI", true},
      {"WIN.???", "WIN", true},
      {"*X", "DOS", true},  // characters behind "*" are ignored
      {"A*.B*", "ABC.BAT", true},
      {"A*.B*", "ABC.CAT", false},
      {"WINDOWSXYZ", "WINDOWSX", true},  // a name longer than 8 is cut
      {"DOS", "DOS", true},
      {"dos", "DOS", true},
      {"DOS", "DOSX", false},
      {".", ".", true},
      {".", "..", false},
      {"..", "..", true},
      {"?", ".", true},
  };
  for (const Case& c : cases) {
    auto wildcard = DosWildcard::Parse(c.pattern);
    ASSERT_TRUE(wildcard) << c.pattern;
    EXPECT_EQ(wildcard->Matches(c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(DosWildcard, RefusesTextsThatAreNoPattern) {
  for (std::string_view pattern : {"", "A.B.C", ".X", "A|B", "A B", "*.*.*"})
    EXPECT_FALSE(DosWildcard::Parse(pattern)) << pattern;
}

}  // namespace
}  // namespace corvane
