// The three listings of the path, the status figures and the memory error.

#include "path/PathFixture.h"

namespace corvane::path_testing {
namespace {

// A directory text of exactly `length` characters on a missing folder.
std::string TextOfLength(std::size_t length, char fill = 'X') {
  std::string text = "C:\\";
  text.append(length - text.size(), fill);
  return text;
}

class ReportsTest : public PathTest {};

TEST_F(ReportsTest, TheDosStyleShowsTheVariablesValue) {
  rig.Set(R"(PATH=C:\DOS;C:\BIN)");
  ShowPathDos(engine);
  EXPECT_EQ(Transcript(), "\r\nThe PATH is:\r\n\r\nC:\\DOS;C:\\BIN\r\n");
}

TEST_F(ReportsTest, TheDosStyleNamesTheTargetWhileTheOthersSpeakOfThePath) {
  rig.Set(R"(INCLUDE=C:\DOS)");
  state.targetName = "INCLUDE";
  rig.Add({R"(C:\DOS)"});
  ShowPathDos(engine);
  ShowPathColumns(engine);
  ShowPathLines(engine);
  EXPECT_EQ(Transcript(),
            "\r\nThe INCLUDE is:\r\n\r\nC:\\DOS\r\n"
            "\r\nThe current path is:\r\n\r\nC:\\DOS\t\r\n"
            "\r\nThe current path is:\r\n\r\nC:\\DOS\r\n");
}

TEST_F(ReportsTest, TheDosStyleShowsAValueLongerThanTheMessageBufferWhole) {
  PathRig big(drive.root(), 4096);
  std::string value;
  for (int i = 0; i < 100; ++i) value += (i ? ";C:\\D" : "C:\\D") + std::to_string(1000 + i);
  ASSERT_GT(value.size(), 600u);
  big.Set("PATH=" + value);
  ShowPathDos(big.engine);
  EXPECT_EQ(big.frontend.transcript, "\r\nThe PATH is:\r\n\r\n" + value + "\r\n");
  EXPECT_TRUE(big.area.CanariesIntact());
}

struct ColumnsCase {
  const char* name;
  std::vector<std::size_t> lengths;
  std::vector<bool> breakBefore;
};

class ColumnsTest : public PathTest, public ::testing::WithParamInterface<ColumnsCase> {};

TEST_P(ColumnsTest, BreaksOnlyBeforeALongDirectoryOnEveryFourthCount) {
  std::string expected = "\r\nThe current path is:\r\n\r\n";
  for (std::size_t i = 0; i < GetParam().lengths.size(); ++i) {
    std::string text = TextOfLength(GetParam().lengths[i], static_cast<char>('A' + i));
    PathAdd(engine, text);
    if (GetParam().breakBefore[i]) expected += "\r\n";
    expected += text + "\t";
  }
  expected += "\r\n";
  rig.frontend.transcript.clear();
  ShowPathColumns(engine);
  EXPECT_EQ(Transcript(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, ColumnsTest,
    ::testing::Values(
        ColumnsCase{"FourthOnly", {5, 10, 25, 30, 8}, {false, false, false, true, false}},
        ColumnsCase{"NineteenNever",
                    {19, 19, 19, 19, 19, 19, 19, 19},
                    {false, false, false, false, false, false, false, false}},
        ColumnsCase{"TwentyOnTheFourth", {5, 5, 5, 20}, {false, false, false, true}},
        ColumnsCase{"TwentyElsewhere", {20, 20, 20}, {false, false, false}},
        // the extra count after a break shifts the rhythm: counts 1 2 3 4+1 6 7 8
        ColumnsCase{"ShiftedRhythm",
                    {5, 5, 5, 20, 20, 20, 20, 20},
                    {false, false, false, true, false, false, true, false}}),
    [](const ::testing::TestParamInfo<ColumnsCase>& info) { return std::string(info.param.name); });

TEST_F(ReportsTest, TheLinesStyleShowsOneDirectoryALine) {
  rig.Add({R"(C:\DOS)", R"(C:\BIN)"});
  ShowPathLines(engine);
  EXPECT_EQ(Transcript(), "\r\nThe current path is:\r\n\r\nC:\\DOS\r\nC:\\BIN\r\n");
}

TEST_F(ReportsTest, EveryListingEndsWithTheProblemSummary) {
  rig.Set(R"(PATH=C:\NOTHERE)");
  rig.Add({R"(C:\NOTHERE)"});
  state.checkInvalid = 1;
  const std::string summary =
      "\r\nC:\\NOTHERE\tInvalid   : -->ERROR:No such file or directory"
      "\r\n\r\nUse /c to remove invalid directories. \r\n";
  ShowPathDos(engine);
  EXPECT_EQ(Transcript(), "\r\nThe PATH is:\r\n\r\nC:\\NOTHERE\r\n" + summary);
  rig.frontend.transcript.clear();
  ShowPathColumns(engine);
  EXPECT_EQ(Transcript(), "\r\nThe current path is:\r\n\r\nC:\\NOTHERE\t\r\n" + summary);
  rig.frontend.transcript.clear();
  ShowPathLines(engine);
  EXPECT_EQ(Transcript(), "\r\nThe current path is:\r\n\r\nC:\\NOTHERE\r\n" + summary);
}

TEST_F(ReportsTest, StatusFiguresInTheirOrder) {
  rig.Set("COMSPEC=C:\\COMMAND.COM");
  rig.Set(R"(PATH=C:\DOS;C:\BIN)");
  rig.Add({R"(C:\DOS)", R"(C:\BIN)", R"(C:\WINDOWS)"});
  ShowStatusFigures(engine);
  const int entry = static_cast<int>(std::string_view("PATH=C:\\DOS;C:\\BIN").size());
  const int freeSpace = rig.block.FreeSpace();
  EXPECT_EQ(rig.frontend.statusOrder, (std::vector<int>{107, 105, 106, 103, 104}));
  EXPECT_EQ(rig.frontend.status,
            (std::map<int, int>{
                {107, 1024}, {105, entry}, {106, freeSpace}, {103, 3}, {104, entry + freeSpace}}));
}

TEST_F(ReportsTest, StatusFiguresWithoutTheVariable) {
  rig.Set("COMSPEC=C:\\COMMAND.COM");
  ShowStatusFigures(engine);
  EXPECT_EQ(rig.frontend.status[105], 0);
  EXPECT_EQ(rig.frontend.status[104], rig.block.FreeSpace());
  EXPECT_EQ(rig.frontend.status[103], 0);
}

TEST_F(ReportsTest, TheMemoryErrorIsAnError) {
  ReportMemoryError(engine);
  EXPECT_EQ(Transcript(), "\r\nCorvane: Memory allocation error!");
  EXPECT_EQ(rig.frontend.beeps, std::vector<Beep>{Beep::Standard});
  EXPECT_EQ(engine.memoryErrors, 1u);
}

}  // namespace
}  // namespace corvane::path_testing
