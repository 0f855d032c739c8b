// The replace row: an argument without a leading command character.

#include "command/CommandFixture.h"

namespace corvane::testing {
namespace {

using Replace = RowTest;
TEST_P(Replace, Row) {
  RunRow();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Replace,
    ::testing::Values(
        RowCase{"C:\\X", "c:\\dos;c:\\windows", "C:\\DOS;C:\\WINDOWS", "\r\nPath Replaced."},
        RowCase{"C:\\X", "==C:\\DOS", "C:\\DOS", "\r\nPath Replaced."},
        RowCase{"C:\\X", ";;C:\\DOS;;C:\\A;", "C:\\DOS;C:\\A", "\r\nPath Replaced."},
        RowCase{"C:\\X", "C:\\DOS;C:\\NOTHERE", "C:\\DOS",
                "\r\nC:\\NOTHERE not added. -->ERROR:No such file or directory\r\nPath Replaced.",
                1},
        // Only '=' characters, or semicolons only: the path is emptied and
        // the store removes the variable, without a replace message.
        RowCase{"C:\\X", "=", nullptr, ""}, RowCase{"C:\\X", "===", nullptr, ""},
        RowCase{"C:\\X", ";;;", nullptr, ""},
        // An empty first piece ends the argument: later pieces are not looked at.
        RowCase{"C:\\X", "==;C:\\DOS", nullptr, ""},
        // Later pieces keep their '='.
        RowCase{"C:\\X", "C:\\DOS;=C:\\A", "C:\\DOS",
                "\r\n=C:\\A not added. -->ERROR:No such file or directory\r\nPath Replaced.", 1}));

TEST_F(CommandTest, QuietIsOffAfterAReplaceArgument) {
  SetPath("C:\\X");
  engine.state.quiet = 0;
  Run("C:\\DOS +C:\\A");
  EXPECT_EQ(frontend.transcript,
            "\r\nPath Replaced.\r\nC:\\A added to path." + Listing("C:\\DOS;C:\\A"));
  EXPECT_EQ(engine.state.quiet, 0);
  Run("=");
  EXPECT_EQ(engine.state.quiet, 0);
}

TEST_F(CommandTest, ReplaceWithCheckingOffTakesMissingDirectories) {
  settings.invalid = "OFF";
  SetPath("C:\\X");
  Run("C:\\NOTHERE;C:\\DOS");
  EXPECT_EQ(PathValue(), "C:\\NOTHERE;C:\\DOS");
  EXPECT_EQ(frontend.transcript.substr(0, 16), "\r\nPath Replaced.");
}

}  // namespace
}  // namespace corvane::testing
