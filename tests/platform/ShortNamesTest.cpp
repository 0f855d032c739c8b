#include <gtest/gtest.h>

#include <algorithm>

#include "platform/dos/ShortNames.h"

namespace corvane {
namespace {

TEST(IsShortName, AcceptsOnlyEightDotThreeNames) {
  struct Case {
    std::string_view name;
    bool valid;
  };
  const Case cases[] = {
      {"DOS", true},
      {"dos", true},
      {"AUTOEXEC.BAT", true},
      {"A.B", true},
      {"LONGNA~1", true},
      {"$#&!@^_-X.{}", false},
      {"$#&!@^_-.{}~", true},
      {"", false},
      {"LONGNAME1", false},
      {"ABC.DEFG", false},
      {"A.B.C", false},
      {".PROFILE", false},
      {"NAME.", false},
      {".", false},
      {"MY FILE", false},
      {"A+B", false},
      {"A;B", false},
      {"\xC3\xA9T\xC3\xA9", false},
      {std::string_view("A\0B", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsShortName(c.name), c.valid) << c.name;
}

TEST(PresentShortNames, GivesAliasesNumberedInSortedOrder) {
  struct Case {
    std::vector<std::string> hostNames;
    std::vector<std::string> dosNames;  // in the hosts' sorted order
  };
  const Case cases[] = {
      {{"WINDOWS", "readme.txt"}, {"WINDOWS", "README.TXT"}},
      {{"LongNames.txt"}, {"LONGNA~1.TXT"}},
      {{"LongNameB.txt", "LongNameA.txt"}, {"LONGNA~1.TXT", "LONGNA~2.TXT"}},
      // Case variants: the all-capitals spelling keeps the name.
      {{"dos", "Dos", "DOS"}, {"DOS", "DOS~1", "DOS~2"}},
      // A real entry that looks like an alias keeps its name; the alias moves on.
      {{"LongNames.txt", "LONGNA~1.TXT"}, {"LONGNA~1.TXT", "LONGNA~2.TXT"}},
      {{".config"}, {"CONFIG~1"}},
      {{"my file.text"}, {"MYFILE~1.TEX"}},
      {{"a.b.c"}, {"AB~1.C"}},
      {{"Program Files"}, {"PROGRA~1"}},
      {{"a+b=c"}, {"A_B_C~1"}},
      {{"\xC3\xA9t\xC3\xA9.doc"}, {"_T_~1.DOC"}},
      {{"..."}, {"_~1"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> sorted = c.hostNames;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(PresentShortNames(sorted), c.dosNames) << sorted.front();
  }
}

TEST(PresentShortNames, ShortensTheNameForTwoDigitNumbers) {
  std::vector<std::string> hosts;
  for (char c = 'a'; c <= 'k'; ++c) hosts.push_back(std::string("longname_") + c);
  std::vector<std::string> names = PresentShortNames(hosts);
  EXPECT_EQ(names[0], "LONGNA~1");
  EXPECT_EQ(names[8], "LONGNA~9");
  EXPECT_EQ(names[9], "LONGN~10");
  EXPECT_EQ(names[10], "LONGN~11");
}

// Names of one stem share its numbers, whatever the rest of their names,
// and a real entry that looks like an alias keeps its number out of use.
TEST(PresentShortNames, NumbersGoOnAcrossNamesOfOneStem) {
  std::vector<std::string> hosts{"LONG~121"};
  for (int i = 0; i < 120; ++i) hosts.push_back("longname_" + std::to_string(1000 + i));
  hosts.push_back("longnamz_q");
  hosts.push_back("longnamz_r");
  std::vector<std::string> names = PresentShortNames(hosts);
  ASSERT_EQ(names.size(), hosts.size());
  EXPECT_EQ(names[0], "LONG~121");
  EXPECT_EQ(names[1], "LONGNA~1");
  EXPECT_EQ(names[10], "LONGN~10");
  EXPECT_EQ(names[99], "LONGN~99");
  EXPECT_EQ(names[100], "LONG~100");
  EXPECT_EQ(names[120], "LONG~120");
  EXPECT_EQ(names[121], "LONG~122");  // another name of the same stem, past the real entry
  EXPECT_EQ(names[122], "LONG~123");
}

}  // namespace
}  // namespace corvane
