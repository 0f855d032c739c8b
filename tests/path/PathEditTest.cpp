// The edit operations: add, remove, insert before and after, replace and
// remove by drive, with the messages each shows.

#include "path/PathFixture.h"

namespace corvane::path_testing {
namespace {

class PathAddTest : public PathTest {};

TEST_F(PathAddTest, AppendsAndReports) {
  rig.Add({R"(C:\DOS)"});
  PathAdd(engine, R"(C:\BIN)");
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)", R"(C:\BIN)"}));
  EXPECT_EQ(Transcript(), "\r\nC:\\BIN added to path.");
  EXPECT_TRUE(rig.frontend.beeps.empty());
}

TEST_F(PathAddTest, InsertModeOnlyChangesTheWording) {
  rig.Add({R"(C:\DOS)"});
  state.insertMode = 1;
  PathAdd(engine, R"(C:\BIN)");
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)", R"(C:\BIN)"}));
  EXPECT_EQ(Transcript(), "\r\nC:\\BIN inserted in path.");
}

TEST_F(PathAddTest, ADuplicateIsAppendedAndMarkedLater) {
  rig.Add({R"(C:\DOS)", R"(C:\DOS)"});
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)", R"(C:\DOS)"}));
  EXPECT_EQ(rig.Node(1)->redundant, 0);
  MarkRedundant(engine);
  EXPECT_EQ(rig.Node(0)->redundant, 0);
  EXPECT_EQ(rig.Node(1)->redundant, 1);
}

TEST_F(PathAddTest, AMissingDirectoryIsAddedWhileCheckingIsOff) {
  PathAdd(engine, R"(c:\nothere)");
  EXPECT_EQ(Texts(), (TextList{R"(C:\NOTHERE)"}));
  // the message names the text as it was given
  EXPECT_EQ(Transcript(), "\r\nc:\\nothere added to path.");
  EXPECT_EQ(rig.Node(0)->invalid, 1);
}

struct RefusalCase {
  uint16_t insertMode;
  uint16_t quiet;
  const char* expected;
};

class PathAddRefusalTest : public PathTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PathAddRefusalTest, RefusesAMissingDirectoryWhileCheckingIsOn) {
  rig.Add({R"(C:\DOS)"});
  state.checkInvalid = 1;
  state.insertMode = GetParam().insertMode;
  state.quiet = GetParam().quiet;
  PathAdd(engine, R"(C:\NOTHERE)");
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)"}));
  EXPECT_EQ(Transcript(), GetParam().expected);
  EXPECT_EQ(rig.frontend.beeps, std::vector<Beep>{Beep::Standard});
}

INSTANTIATE_TEST_SUITE_P(
    Wordings, PathAddRefusalTest,
    ::testing::Values(
        RefusalCase{0, 0, "\r\nC:\\NOTHERE not added. -->ERROR:No such file or directory"},
        RefusalCase{1, 0, "\r\nC:\\NOTHERE not inserted. -->ERROR:No such file or directory"},
        // quiet silences only the informational messages
        RefusalCase{0, 1, "\r\nC:\\NOTHERE not added. -->ERROR:No such file or directory"}));

TEST_F(PathAddTest, QuietSilencesTheAddedMessage) {
  state.quiet = 1;
  PathAdd(engine, R"(C:\DOS)");
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)"}));
  EXPECT_EQ(Transcript(), "");
}

TEST_F(PathAddTest, BatchQuietSilencesRefusalsToo) {
  state.batchQuiet = 1;
  state.checkInvalid = 1;
  PathAdd(engine, R"(C:\NOTHERE)");
  PathAdd(engine, R"(C:\DOS)");
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)"}));
  EXPECT_EQ(Transcript(), "");
  EXPECT_TRUE(rig.frontend.beeps.empty());
}

TEST_F(PathAddTest, LoadModeNeverRefuses) {
  state.checkInvalid = 1;
  state.loadMode = 1;
  PathAdd(engine, R"(C:\NOTHERE)");
  EXPECT_EQ(Texts(), (TextList{R"(C:\NOTHERE)"}));
  EXPECT_EQ(rig.Node(0)->invalid, 1);
}

class PathRemoveTest : public PathTest {};

TEST_F(PathRemoveTest, RemovesEveryOccurrenceOfTheExactText) {
  rig.Add({R"(C:\DOS)", R"(C:\BIN)", R"(C:\DOS)", R"(c:\dos)"});
  EXPECT_EQ(PathRemove(engine, R"(C:\DOS)"), 1);
  EXPECT_EQ(Texts(), (TextList{R"(C:\BIN)", R"(c:\dos)"}));
  EXPECT_EQ(Transcript(), "\r\nC:\\DOS removed from path.\r\nC:\\DOS removed from path.");
}

TEST_F(PathRemoveTest, RemovesTheFirstAndTheLastNode) {
  rig.Add({R"(C:\DOS)", R"(C:\BIN)", R"(C:\DOS)"});
  PathRemove(engine, R"(C:\DOS)");
  EXPECT_EQ(Texts(), (TextList{R"(C:\BIN)"}));
  PathRemove(engine, R"(C:\BIN)");
  EXPECT_EQ(Texts(), TextList{});
}

TEST_F(PathRemoveTest, ATextNotInThePathIsAnError) {
  rig.Add({R"(C:\DOS)"});
  EXPECT_EQ(PathRemove(engine, R"(C:\BIN)"), 0);
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)"}));
  EXPECT_EQ(Transcript(), "\r\nC:\\BIN not removed. -->ERROR: Could not find in path.");
  EXPECT_EQ(rig.frontend.beeps, std::vector<Beep>{Beep::Standard});
}

TEST_F(PathRemoveTest, AWildcardRemovesEveryMatchWhateverItsCase) {
  rig.Add({R"(C:\DOS)", R"(C:\BIN)", R"(c:\dos)", R"(C:\DOS)"});
  EXPECT_EQ(PathRemove(engine, R"(C:\DO*)"), 0);
  EXPECT_EQ(Texts(), (TextList{R"(C:\BIN)"}));
  EXPECT_EQ(Transcript(),
            "\r\nC:\\DOS removed from path.\r\nC:\\DOS removed from path."
            "\r\nc:\\dos removed from path.");
}

TEST_F(PathRemoveTest, AWildcardThatMatchesNothingReportsNothing) {
  rig.Add({R"(C:\DOS)"});
  PathRemove(engine, R"(D:\*)");
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)"}));
  EXPECT_EQ(Transcript(), "");
  EXPECT_TRUE(rig.frontend.beeps.empty());
}

TEST_F(PathRemoveTest, AWildcardTextInTheListIsRemovedAsItStands) {
  // A replace puts a wildcard text into the list as it is; removing it by a
  // pattern must not expand it again and again.
  rig.Add({R"(C:\BIN)", R"(C:\DOS)"});
  PathReplace(engine, R"(C:\W*)", R"(C:\BIN)");
  rig.frontend.transcript.clear();
  PathRemove(engine, R"(C:\W*)");
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)"}));
  EXPECT_EQ(Transcript(), "\r\nC:\\W* removed from path.");
}

// Insert before and after at the ends of the list and inside it.
struct InsertCase {
  const char* name;
  bool before;
  const char* newText;
  const char* refText;
  uint16_t checkInvalid;
  TextList expectedList;
  const char* expectedTranscript;
};

class PathInsertTest : public PathTest, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(PathInsertTest, LinksTheNewDirectoryAndReports) {
  const InsertCase& c = GetParam();
  rig.Add({R"(C:\DOS)", R"(C:\BIN)"});
  state.checkInvalid = c.checkInvalid;
  const uint16_t found = c.before ? PathInsertBefore(engine, c.newText, c.refText)
                                  : PathInsertAfter(engine, c.newText, c.refText);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(Texts(), c.expectedList);
  EXPECT_EQ(Transcript(), c.expectedTranscript);
}

INSTANTIATE_TEST_SUITE_P(
    Places, PathInsertTest,
    ::testing::Values(
        InsertCase{"BeforeTheFirst",
                   true,
                   R"(C:\WINDOWS)",
                   R"(C:\DOS)",
                   0,
                   {R"(C:\WINDOWS)", R"(C:\DOS)", R"(C:\BIN)"},
                   "\r\nC:\\WINDOWS inserted in path.\r\nC:\\WINDOWS inserted before C:\\DOS."},
        InsertCase{"BeforeTheLast",
                   true,
                   R"(C:\WINDOWS)",
                   R"(C:\BIN)",
                   0,
                   {R"(C:\DOS)", R"(C:\WINDOWS)", R"(C:\BIN)"},
                   "\r\nC:\\WINDOWS inserted before C:\\BIN."},
        InsertCase{"AfterTheLast",
                   false,
                   R"(C:\WINDOWS)",
                   R"(C:\BIN)",
                   0,
                   {R"(C:\DOS)", R"(C:\BIN)", R"(C:\WINDOWS)"},
                   "\r\nC:\\WINDOWS added to path.\r\nC:\\WINDOWS inserted after C:\\BIN."},
        InsertCase{"AfterTheFirst",
                   false,
                   R"(C:\WINDOWS)",
                   R"(C:\DOS)",
                   0,
                   {R"(C:\DOS)", R"(C:\WINDOWS)", R"(C:\BIN)"},
                   "\r\nC:\\WINDOWS inserted after C:\\DOS."},
        // at the ends the add's verification refuses, with its message only
        InsertCase{"RefusedBeforeTheFirst",
                   true,
                   R"(C:\NOTHERE)",
                   R"(C:\DOS)",
                   1,
                   {R"(C:\DOS)", R"(C:\BIN)"},
                   "\r\nC:\\NOTHERE not inserted. -->ERROR:No such file or directory"},
        InsertCase{"RefusedAfterTheLast",
                   false,
                   R"(C:\NOTHERE)",
                   R"(C:\BIN)",
                   1,
                   {R"(C:\DOS)", R"(C:\BIN)"},
                   "\r\nC:\\NOTHERE not added. -->ERROR:No such file or directory"},
        // inside the list nothing is verified
        InsertCase{"UnverifiedBeforeTheLast",
                   true,
                   R"(C:\NOTHERE)",
                   R"(C:\BIN)",
                   1,
                   {R"(C:\DOS)", R"(C:\NOTHERE)", R"(C:\BIN)"},
                   "\r\nC:\\NOTHERE inserted before C:\\BIN."},
        // a wildcard is expanded at the ends and kept as a text inside
        InsertCase{"WildcardBeforeTheFirst",
                   true,
                   R"(C:\WINDOWS\S*)",
                   R"(C:\DOS)",
                   0,
                   {R"(C:\WINDOWS\SYSTEM)", R"(C:\DOS)", R"(C:\BIN)"},
                   "\r\nC:\\WINDOWS\\SYSTEM inserted in path."
                   "\r\nC:\\WINDOWS\\S* inserted before C:\\DOS."},
        InsertCase{"WildcardAfterTheFirst",
                   false,
                   R"(C:\WINDOWS\S*)",
                   R"(C:\DOS)",
                   0,
                   {R"(C:\DOS)", R"(C:\WINDOWS\S*)", R"(C:\BIN)"},
                   "\r\nC:\\WINDOWS\\S* inserted after C:\\DOS."}),
    [](const ::testing::TestParamInfo<InsertCase>& info) { return std::string(info.param.name); });

class PathInsertPlacesTest : public PathTest {};

TEST_F(PathInsertPlacesTest, ADirectoryInsertedInsideTheListCarriesNoInvalidMark) {
  rig.Add({R"(C:\DOS)", R"(C:\BIN)"});
  state.checkInvalid = 1;
  PathInsertAfter(engine, R"(C:\NOTHERE)", R"(C:\DOS)");
  ASSERT_EQ(rig.Node(1)->text, R"(C:\NOTHERE)");
  EXPECT_EQ(rig.Node(1)->invalid, 0);
  RemoveInvalid(engine);
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)", R"(C:\NOTHERE)", R"(C:\BIN)"}));
}

TEST_F(PathInsertPlacesTest, AWildcardBeforeTheFirstPutsEveryMatchInFrontInOrder) {
  rig.Add({R"(C:\DOS)"});
  PathInsertBefore(engine, R"(C:\WINDOWS\*)", R"(C:\DOS)");
  EXPECT_EQ(Texts(),
            (TextList{R"(C:\WINDOWS\.)", R"(C:\WINDOWS\..)", R"(C:\WINDOWS\SYSTEM)", R"(C:\DOS)"}));
}

TEST_F(PathInsertPlacesTest, AReferenceNotInThePathIsAnError) {
  rig.Add({R"(C:\DOS)"});
  EXPECT_EQ(PathInsertBefore(engine, R"(C:\BIN)", R"(C:\X)"), 0);
  EXPECT_EQ(PathInsertAfter(engine, R"(C:\BIN)", R"(C:\Y)"), 0);
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)"}));
  EXPECT_EQ(Transcript(),
            "\r\nERROR: Could not find C:\\X in path.\r\nERROR: Could not find C:\\Y in path.");
  EXPECT_EQ(rig.frontend.beeps.size(), 2u);
}

class PathReplaceTest : public PathTest {};

TEST_F(PathReplaceTest, ReplacesOnlyTheFirstOfSeveralEqualDirectories) {
  rig.Add({R"(C:\DOS)", R"(C:\BIN)", R"(C:\DOS)"});
  MarkRedundant(engine);
  EXPECT_EQ(PathReplace(engine, R"(C:\WINDOWS)", R"(C:\DOS)"), 1);
  EXPECT_EQ(Texts(), (TextList{R"(C:\WINDOWS)", R"(C:\BIN)", R"(C:\DOS)"}));
  EXPECT_EQ(Transcript(), "\r\nC:\\DOS replaced by C:\\WINDOWS.");
  // the later copy is untouched, mark and all
  EXPECT_EQ(rig.Node(2)->redundant, 1);
}

TEST_F(PathReplaceTest, NeverVerifies) {
  rig.Add({R"(C:\DOS)", R"(C:\BIN)"});
  state.checkInvalid = 1;
  PathReplace(engine, R"(c:\nothere)", R"(C:\BIN)");
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)", R"(c:\nothere)"}));
  EXPECT_EQ(rig.Node(1)->invalid, 0);
}

TEST_F(PathReplaceTest, AnOldTextNotInThePathIsAnError) {
  rig.Add({R"(C:\DOS)"});
  EXPECT_EQ(PathReplace(engine, R"(C:\BIN)", R"(C:\X)"), 0);
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)"}));
  EXPECT_EQ(Transcript(), "\r\nERROR: Could not find C:\\X in path.");
}

TEST_F(PathReplaceTest, BatchQuietSilencesTheNotFoundError) {
  state.batchQuiet = 1;
  EXPECT_EQ(PathReplace(engine, R"(C:\BIN)", R"(C:\X)"), 0);
  EXPECT_EQ(PathInsertBefore(engine, R"(C:\BIN)", R"(C:\X)"), 0);
  EXPECT_EQ(Transcript(), "");
}

class PathRemoveDriveTest : public PathTest {};

TEST_F(PathRemoveDriveTest, RemovesEveryDirectoryOnTheDriveCaseSensitively) {
  rig.Add({R"(C:\DOS)", R"(C:)", R"(c:\dos)", R"(D:\C:)", R"(C:\BIN)"});
  PathRemoveDrive(engine, 'C');
  EXPECT_EQ(Texts(), (TextList{R"(c:\dos)", R"(D:\C:)"}));
  EXPECT_EQ(Transcript(), "\r\nC:\\DOS\t *REMOVED*\r\nC:\t *REMOVED*\r\nC:\\BIN\t *REMOVED*");
}

TEST_F(PathRemoveDriveTest, QuietRemovesSilently) {
  rig.Add({R"(C:\DOS)", R"(C:\BIN)"});
  state.quiet = 1;
  PathRemoveDrive(engine, 'C');
  EXPECT_EQ(Texts(), TextList{});
  EXPECT_EQ(Transcript(), "");
}

TEST_F(PathRemoveDriveTest, NoDirectoryOnTheDriveReportsNothing) {
  rig.Add({R"(C:\DOS)"});
  PathRemoveDrive(engine, 'D');
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)"}));
  EXPECT_EQ(Transcript(), "");
}

}  // namespace
}  // namespace corvane::path_testing
