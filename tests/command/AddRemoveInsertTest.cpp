// The add, remove and insert rows: '+', '-' and '^' with their lists, files
// (see FileArgumentsTest), dots and two-text forms.

#include "command/CommandFixture.h"

namespace corvane::testing {
namespace {

using AddRemove = RowTest;
TEST_P(AddRemove, Row) {
  RunRow();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AddRemove,
    ::testing::Values(RowCase{"C:\\X", "+c:\\a", "C:\\X;C:\\A", "\r\nC:\\A added to path."},
                      RowCase{"C:\\X", "+C:\\A;;C:\\B;", "C:\\X;C:\\A;C:\\B",
                              "\r\nC:\\A added to path.\r\nC:\\B added to path."},
                      RowCase{"C:\\X", "+;;", "C:\\X", ""},
                      RowCase{"C:\\X", "+", "C:\\X", "\r\nNo directory specified to add.", 1},
                      RowCase{"C:\\X", "+C:\\NOTHERE", "C:\\X",
                              "\r\nC:\\NOTHERE not added. -->ERROR:No such file or directory", 1},
                      RowCase{"C:\\X;C:\\Y;C:\\X", "-c:\\x", "C:\\Y",
                              "\r\nC:\\X removed from path.\r\nC:\\X removed from path."},
                      RowCase{"C:\\X;C:\\Y", "-C:\\X;C:\\Y", nullptr,
                              "\r\nC:\\X removed from path.\r\nC:\\Y removed from path."},
                      RowCase{"C:\\X;C:\\Y", "-C:\\Q", "C:\\X;C:\\Y",
                              "\r\nC:\\Q not removed. -->ERROR: Could not find in path.", 1},
                      RowCase{"C:\\X;C:\\Y", "-", "C:\\X;C:\\Y",
                              "\r\nNo directory specified to remove.", 1}));

using Insert = RowTest;
TEST_P(Insert, Row) {
  RunRow();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Insert,
    ::testing::Values(
        RowCase{"C:\\X;C:\\Y", "^C:\\A;C:\\B", "C:\\A;C:\\B;C:\\X;C:\\Y",
                "\r\nC:\\A inserted in path.\r\nC:\\B inserted in path."},
        RowCase{"C:\\X;C:\\Y", "^", "C:\\X;C:\\Y", "\r\nNo directory specified to insert.", 1},
        RowCase{"C:\\X;C:\\Y", "^C:\\NOTHERE", "C:\\X;C:\\Y",
                "\r\nC:\\NOTHERE not inserted. -->ERROR:No such file or directory", 1},
        RowCase{"C:\\X;C:\\Y", "^C:\\NOTHERE;C:\\A", "C:\\A;C:\\X;C:\\Y",
                "\r\nC:\\NOTHERE not inserted. -->ERROR:No such file or directory"
                "\r\nC:\\A inserted in path.",
                1},
        RowCase{"C:\\X;C:\\Y", "^-C:\\X,C:\\A", "C:\\A;C:\\Y", "\r\nC:\\X replaced by C:\\A."},
        RowCase{"C:\\X;C:\\Y", "^+C:\\A,C:\\X", "C:\\X;C:\\A;C:\\Y",
                "\r\nC:\\A inserted after C:\\X."},
        RowCase{"C:\\X;C:\\Y", "^^C:\\A,C:\\Y", "C:\\X;C:\\A;C:\\Y",
                "\r\nC:\\A inserted before C:\\Y."},
        RowCase{"C:\\X;C:\\Y", "^^C:\\A,C:\\X", "C:\\A;C:\\X;C:\\Y",
                "\r\nC:\\A inserted in path.\r\nC:\\A inserted before C:\\X."},
        RowCase{"C:\\X;C:\\Y", "^+C:\\A,C:\\Y", "C:\\X;C:\\Y;C:\\A",
                "\r\nC:\\A added to path.\r\nC:\\A inserted after C:\\Y."},
        RowCase{"C:\\X;C:\\Y", "^+,,C:\\A,C:\\X", "C:\\X;C:\\A;C:\\Y",
                "\r\nC:\\A inserted after C:\\X."},
        RowCase{"C:\\X;C:\\Y", "^+C:\\A,C:\\Q", "C:\\X;C:\\Y",
                "\r\nERROR: Could not find C:\\Q in path.", 1}));

// Two-text forms without their comma or their texts change nothing.
struct MissingTextCase {
  const char* line;
  const char* prefix;
};

std::ostream& operator<<(std::ostream& out, const MissingTextCase& c) {
  return out << c.line;
}

class InsertWithoutTexts : public CommandTest,
                           public ::testing::WithParamInterface<MissingTextCase> {};

TEST_P(InsertWithoutTexts, ReportsAndLeavesThePath) {
  SetPath("C:\\X;C:\\Y");
  Run(GetParam().line);
  EXPECT_EQ(frontend.transcript, "\r\nERROR: " + std::string(GetParam().prefix) +
                                     " needs two directories separated by a comma." +
                                     Listing("C:\\X;C:\\Y"));
  EXPECT_EQ(PathValue(), "C:\\X;C:\\Y");
  EXPECT_EQ(StandardBeeps(), 1u);
  EXPECT_EQ(engine.state.insertMode, 0);
  EXPECT_EQ(HistoryEntries().size(), 1u) << "the argument is still recorded";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, InsertWithoutTexts,
    ::testing::Values(MissingTextCase{"^+C:\\A", "^+"}, MissingTextCase{"^^C:\\A", "^^"},
                      MissingTextCase{"^-C:\\X", "^-"}, MissingTextCase{"^+", "^+"},
                      MissingTextCase{"^^", "^^"}, MissingTextCase{"^-", "^-"},
                      MissingTextCase{"^+C:\\A,", "^+"}, MissingTextCase{"^-,,,", "^-"}));

TEST_F(CommandTest, DotFormsUseTheDirectoryCurrentWhenTheLineStarted) {
  ASSERT_TRUE(dos.ChangeDirectory("C:\\DOS"));
  SetPath("C:\\X");
  Run("+.");
  EXPECT_EQ(PathValue(), "C:\\X;C:\\DOS");
  Run("-.anything");
  EXPECT_EQ(PathValue(), "C:\\X");
  Run("^.");
  EXPECT_EQ(PathValue(), "C:\\DOS;C:\\X");
  EXPECT_EQ(frontend.transcript, "\r\nC:\\DOS inserted in path." + Listing("C:\\DOS;C:\\X"));
}

TEST_F(CommandTest, InsertModeIsOffAfterEveryInsertArgument) {
  SetPath("C:\\X");
  Run("^C:\\A +C:\\B");
  EXPECT_EQ(PathValue(), "C:\\A;C:\\X;C:\\B");
  EXPECT_EQ(frontend.transcript,
            "\r\nC:\\A inserted in path.\r\nC:\\B added to path." + Listing("C:\\A;C:\\X;C:\\B"));
  EXPECT_EQ(engine.state.insertMode, 0);
}

}  // namespace
}  // namespace corvane::testing
