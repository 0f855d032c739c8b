// Directory verification: existence and its reason, root forms, redundancy,
// the removals on request and the problem summary.

#include "path/PathFixture.h"
#include "platform/dos/DosErrors.h"

namespace corvane::path_testing {
namespace {

class VerifyTest : public PathTest {
 protected:
  // A node verified as PathAdd verifies it.
  DirNode Verified(std::string_view text) {
    DirNode node;
    node.text = text;
    lastResult = VerifyDirNode(engine, node);
    return node;
  }
  uint16_t lastResult = 0;
};

struct VerifyCase {
  const char* text;
  uint16_t valid;
  const char* expectedText;
  const char* expectedReason;
};

class VerifyCaseTest : public VerifyTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(VerifyCaseTest, MarksAndRewritesAsTheQueriesAnswer) {
  const VerifyCase& c = GetParam();
  DirNode node = Verified(c.text);
  EXPECT_EQ(lastResult, c.valid);
  EXPECT_EQ(node.invalid, c.valid ? 0 : 1);
  EXPECT_EQ(node.text, c.expectedText);
  EXPECT_EQ(node.reason, c.expectedReason);
  if (!c.valid) {
    EXPECT_EQ(engine.savedErrorNumber, 0) << "FormatReason consumes the saved number";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VerifyCaseTest,
    ::testing::Values(
        // an existing directory keeps its own letter case
        VerifyCase{R"(C:\WINDOWS)", 1, R"(C:\WINDOWS)", ""},
        VerifyCase{R"(c:\windows\system)", 1, R"(c:\windows\system)", ""},
        VerifyCase{R"(c:\nothere)", 0, R"(C:\NOTHERE)", "-->ERROR:No such file or directory"},
        // root forms are decided by the free-space query, upper-cased on the way
        VerifyCase{R"(c:\)", 1, R"(C:\)", ""}, VerifyCase{R"(c:)", 1, R"(C:)", ""},
        VerifyCase{R"(C:.)", 1, R"(C:.)", ""},
        VerifyCase{R"(Q:\)", 0, R"(Q:\)", "-->ERROR:No such file or directory"},
        VerifyCase{R"(q:\dos)", 0, R"(Q:\DOS)", "-->ERROR:No such file or directory"},
        // '@' would be drive number 0, the current drive: it names no drive
        VerifyCase{R"(@:\)", 0, R"(@:\)", "-->ERROR:No such file or directory"},
        // an existing file is no directory, and says so
        VerifyCase{R"(c:\config.sys)", 0, R"(C:\CONFIG.SYS)", "-->ERROR:Not a directory"}));

TEST_F(VerifyTest, AFileGetsItsOwnReasonNotThatOfAnOlderError) {
  rig.dos.setLastError(DOS_EACCES);  // left by some unrelated call
  DirNode node = Verified(R"(C:\WINDOWS\WIN.INI)");
  EXPECT_EQ(node.invalid, 1);
  EXPECT_EQ(node.reason, "-->ERROR:Not a directory");
  EXPECT_EQ(engine.savedErrorNumber, 0);
}

TEST_F(VerifyTest, TheSavedNumberIsTheOneRightAfterTheAttributeQuery) {
  // the free-space query of a missing drive fails as well, but the reason
  // is that of the attribute query
  rig.dos.setLastError(DOS_EZERO);
  DirNode node = Verified(R"(Q:)");
  EXPECT_EQ(node.reason, "-->ERROR:No such file or directory");
}

TEST_F(VerifyTest, FormatReasonShowsTheSavedNumberAndConsumesIt) {
  DirNode node;
  engine.savedErrorNumber = DOS_EACCES;
  EXPECT_EQ(FormatReason(engine, node), 0);
  EXPECT_EQ(node.reason, "-->ERROR:Permission denied");
  EXPECT_EQ(engine.savedErrorNumber, 0);
  FormatReason(engine, node);
  EXPECT_EQ(node.reason, "-->ERROR:Error 0");
  engine.savedErrorNumber = 9999;
  FormatReason(engine, node);
  EXPECT_EQ(node.reason, "-->ERROR:Unknown error");
}

struct ExistsCase {
  const char* text;
  uint16_t exists;
  const char* afterwards;
};

class DirectoryExistsTest : public PathTest, public ::testing::WithParamInterface<ExistsCase> {};

TEST_P(DirectoryExistsTest, AnswersAndUpperCasesWhenTheAttributeQueryFails) {
  std::string text = GetParam().text;
  EXPECT_EQ(DirectoryExists(rig.dos, text), GetParam().exists);
  EXPECT_EQ(text, GetParam().afterwards);
}

INSTANTIATE_TEST_SUITE_P(Texts, DirectoryExistsTest,
                         ::testing::Values(ExistsCase{R"(c:\dos)", 1, R"(c:\dos)"},
                                           ExistsCase{R"(c:\)", 1, R"(C:\)"},
                                           ExistsCase{R"(c:\pth)", 0, R"(C:\PTH)"},
                                           ExistsCase{R"(c:\config.sys)", 0, R"(C:\CONFIG.SYS)"},
                                           ExistsCase{R"(z:)", 0, R"(Z:)"}));

class RedundancyTest : public PathTest {};

TEST_F(RedundancyTest, MarksEveryLaterOccurrenceWhateverItsCase) {
  rig.Add({R"(C:\DOS)", R"(C:\BIN)", R"(c:\dos)", R"(C:\BIN)", R"(C:\DOS)"});
  MarkRedundant(engine);
  std::vector<uint16_t> marks;
  for (std::size_t i = 0; i < 5; ++i) marks.push_back(rig.Node(i)->redundant);
  EXPECT_EQ(marks, (std::vector<uint16_t>{0, 0, 1, 1, 1}));
}

TEST_F(RedundancyTest, RemoveRedundantRemovesOnlyTheLaterOccurrence) {
  rig.Add({R"(C:\DOS)", R"(C:\BIN)", R"(c:\dos)"});
  MarkRedundant(engine);
  RemoveRedundant(engine);
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)", R"(C:\BIN)"}));
  EXPECT_EQ(Transcript(), "\r\nRedundant : c:\\dos *REMOVED*");
}

TEST_F(RedundancyTest, AMarkOutlivesTheRemovalOfTheFirstOccurrence) {
  rig.Add({R"(C:\DOS)", R"(C:\BIN)", R"(C:\DOS)"});
  MarkRedundant(engine);
  // replacing the first leaves the second listed as redundant, and a later
  // removal of redundant directories takes it
  PathReplace(engine, R"(C:\WINDOWS)", R"(C:\DOS)");
  MarkRedundant(engine);
  rig.frontend.transcript.clear();
  ReportProblems(engine);
  EXPECT_EQ(Transcript(),
            "\r\nC:\\DOS\tRedundant :\r\n\r\nUse /d to remove redundant directories.\r\n");
  rig.frontend.transcript.clear();
  RemoveRedundant(engine);
  EXPECT_EQ(Texts(), (TextList{R"(C:\WINDOWS)", R"(C:\BIN)"}));
  EXPECT_EQ(Transcript(), "\r\nRedundant : C:\\DOS *REMOVED*");
}

TEST_F(RedundancyTest, AMarkOutlivesARemovalByExactText) {
  // 'c:\dos' is marked by 'C:\DOS'; removing 'C:\DOS' leaves it marked
  rig.Add({R"(C:\DOS)", R"(C:\BIN)", R"(c:\dos)"});
  MarkRedundant(engine);
  PathRemove(engine, R"(C:\DOS)");
  MarkRedundant(engine);
  ASSERT_EQ(Texts(), (TextList{R"(C:\BIN)", R"(c:\dos)"}));
  EXPECT_EQ(rig.Node(1)->redundant, 1);
}

TEST_F(RedundancyTest, QuietRemovesWithoutMessages) {
  rig.Add({R"(C:\DOS)", R"(C:\DOS)", R"(C:\NOTHERE)"});
  MarkRedundant(engine);
  state.quiet = 1;
  RemoveRedundant(engine);
  RemoveInvalid(engine);
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)"}));
  EXPECT_EQ(Transcript(), "");
}

TEST_F(RedundancyTest, RemoveInvalidRemovesVerifiedMissingDirectories) {
  rig.Add({R"(c:\nothere)", R"(C:\DOS)", R"(C:\GONE)"});
  RemoveInvalid(engine);
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)"}));
  EXPECT_EQ(Transcript(),
            "\r\nInvalid   : C:\\NOTHERE *REMOVED*\r\nInvalid   : C:\\GONE *REMOVED*");
}

struct ProblemsCase {
  const char* name;
  uint16_t checkRedundant;
  uint16_t checkInvalid;
  const char* expected;
};

class ReportProblemsTest : public PathTest, public ::testing::WithParamInterface<ProblemsCase> {};

TEST_P(ReportProblemsTest, ListsWhatTheSwitchesSelect) {
  // C:\NOTHERE is both invalid and, the second time, redundant
  rig.Add({R"(C:\DOS)", R"(C:\NOTHERE)", R"(C:\DOS)", R"(C:\NOTHERE)"});
  MarkRedundant(engine);
  state.checkRedundant = GetParam().checkRedundant;
  state.checkInvalid = GetParam().checkInvalid;
  ReportProblems(engine);
  EXPECT_EQ(Transcript(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, ReportProblemsTest,
    ::testing::Values(ProblemsCase{"Both", 1, 1,
                                   "\r\nC:\\NOTHERE\tInvalid   : -->ERROR:No such file or directory"
                                   "\r\nC:\\DOS\tRedundant :"
                                   "\r\nC:\\NOTHERE\tRedundant :"
                                   "\r\nC:\\NOTHERE\tInvalid   : -->ERROR:No such file or directory"
                                   "\r\n\r\nUse /c to remove invalid directories. "
                                   "Use /d to remove redundant directories.\r\n"},
                      ProblemsCase{"RedundantOnly", 1, 0,
                                   "\r\nC:\\DOS\tRedundant :\r\nC:\\NOTHERE\tRedundant :"
                                   "\r\n\r\nUse /d to remove redundant directories.\r\n"},
                      ProblemsCase{"InvalidOnly", 0, 1,
                                   "\r\nC:\\NOTHERE\tInvalid   : -->ERROR:No such file or directory"
                                   "\r\nC:\\NOTHERE\tInvalid   : -->ERROR:No such file or directory"
                                   "\r\n\r\nUse /c to remove invalid directories. \r\n"},
                      ProblemsCase{"Neither", 0, 0, ""}),
    [](const ::testing::TestParamInfo<ProblemsCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(RedundancyTest, NoProblemShowsNothing) {
  rig.Add({R"(C:\DOS)", R"(C:\BIN)"});
  state.checkInvalid = 1;
  MarkRedundant(engine);
  ReportProblems(engine);
  EXPECT_EQ(Transcript(), "");
}

}  // namespace
}  // namespace corvane::path_testing
