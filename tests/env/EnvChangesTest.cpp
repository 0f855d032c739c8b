#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "env/EnvChanges.h"

namespace corvane {
namespace {

using Strings = std::vector<std::string>;

TEST(EnvChangesTest, ComparingBlocksFindsEachAddedRemovedAndChangedVariableOnce) {
  const Strings before = {"A=1", "PATH=C:\\DOS", "GONE=x", "SAME=s"};
  const Strings after = {"SAME=s", "PATH=C:\\DOS;C:\\BIN", "A=1", "NEW=n"};
  EXPECT_EQ(CompareStrings(before, after),
            (std::vector<VariableChange>{{"PATH", "PATH=C:\\DOS", "PATH=C:\\DOS;C:\\BIN"},
                                         {"NEW", std::nullopt, "NEW=n"},
                                         {"GONE", "GONE=x", std::nullopt}}));
  EXPECT_TRUE(CompareStrings(before, before).empty());
}

TEST(EnvChangesTest, ANameGivenTwiceInABlockComparesByItsFirstString) {
  const Strings before = {"X=1", "Y=1", "X=2", "Y=2"};
  const Strings after = {"X=2", "X=3"};
  EXPECT_EQ(CompareStrings(before, after),
            (std::vector<VariableChange>{{"X", "X=1", "X=2"}, {"Y", "Y=1", std::nullopt}}));
  EXPECT_TRUE(CompareStrings(after, {"X=2", "X=9"}).empty());
}

TEST(EnvChangesTest, TheWatchSeesAChangeOnceAndTheCounterMovingWithoutOne) {
  std::vector<std::uint8_t> block = {'A', '=', '1', 0, 0, 0};
  EnvWatch watch;
  watch.Reset(block, 7);
  bool moved = true;
  EXPECT_TRUE(watch.Look(block, 7, moved).empty());
  EXPECT_FALSE(moved);
  block[2] = '2';
  EXPECT_EQ(watch.Look(block, 7, moved),
            (std::vector<VariableChange>{{"A", std::string("A=1"), std::string("A=2")}}));
  EXPECT_TRUE(watch.Look(block, 8, moved).empty());
  EXPECT_TRUE(moved);
}

TEST(EnvChangesTest, TheDiffAfterMixedChangesNamesEachDirectoryAndTheChangeThatDidIt) {
  const Strings startup = {"PATH=C:\\DOS;C:\\A;C:\\B;C:\\C", "OLD=o", "KEEP=k", "EDIT=1"};
  ChangeLog log;
  ChangeSource console{ChangeSource::Kind::CommandLine, "+C:\\NEW", "console", 0, ""};
  log.Add(0, console, {{"PATH", startup[0], "PATH=C:\\DOS;C:\\A;C:\\B;C:\\C;C:\\NEW"}});
  ChangeSource dos{ChangeSource::Kind::DosSession, "", "", 4711, "corvane-dos"};
  log.Add(60, dos,
          {{"PATH", "PATH=C:\\DOS;C:\\A;C:\\B;C:\\C;C:\\NEW", "PATH=C:\\C;C:\\DOS;C:\\A;C:\\NEW"},
           {"OLD", "OLD=o", std::nullopt}});
  log.Add(61, ChangeSource{}, {{"EDIT", "EDIT=1", "EDIT=2"}, {"ADD", std::nullopt, "ADD=a"}});
  const Strings now = {"PATH=C:\\C;C:\\DOS;C:\\A;C:\\NEW", "KEEP=k", "EDIT=2", "ADD=a"};

  EXPECT_EQ(DiffText(startup, now, &log),
            "  changed PATH=C:\\DOS;C:\\A;C:\\B;C:\\C -> PATH=C:\\C;C:\\DOS;C:\\A;C:\\NEW (#2)\n"
            "    added C:\\NEW (#1)\n"
            "    removed C:\\B (#2)\n"
            "    moved C:\\C (#2)\n"
            "  changed EDIT=1 -> EDIT=2 (#3)\n"
            "  added ADD=a (#3)\n"
            "  removed OLD=o (#2)\n");
  // From outside there is no log to name the changes by.
  EXPECT_EQ(DiffText(startup, now, nullptr).find("(#"), std::string::npos);
  EXPECT_EQ(DiffText(startup, startup, nullptr), "  no difference\n");

  std::string text = ChangesText(log, startup, now);
  EXPECT_NE(
      text.find("#1 00:00:00 command line \"+C:\\NEW\" in the console\n"
                "  PATH=C:\\DOS;C:\\A;C:\\B;C:\\C -> PATH=C:\\DOS;C:\\A;C:\\B;C:\\C;C:\\NEW\n"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("#2 00:01:00 corvane-dos (pid 4711)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("#3 00:01:01 another program\n  EDIT=1 -> EDIT=2\n  (not set) -> ADD=a\n"),
            std::string::npos)
      << text;
}

TEST(EnvChangesTest, ADirectoryListedTwiceCountsAsAddedAgain) {
  const Strings startup = {"PATH=C:\\WINDOWS;C:\\DOS"};
  const Strings now = {"PATH=C:\\WINDOWS;C:\\DOS;c:\\windows"};
  EXPECT_EQ(DiffText(startup, now, nullptr),
            "  changed PATH=C:\\WINDOWS;C:\\DOS -> PATH=C:\\WINDOWS;C:\\DOS;c:\\windows\n"
            "    added c:\\windows\n");
}

TEST(EnvChangesTest, TheLogKeepsItsNewestEntriesAndCountsTheOthers) {
  ChangeLog log;
  for (std::size_t i = 0; i < kChangeLogKept + 3; ++i) log.Add(0, ChangeSource{}, {});
  EXPECT_EQ(log.entries().size(), kChangeLogKept);
  EXPECT_EQ(log.dropped(), 3u);
  EXPECT_EQ(log.entries().front().number, 4u);
}

}  // namespace
}  // namespace corvane
