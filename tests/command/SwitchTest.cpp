// The switches: /C, /D, /X and /U, the path styles, the switches that do
// nothing, and invalid switches. Window switches: WindowRequestTest; /R and
// /S: FileArgumentsTest; /SCR=: ScriptTest.

#include "command/CommandFixture.h"

namespace corvane::testing {
namespace {

using Switches = RowTest;
TEST_P(Switches, Row) {
  RunRow();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Switches,
    ::testing::Values(
        RowCase{"C:\\DOS;C:\\NOTHERE", "/C", "C:\\DOS", "\r\nInvalid   : C:\\NOTHERE *REMOVED*"},
        RowCase{"C:\\DOS;C:\\X;c:\\dos", "/d", "C:\\DOS;C:\\X",
                "\r\nRedundant : c:\\dos *REMOVED*"},
        RowCase{"C:\\DOS;C:\\X", "/X", nullptr, "\r\nPath Removed."},
        RowCase{"C:\\DOS;C:\\X", "/U", nullptr, "\r\nPath Removed."},
        RowCase{"C:\\DOS;C:\\X", "/X C:\\A", "C:\\A", "\r\nPath Removed.\r\nPath Replaced."},
        RowCase{"C:\\DOS;C:\\X", "/XC", nullptr, "\r\nC:\\DOS\t *REMOVED*\r\nC:\\X\t *REMOVED*"},
        RowCase{"c:\\dos;C:\\X", "/UCX", "c:\\dos", "\r\nC:\\X\t *REMOVED*"},
        RowCase{"C:\\DOS;C:\\X", "/XD", "C:\\DOS;C:\\X", ""},
        RowCase{"C:\\X", "/F /Q /V /FOO /QUIET /VERBOSE", "C:\\X", ""},
        RowCase{"C:\\X", "/E /EX /ENV=PATH /M /MX /MINI", "C:\\X", ""},
        RowCase{"C:\\X", "/g", "C:\\X", "\r\nInvalid Switch /G.", 1},
        RowCase{"C:\\X", "/", "C:\\X", "\r\nInvalid Switch /.", 1},
        RowCase{"C:\\X", "/1 /?", "C:\\X", "\r\nInvalid Switch /1.\r\nInvalid Switch /?.", 2}));

TEST_F(CommandTest, RemovePathSwitchAlwaysRemovesPathWhateverTheTarget) {
  SetBlock({"PATH=C:\\DOS", "LIB=C:\\X"});
  Run("/ENV=LIB /X");
  EXPECT_EQ(PathValue(), std::nullopt);
  EXPECT_EQ(Value("LIB"), std::nullopt) << "the store finds an empty list";
  EXPECT_EQ(frontend.transcript, "\r\nPath Removed." + NoVariable("LIB"));
}

TEST_F(CommandTest, CheckSwitchRemovesInvalidDirectoriesWithCheckingOff) {
  settings.invalid = "OFF";
  SetPath("C:\\DOS;C:\\NOTHERE");
  Run("/C");
  EXPECT_EQ(PathValue(), "C:\\DOS");
}

struct StyleCase {
  const char* line;
  int16_t style;
  const char* listing;
};

std::ostream& operator<<(std::ostream& out, const StyleCase& c) {
  return out << c.line;
}

class PathStyle : public CommandTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(PathStyle, SwitchSetsTheStyleOfThisAndLaterListings) {
  SetPath("C:\\X;C:\\DOS");
  Run(GetParam().line);
  EXPECT_EQ(engine.state.pathStyle, GetParam().style);
  EXPECT_EQ(frontend.transcript, GetParam().listing);
  Run("");
  EXPECT_EQ(frontend.transcript, GetParam().listing) << "the style outlives the line";
  EXPECT_TRUE(HistoryEntries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Styles, PathStyle,
    ::testing::Values(StyleCase{"/L", 2, "\r\nThe current path is:\r\n\r\nC:\\X\r\nC:\\DOS\r\n"},
                      StyleCase{"/WIDE", 1, "\r\nThe current path is:\r\n\r\nC:\\X\tC:\\DOS\t\r\n"},
                      StyleCase{"/L /N", 0, "\r\nThe PATH is:\r\n\r\nC:\\X;C:\\DOS\r\n"}));

}  // namespace
}  // namespace corvane::testing
