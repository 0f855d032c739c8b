// The rows that read and write path list files: '@', '+@', '-@', '^@', /R and /S.

#include "command/CommandFixture.h"

namespace corvane::testing {
namespace {

class Files : public RowTest {
 protected:
  void SetUp() override {
    drive.WriteFile("LIST.PTH", "c:\\dos\r\n   C:\\WINDOWS  ignored\r\n");
    drive.WriteFile("BAD.PTH", "C:\\DOS\r\nC:\\A\tB\r\nC:\\WINDOWS\r\n");
  }
};
TEST_P(Files, Row) {
  RunRow();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Files,
    ::testing::Values(
        RowCase{"C:\\X", "@list.pth", "C:\\DOS;C:\\WINDOWS",
                "\r\nC:\\DOS added to path.\r\nC:\\WINDOWS added to path."
                "\r\nPath read from LIST.PTH."},
        RowCase{"C:\\X", "@MISSING.PTH", nullptr, "\r\nERROR: Cannot read from MISSING.PTH.\r\n",
                1},
        RowCase{"C:\\X", "@BAD.PTH", "C:\\DOS",
                "\r\nC:\\DOS added to path.Cannot read this file. File format is bad.", 1},
        RowCase{"C:\\X", "+@LIST.PTH", "C:\\X;C:\\DOS;C:\\WINDOWS",
                "\r\nC:\\DOS added to path.\r\nC:\\WINDOWS added to path."
                "\r\nDirectories in LIST.PTH added to path."},
        RowCase{"C:\\X", "+@MISSING.PTH", "C:\\X", "\r\nERROR: Cannot read from MISSING.PTH.\r\n",
                1},
        RowCase{"C:\\DOS;C:\\X;C:\\WINDOWS", "-@LIST.PTH", "C:\\X",
                "\r\nC:\\DOS removed from path.\r\nC:\\WINDOWS removed from path."
                "\r\nDirectories in LIST.PTH removed from path."},
        RowCase{"C:\\X", "^@LIST.PTH", "C:\\DOS;C:\\WINDOWS;C:\\X",
                "\r\nC:\\DOS inserted in path.\r\nC:\\WINDOWS inserted in path."
                "\r\nDirectories in LIST.PTH inserted in path."},
        RowCase{"C:\\X", "^@BAD.PTH", "C:\\DOS;C:\\X",
                "\r\nC:\\DOS inserted in path.Cannot read this file. File format is bad.", 1},
        RowCase{"C:\\X", "/R=LIST.PTH", "C:\\DOS;C:\\WINDOWS",
                "\r\nC:\\DOS added to path.\r\nC:\\WINDOWS added to path.\r\nPath Restored."},
        RowCase{"C:\\X", "/R=MISSING.PTH", nullptr, "\r\nERROR: Cannot read from MISSING.PTH.\r\n",
                1},
        RowCase{"C:\\X", "/RX", "C:\\X", "\r\nInvalid Switch /RX.", 1},
        RowCase{"C:\\X", "/SX", "C:\\X", "\r\nInvalid Switch /SX.", 1},
        RowCase{"C:\\X", "/S=NODIR\\OUT.PTH", "C:\\X",
                "\r\nPath Save Failed. Cannot write to NODIR\\OUT.PTH.\r\n", 1}));

TEST_F(CommandTest, SaveWritesTheListAsItStandsAtThatArgument) {
  SetPath("C:\\X;C:\\DOS");
  Run("/s=out.pth +C:\\A");
  EXPECT_EQ(drive.ReadFile("OUT.PTH"), "C:\\X\r\nC:\\DOS\r\n");
  EXPECT_EQ(frontend.transcript,
            "\r\nCurrent path saved.\r\nC:\\A added to path." + Listing("C:\\X;C:\\DOS;C:\\A"));
  EXPECT_EQ(engine.state.fileName, "OUT.PTH");
  EXPECT_TRUE(HistoryEntries().size() == 1) << "a save is not recorded";
}

TEST_F(CommandTest, SaveAndRestoreTheDefaultFile) {
  SetPath("C:\\X;C:\\DOS");
  Run("/S");
  EXPECT_EQ(frontend.transcript, "\r\nCurrent path saved." + Listing("C:\\X;C:\\DOS"));
  Run("C:\\A");
  ASSERT_EQ(PathValue(), "C:\\A");
  Run("/R");
  EXPECT_EQ(PathValue(), "C:\\X;C:\\DOS");
  EXPECT_NE(frontend.transcript.find("\r\nPath Restored."), std::string::npos);
}

struct LongNameCase {
  const char* prefix;
  bool recorded;
};

std::ostream& operator<<(std::ostream& out, const LongNameCase& c) {
  return out << c.prefix;
}

class FileNameTooLong : public CommandTest, public ::testing::WithParamInterface<LongNameCase> {};

// A name cut to its 127 characters would name another file: refused whole.
TEST_P(FileNameTooLong, IsRefusedAndChangesNothing) {
  const std::string name = "LIST.PTH" + std::string(120, 'X');
  ASSERT_EQ(name.size(), 128u);
  drive.WriteFile("LIST.PTH", "C:\\DOS\r\n");
  SetPath("C:\\X;C:\\Y");
  const std::size_t entries = drive.EntryCount();
  Run(std::string(GetParam().prefix) + name);
  EXPECT_EQ(frontend.transcript, "\r\nERROR: File name too long (at most 127 characters): " + name +
                                     Listing("C:\\X;C:\\Y"));
  EXPECT_EQ(PathValue(), "C:\\X;C:\\Y");
  EXPECT_EQ(StandardBeeps(), 1u);
  EXPECT_EQ(drive.EntryCount(), entries) << "no file written";
  EXPECT_EQ(HistoryEntries().size(), GetParam().recorded ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, FileNameTooLong,
                         ::testing::Values(LongNameCase{"@", true}, LongNameCase{"+@", true},
                                           LongNameCase{"-@", true}, LongNameCase{"^@", true},
                                           LongNameCase{"/R=", true}, LongNameCase{"/S=", false}));

TEST_F(CommandTest, FileNameOfItsFullRoomIsTried) {
  const std::string name(127, 'N');
  SetPath("C:\\X");
  Run("+@" + name);
  EXPECT_EQ(frontend.transcript,
            "\r\nERROR: Cannot read from " + name + ".\r\n" + Listing("C:\\X"));
}

}  // namespace
}  // namespace corvane::testing
