// Wildcard expansion through the drive's find first / find next, and the
// pattern walks over the list.

#include "path/PathFixture.h"

namespace corvane::path_testing {
namespace {

struct ExpansionCase {
  const char* name;
  const char* wildcard;
  TextList expected;
};

class ExpansionTest : public PathTest, public ::testing::WithParamInterface<ExpansionCase> {};

TEST_P(ExpansionTest, AddsEveryDirectoryFoundInTheSearchOrder) {
  PathAddMatching(engine, GetParam().wildcard, DirectoryOperation::Add);
  EXPECT_EQ(Texts(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, ExpansionTest,
    ::testing::Values(
        // "." and ".." come too; the file and the hidden folder do not
        ExpansionCase{"AllOfAFolder",
                      R"(C:\WINDOWS\*)",
                      {R"(C:\WINDOWS\.)", R"(C:\WINDOWS\..)", R"(C:\WINDOWS\SYSTEM)"}},
        ExpansionCase{"Prefix", R"(C:\WINDOWS\S*)", {R"(C:\WINDOWS\SYSTEM)"}},
        ExpansionCase{"Slashes", R"(C:/WINDOWS/S*)", {R"(C:/WINDOWS/SYSTEM)"}},
        ExpansionCase{"Relative", R"(W*)", {R"(WINDOWS)"}},
        ExpansionCase{"DriveRelative", R"(C:W*)", {R"(C:WINDOWS)"}},
        ExpansionCase{"QuestionMarks", R"(C:\?IN)", {R"(C:\BIN)"}},
        // a wildcard in an earlier component finds nothing
        ExpansionCase{"WildcardFolder", R"(C:\W*\SYSTEM)", {}},
        ExpansionCase{"MissingDrive", R"(Q:\*)", {}}, ExpansionCase{"NoMatch", R"(C:\X*)", {}}),
    [](const ::testing::TestParamInfo<ExpansionCase>& info) {
      return std::string(info.param.name);
    });

class WildcardTest : public PathTest {};

TEST_F(WildcardTest, PathAddExpandsAWildcardAndReportsEachDirectory) {
  PathAdd(engine, R"(C:\WINDOWS\*)");
  EXPECT_EQ(Texts(), (TextList{R"(C:\WINDOWS\.)", R"(C:\WINDOWS\..)", R"(C:\WINDOWS\SYSTEM)"}));
  EXPECT_EQ(Transcript(),
            "\r\nC:\\WINDOWS\\. added to path.\r\nC:\\WINDOWS\\.. added to path."
            "\r\nC:\\WINDOWS\\SYSTEM added to path.");
  EXPECT_EQ(rig.Node(0)->invalid, 0);
  // '..' of a first-level folder is the root, which has no attributes
  EXPECT_EQ(rig.Node(1)->invalid, 1);
  EXPECT_EQ(rig.Node(2)->invalid, 0);
}

TEST_F(WildcardTest, ANothingFoundExpansionReportsNothing) {
  state.checkInvalid = 1;
  PathAdd(engine, R"(C:\NOTHERE\*)");
  EXPECT_EQ(Texts(), TextList{});
  EXPECT_EQ(Transcript(), "");
  EXPECT_TRUE(rig.frontend.beeps.empty());
}

TEST_F(WildcardTest, AMatchingWalkThatAddsVisitsOnlyTheDirectoriesThereBefore) {
  rig.Add({R"(C:\DOS)", R"(C:\BIN)"});
  PathRemoveMatching(engine, R"(C:\D*)", DirectoryOperation::Add);
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)", R"(C:\BIN)", R"(C:\DOS)"}));
}

TEST_F(WildcardTest, AMatchingWalkThatRemovesGoesOnBehindEveryCopy) {
  rig.Add({R"(C:\DOS)", R"(C:\DOS)", R"(C:\BIN)", R"(C:\DOS)", R"(C:\DX)", R"(C:\TEMP)"});
  PathRemoveMatching(engine, R"(C:\D*)", DirectoryOperation::Remove);
  EXPECT_EQ(Texts(), (TextList{R"(C:\BIN)", R"(C:\TEMP)"}));
  EXPECT_EQ(Transcript(),
            "\r\nC:\\DOS removed from path.\r\nC:\\DOS removed from path."
            "\r\nC:\\DOS removed from path.\r\nC:\\DX removed from path.");
}

}  // namespace
}  // namespace corvane::path_testing
