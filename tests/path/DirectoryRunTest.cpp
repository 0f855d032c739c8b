// A run of one operation over many texts against the same texts handed to
// the operation one call at a time: the same messages in the same order, the
// same list.

#include "path/DirectoryRun.h"
#include "path/PathFixture.h"

namespace corvane::path_testing {
namespace {

struct RunCase {
  const char* name;
  DirectoryOperation op;
  TextList list;
  TextList texts;
};

class DirectoryRunTest : public ::testing::TestWithParam<RunCase> {
 protected:
  DirectoryRunTest() { MakeStandardDrive(drive); }

  TempFolder drive;
};

TEST_P(DirectoryRunTest, DoesWhatOneCallPerTextDoes) {
  const RunCase& c = GetParam();
  PathRig one(drive.root());
  PathRig run(drive.root());
  for (PathRig* rig : {&one, &run}) {
    rig->engine.state.checkInvalid = 1;
    for (const std::string& text : c.list) {
      auto node = std::make_unique<DirNode>();
      node->text = text;
      std::unique_ptr<DirNode>* end = &rig->engine.state.dirList;
      while (*end) end = &(*end)->next;
      *end = std::move(node);
    }
  }
  for (const std::string& text : c.texts) ApplyDirectoryOperation(one.engine, c.op, text);
  {
    DirectoryRun texts(run.engine, c.op);
    for (const std::string& text : c.texts) texts.Apply(text);
  }
  EXPECT_EQ(run.frontend.transcript, one.frontend.transcript);
  EXPECT_EQ(run.Texts(), one.Texts());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DirectoryRunTest,
    ::testing::Values(
        RunCase{"AddsBehindTheList",
                DirectoryOperation::Add,
                {R"(C:\DOS)"},
                {R"(C:\BIN)", R"(C:\NOTHERE)", R"(C:\WINDOWS\*)", R"(C:\DOS)"}},
        RunCase{"AddsToAnEmptyList", DirectoryOperation::Add, {}, {R"(C:\BIN)", R"(C:\DOS)"}},
        // Every copy goes at its text's first removal; later ones find none.
        RunCase{"RemovesEveryCopyOnce",
                DirectoryOperation::Remove,
                {R"(C:\DOS)", R"(C:\BIN)", R"(C:\DOS)", R"(C:\X)", R"(c:\dos)"},
                {R"(C:\X)", R"(C:\DOS)", R"(C:\NOTHERE)", R"(C:\DOS)", R"(C:\BIN)"}},
        // A pattern sees the list without what went before it, and a text
        // after it finds nothing the pattern took.
        RunCase{"PatternsBetweenTexts",
                DirectoryOperation::Remove,
                {R"(C:\DOS)", R"(C:\BIN)", R"(C:\DOS\X)", R"(D:\DOS)", R"(C:\BIN)"},
                {R"(C:\DOS)", R"(C:\D*)", R"(C:\DOS\X)", R"(D:\DOS)", R"(C:\B?N)", R"(C:\BIN)"}},
        RunCase{"RemovesTheWholeList",
                DirectoryOperation::Remove,
                {R"(C:\A)", R"(C:\B)"},
                {R"(C:\B)", R"(C:\A)"}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::path_testing
