#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "env/BlockFixture.h"
#include "env/EnvironmentBlock.h"
#include "settings/SettingsStore.h"

namespace corvane {
namespace {

using testing::BlockBytes;
using testing::GuardedBlock;
using Strings = std::vector<std::string>;

SettingsStore WithLowerCase(const char* value) {
  SettingsStore settings;
  settings.lowerCase = value;
  return settings;
}

TEST(EnvironmentBlock, EmptyBlock) {
  SettingsStore settings;
  GuardedBlock guarded(BlockBytes({}), 32);
  EnvironmentBlock block = guarded.Block(settings);
  std::string name = "A";
  EXPECT_FALSE(block.FindVariable(name));
  EXPECT_EQ(block.RemoveVariable(name), ENV_NO_ROOM);
  EXPECT_EQ(block.FreeSpace(), 32);
  EXPECT_EQ(block.EndMarker(), 0);
  EXPECT_EQ(block.FindPathString(), 0);
  EXPECT_TRUE(block.Strings().empty());

  std::string text = "A=1";
  EXPECT_EQ(block.SetVariable(text), ENV_DONE);
  EXPECT_EQ(guarded.Bytes().substr(0, 5), std::string("A=1\0\0", 5));
  EXPECT_TRUE(guarded.CanariesIntact());
}

struct FindCase {
  const char* name;
  const char* lowerCase;
  std::optional<std::string> found;  // the string found
  const char* nameAfter;             // the caller's text afterwards
};

class FindVariableTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindVariableTest, FindsTheNamedStringOnly) {
  const FindCase& c = GetParam();
  SettingsStore settings = WithLowerCase(c.lowerCase);
  GuardedBlock guarded(BlockBytes({"PATHEXT=.COM", "PATH=C:\\DOS", "windir=C:\\WINDOWS", "==X",
                                   "A=B=C", "\xe9t\xe9=1"}),
                       96);
  EnvironmentBlock block = guarded.Block(settings);
  std::string name = c.name;
  std::optional<uint16_t> at = block.FindVariable(name);
  ASSERT_EQ(at.has_value(), c.found.has_value());
  if (at) {
    EXPECT_EQ(block.StringAt(*at), *c.found);
  }
  EXPECT_EQ(name, c.nameAfter);
}

INSTANTIATE_TEST_SUITE_P(Names, FindVariableTest,
                         ::testing::Values(
                             // A longer name with the same first letters never matches, even first.
                             FindCase{"PATH", "OFF", "PATH=C:\\DOS", "PATH"},
                             FindCase{"PAT", "OFF", std::nullopt, "PAT"},
                             FindCase{"path", "OFF", "PATH=C:\\DOS", "PATH"},
                             // Lower-case names stored by others are found only with LowerCase on.
                             FindCase{"windir", "OFF", std::nullopt, "WINDIR"},
                             FindCase{"windir", "on", "windir=C:\\WINDOWS", "windir"},
                             FindCase{"WINDIR", "ON", std::nullopt, "WINDIR"},
                             FindCase{"path", "ON", std::nullopt, "path"},
                             // A name may begin with '='; the empty name matches the
                             // string that begins with '=' ('==X' is the variable '='
                             // and also the empty name's).
                             FindCase{"=", "OFF", "==X", "="}, FindCase{"", "OFF", "==X", ""},
                             // A name holding '=' matches by its bytes and the '=' behind them.
                             FindCase{"A=B", "OFF", "A=B=C", "A=B"},
                             // Bytes from 128 up are never changed.
                             FindCase{"\xe9t\xe9", "OFF", std::nullopt, "\xe9T\xe9"},
                             FindCase{"\xe9t\xe9", "ON", "\xe9t\xe9=1", "\xe9t\xe9"}));

TEST(EnvironmentBlock, ValueOfIsTheTextBehindTheNameAndItsEquals) {
  SettingsStore settings;
  GuardedBlock guarded(BlockBytes({"==X", "TEMP=C:\\TMP", "E="}), 32);
  EnvironmentBlock block = guarded.Block(settings);
  std::string eq = "=", temp = "temp", e = "E", none = "X";
  EXPECT_EQ(block.ValueOf(eq), "X");
  EXPECT_EQ(block.ValueOf(temp), "C:\\TMP");
  EXPECT_EQ(block.ValueOf(e), "");
  EXPECT_FALSE(block.ValueOf(none));
}

struct SetCase {
  const char* text;
  const char* lowerCase;
  uint16_t code;
  const char* textAfter;
  Strings after;
};

class SetVariableTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetVariableTest, SetsOrRefusesBySyntax) {
  const SetCase& c = GetParam();
  SettingsStore settings = WithLowerCase(c.lowerCase);
  GuardedBlock guarded(BlockBytes({"A=1", "PATH=C:\\DOS", "B=2"}), 64);
  std::string before = guarded.Bytes();
  EnvironmentBlock block = guarded.Block(settings);
  std::string text = c.text;
  EXPECT_EQ(block.SetVariable(text), c.code);
  EXPECT_EQ(text, c.textAfter);
  EXPECT_EQ(block.Strings(), c.after);
  if (c.code != ENV_DONE) {
    EXPECT_EQ(guarded.Bytes(), before);
  }
  EXPECT_TRUE(guarded.CanariesIntact());
}

const Strings kUnchanged = {"A=1", "PATH=C:\\DOS", "B=2"};

INSTANTIATE_TEST_SUITE_P(
    Texts, SetVariableTest,
    ::testing::Values(
        SetCase{"", "OFF", ENV_BAD_SYNTAX, "", kUnchanged},
        SetCase{"abc", "OFF", ENV_BAD_SYNTAX, "abc", kUnchanged},
        SetCase{"=abc", "OFF", ENV_BAD_SYNTAX, "=abc", kUnchanged},
        SetCase{"=", "OFF", ENV_BAD_SYNTAX, "=", kUnchanged},
        // Two leading '=' set the variable named '='.
        SetCase{"==x", "OFF", ENV_DONE, "==x", {"A=1", "PATH=C:\\DOS", "B=2", "==x"}},
        // An empty value is a value.
        SetCase{"c=", "OFF", ENV_DONE, "C=", {"A=1", "PATH=C:\\DOS", "B=2", "C="}},
        // Setting again moves the variable behind the others.
        SetCase{"a=new", "OFF", ENV_DONE, "A=new", {"PATH=C:\\DOS", "B=2", "A=new"}},
        SetCase{"path=c:\\dos", "OFF", ENV_DONE, "PATH=c:\\dos", {"A=1", "B=2", "PATH=c:\\dos"}},
        SetCase{"path=c:\\dos",
                "ON",
                ENV_DONE,
                "path=c:\\dos",
                {"A=1", "PATH=C:\\DOS", "B=2", "path=c:\\dos"}},
        // Only the name and its '=' are compared: 'A=1x' is not 'A=1'.
        SetCase{"A=1x", "OFF", ENV_DONE, "A=1x", {"PATH=C:\\DOS", "B=2", "A=1x"}},
        SetCase{"\xe9x=v", "OFF", ENV_DONE, "\xe9X=v", {"A=1", "PATH=C:\\DOS", "B=2", "\xe9X=v"}}));

struct RoomCase {
  const char* label;
  Strings strings;
  std::size_t capacity;
  const char* text;
  uint16_t code;
};

class SetVariableRoomTest : public ::testing::TestWithParam<RoomCase> {};

// A set must leave at least 2 bytes of free space: exactly 2 succeeds.
TEST_P(SetVariableRoomTest, KeepsTwoBytesFree) {
  const RoomCase& c = GetParam();
  SettingsStore settings;
  std::string bytes;
  for (const std::string& s : c.strings) bytes += s + '\0';
  if (bytes.empty()) bytes.push_back('\0');
  bytes.push_back('\0');
  GuardedBlock guarded(bytes, c.capacity);
  std::string before = guarded.Bytes();
  EnvironmentBlock block = guarded.Block(settings);
  std::string text = c.text;
  EXPECT_EQ(block.SetVariable(text), c.code) << c.label;
  if (c.code == ENV_DONE) {
    EXPECT_EQ(block.FreeSpace(), 2) << c.label;
    EXPECT_EQ(block.Strings().back(), c.text) << c.label;
  } else {
    EXPECT_EQ(guarded.Bytes(), before) << c.label;
  }
  EXPECT_TRUE(guarded.CanariesIntact()) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, SetVariableRoomTest,
    ::testing::Values(
        // Empty block: F - L >= 2.
        RoomCase{"empty, fits", {}, 5, "A=1", ENV_DONE},
        RoomCase{"empty, one short", {}, 4, "A=1", ENV_NO_ROOM},
        // New variable in a non-empty block: F - L >= 3.
        RoomCase{"add, fits", {"A=1"}, 10, "B=xx", ENV_DONE},
        RoomCase{"add, one short", {"A=1"}, 9, "B=xx", ENV_NO_ROOM},
        // Replacing: F + m - L >= 2.
        RoomCase{"replace, fits", {"A=1", "B=2"}, 13, "A=12345", ENV_DONE},
        RoomCase{"replace, one short", {"A=1", "B=2"}, 12, "A=12345", ENV_NO_ROOM},
        RoomCase{"replace the only one", {"A=1"}, 8, "A=1234", ENV_DONE},
        RoomCase{"replace the only one, short", {"A=1"}, 7, "A=1234", ENV_NO_ROOM}));

TEST(EnvironmentBlock, NoRoomStillUpperCasesTheCallersText) {
  SettingsStore settings;
  GuardedBlock guarded(BlockBytes({"A=1"}), 8);
  EnvironmentBlock block = guarded.Block(settings);
  std::string text = "long=value";
  EXPECT_EQ(block.SetVariable(text), ENV_NO_ROOM);
  EXPECT_EQ(text, "LONG=value");
}

TEST(EnvironmentBlock, TextIsTakenUpToItsZeroByte) {
  SettingsStore settings;
  GuardedBlock guarded(BlockBytes({}), 32);
  EnvironmentBlock block = guarded.Block(settings);
  std::string text("A=1\0B=2", 7);
  EXPECT_EQ(block.SetVariable(text), ENV_DONE);
  EXPECT_EQ(block.Strings(), (Strings{"A=1"}));
  std::string noSeparator("A\0=1", 4);
  EXPECT_EQ(block.SetVariable(noSeparator), ENV_BAD_SYNTAX);
}

struct RemoveCase {
  const char* name;
  uint16_t code;
  Strings after;
  uint16_t endMarker;
};

class RemoveVariableTest : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveVariableTest, KeepsTheOthersInOrder) {
  const RemoveCase& c = GetParam();
  SettingsStore settings;
  GuardedBlock guarded(BlockBytes({"A=1", "BB=22", "C=3"}), 24);
  EnvironmentBlock block = guarded.Block(settings);
  std::string name = c.name;
  EXPECT_EQ(block.RemoveVariable(name), c.code);
  EXPECT_EQ(block.Strings(), c.after);
  EXPECT_EQ(block.EndMarker(), c.endMarker);
  EXPECT_EQ(guarded.area()[c.endMarker + 1], 0);
  // The moved closing zero is followed by one more zero.
  if (c.code == ENV_DONE) {
    EXPECT_EQ(guarded.area()[c.endMarker + 2], 0);
  }
  EXPECT_TRUE(guarded.CanariesIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Names, RemoveVariableTest,
    ::testing::Values(RemoveCase{"A", ENV_DONE, {"BB=22", "C=3"}, 9},
                      RemoveCase{"bb", ENV_DONE, {"A=1", "C=3"}, 7},
                      // The end marker moves to where the last began.
                      RemoveCase{"C", ENV_DONE, {"A=1", "BB=22"}, 9},
                      RemoveCase{"B", ENV_NO_ROOM, {"A=1", "BB=22", "C=3"}, 13},
                      RemoveCase{"", ENV_NO_ROOM, {"A=1", "BB=22", "C=3"}, 13}));

TEST(EnvironmentBlock, RemovingTheOnlyStringLeavesAnEmptyBlock) {
  SettingsStore settings;
  GuardedBlock guarded(BlockBytes({"A=1"}), 16);
  EnvironmentBlock block = guarded.Block(settings);
  std::string name = "A";
  EXPECT_EQ(block.RemoveVariable(name), ENV_DONE);
  EXPECT_EQ(guarded.Bytes().substr(0, 2), std::string("\0\0", 2));
  EXPECT_EQ(block.FreeSpace(), 16);
}

TEST(EnvironmentBlock, FreeSpaceCountsTheLastZeroAndTheClosingZero) {
  SettingsStore settings;
  GuardedBlock guarded(BlockBytes({"A=1", "B=2"}), 40);
  EXPECT_EQ(guarded.Block(settings).FreeSpace(), 40 - 7);
}

TEST(EnvironmentBlock, FindPathStringWantsTheExactName) {
  SettingsStore settings = WithLowerCase("ON");
  GuardedBlock withPath(BlockBytes({"PATHX=1", "path=2", "PATH=C:\\"}), 40);
  EXPECT_EQ(withPath.Block(settings).FindPathString(), 15);
  GuardedBlock without(BlockBytes({"PATHX=1", "path=2"}), 40);
  EXPECT_EQ(without.Block(settings).FindPathString(), 15);  // the closing empty string
}

TEST(EnvironmentBlock, WholeBlockCopiesMoveTheSmallerCapacity) {
  SettingsStore settings;
  GuardedBlock master(BlockBytes({"A=1"}), 16);
  GuardedBlock snapshot("", 16);
  GuardedBlock windows(BlockBytes({"windir=C:\\W"}), 12);
  EnvironmentBlock m = master.Block(settings), s = snapshot.Block(settings),
                   w = windows.Block(settings);
  SaveStartupEnvironment(m, s);
  EXPECT_EQ(snapshot.Bytes(), master.Bytes());
  AdoptWindowsEnvironment(m, w);
  EXPECT_EQ(master.Bytes().substr(0, 12), windows.Bytes());
  RestoreStartupEnvironment(m, s);
  EXPECT_EQ(m.Strings(), (Strings{"A=1"}));
  EXPECT_TRUE(master.CanariesIntact() && snapshot.CanariesIntact() && windows.CanariesIntact());
}

// Blocks that lack their closing zeros inside the capacity, and capacities
// too small to hold an empty block: everything stays inside the area.
struct DamagedCase {
  const char* label;
  std::string bytes;  // the whole area
  Strings strings;
  uint16_t freeSpace;
};

class DamagedBlockTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedBlockTest, IsReadUpToTheCapacityOnly) {
  const DamagedCase& c = GetParam();
  SettingsStore settings;
  GuardedBlock guarded(c.bytes, c.bytes.size());
  EnvironmentBlock block = guarded.Block(settings);
  EXPECT_EQ(block.Strings(), c.strings) << c.label;
  EXPECT_EQ(block.FreeSpace(), c.freeSpace) << c.label;
  EXPECT_EQ(block.EndMarker(), c.bytes.size() - c.freeSpace) << c.label;
  std::string text = "N=1";
  EXPECT_EQ(block.SetVariable(text), ENV_NO_ROOM) << c.label;
  EXPECT_EQ(guarded.Bytes(), c.bytes) << c.label;
  std::string path = "PATH";
  std::optional<uint16_t> at = block.FindVariable(path);
  // Without a PATH string: the closing empty string, or the capacity.
  EXPECT_EQ(block.FindPathString(), at ? *at : c.bytes.size() - c.freeSpace) << c.label;
  EXPECT_TRUE(guarded.CanariesIntact()) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Areas, DamagedBlockTest,
    ::testing::Values(
        DamagedCase{"cut string", std::string("A=1\0PATH=C:\\DOS", 15), {"A=1", "PATH=C:\\DOS"}, 0},
        DamagedCase{"no closing zero", std::string("A=1\0B=2\0", 8), {"A=1", "B=2"}, 0},
        DamagedCase{"no zero at all", "XXXXXXXX", {"XXXXXXXX"}, 0},
        DamagedCase{"capacity 0", "", {}, 0},
        DamagedCase{"capacity 1, zero", std::string("\0", 1), {}, 1},
        DamagedCase{"capacity 1, letter", "A", {"A"}, 0}));

TEST(DamagedBlock, AFirstZeroByteMakesTheBlockEmpty) {
  SettingsStore settings;
  GuardedBlock guarded(std::string("\0X=1\0\0", 6), 16);
  EnvironmentBlock block = guarded.Block(settings);
  EXPECT_TRUE(block.Strings().empty());
  EXPECT_EQ(block.FreeSpace(), 16);
  std::string text = "A=1";
  EXPECT_EQ(block.SetVariable(text), ENV_DONE);
  EXPECT_EQ(block.Strings(), (Strings{"A=1"}));
}

struct RepairCase {
  const char* label;
  std::string bytes;  // the whole area
  const char* remove;
  Strings after;
};

class DamagedBlockRepairTest : public ::testing::TestWithParam<RepairCase> {};

// Removing a string ends the block properly again, and the room won is usable.
TEST_P(DamagedBlockRepairTest, RemovingEndsTheBlockAgain) {
  const RepairCase& c = GetParam();
  SettingsStore settings;
  GuardedBlock guarded(c.bytes, c.bytes.size());
  EnvironmentBlock block = guarded.Block(settings);
  std::string name = c.remove;
  EXPECT_EQ(block.RemoveVariable(name), ENV_DONE) << c.label;
  EXPECT_EQ(block.Strings(), c.after) << c.label;
  EXPECT_GE(block.FreeSpace(), 2) << c.label;
  // The bytes of the area are now a proper block: its closing zero is inside.
  EXPECT_EQ(guarded.area()[block.EndMarker() + 1], 0) << c.label;
  std::string text = "Z=";
  EXPECT_EQ(block.SetVariable(text), ENV_DONE) << c.label;
  EXPECT_EQ(block.Strings().back(), "Z=") << c.label;
  EXPECT_TRUE(guarded.CanariesIntact()) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Areas, DamagedBlockRepairTest,
    ::testing::Values(
        RepairCase{"front of a cut block", std::string("AA=1\0B=22", 9), "AA", {"B=22"}},
        RepairCase{"the cut string", std::string("AA=1\0B=22", 9), "B", {"AA=1"}},
        RepairCase{"front, no closing zero", std::string("AA=1\0B=2\0", 9), "AA", {"B=2"}},
        RepairCase{"last, no closing zero", std::string("AA=1\0B=2\0", 9), "B", {"AA=1"}},
        RepairCase{"only string, cut", "A=123", "A", {}}));

// A shorter replacement of a string fits even with no free space: the room
// test counts the removed string, and removal ends the block again.
TEST(DamagedBlock, ShorterReplacementFits) {
  SettingsStore settings;
  std::string bytes("A=123456789\0B=2", 15);
  GuardedBlock guarded(bytes, bytes.size());
  EnvironmentBlock block = guarded.Block(settings);
  std::string tooLong = "A=12345678";  // F + m - L = 0 + 11 - 10 < 2
  EXPECT_EQ(block.SetVariable(tooLong), ENV_NO_ROOM);
  EXPECT_EQ(guarded.Bytes(), bytes);
  std::string text = "A=1234567";
  EXPECT_EQ(block.SetVariable(text), ENV_DONE);
  EXPECT_EQ(block.Strings(), (Strings{"B=2", "A=1234567"}));
  EXPECT_EQ(block.FreeSpace(), 2);
  EXPECT_TRUE(guarded.CanariesIntact());
}

TEST(EnvironmentBlock, AnAreaLongerThan65535BytesIsCut) {
  SettingsStore settings;
  std::vector<uint8_t> area(70000, 'X');
  EnvironmentBlock block(area, settings);
  EXPECT_EQ(block.Capacity(), 65535);
  EXPECT_EQ(block.FreeSpace(), 0);
  EXPECT_EQ(block.Strings().at(0).size(), 65535u);
}

// Random operations on random small areas, each area also held in an
// allocation of exactly its size so that the sanitizer build sees any read
// past the capacity.
TEST(DamagedBlock, RandomOperationsStayInsideTheArea) {
  SettingsStore settings;
  std::mt19937 random(20240531);
  const char alphabet[] = {'\0', '\0', 'A', 'B', '=', '='};
  const char* names[] = {"A", "B", "=", "AB", "A=", ""};
  for (int round = 0; round < 4000; ++round) {
    std::size_t capacity = random() % 14;
    std::string bytes;
    for (std::size_t i = 0; i < capacity; ++i) bytes.push_back(alphabet[random() % 6]);
    GuardedBlock guarded(bytes, capacity);
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    EnvironmentBlock blocks[] = {guarded.Block(settings), EnvironmentBlock(exact, settings)};
    for (int step = 0; step < 6; ++step) {
      int op = static_cast<int>(random() % 3);
      std::string name = names[random() % 6];
      std::string text = name + "=" + std::string(random() % 4, 'v');
      for (EnvironmentBlock& block : blocks) {
        std::string n = name, t = text;
        uint16_t free = block.FreeSpace();
        ASSERT_LE(free, capacity);
        if (op == 0 && block.SetVariable(t) == ENV_DONE) {
          ASSERT_EQ(block.Strings().back(), t);
          ASSERT_GE(block.FreeSpace(), 2);
        } else if (op == 1) {
          block.RemoveVariable(n);
        } else {
          std::optional<uint16_t> at = block.FindVariable(n);
          if (at) {
            ASSERT_LT(*at, capacity);
          }
          ASSERT_LE(block.FindPathString(), capacity);
        }
      }
      ASSERT_TRUE(guarded.CanariesIntact());
      ASSERT_EQ(guarded.Bytes(), std::string(exact.begin(), exact.end()));
    }
  }
}

}  // namespace
}  // namespace corvane
