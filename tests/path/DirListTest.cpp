// The directory list: emptying it, and freeing long lists without recursion.

#include <memory>

#include "path/PathFixture.h"

namespace corvane::path_testing {
namespace {

// Far more nodes than a recursive destruction, one stack frame a node,
// could free within a thread's stack.
constexpr std::size_t kLongList = 1'000'000;

std::unique_ptr<DirNode> LongChain(std::size_t count) {
  std::unique_ptr<DirNode> head;
  for (std::size_t i = 0; i < count; ++i) {
    auto node = std::make_unique<DirNode>();
    node->text = "C:\\D";
    node->next = std::move(head);
    head = std::move(node);
  }
  return head;
}

class DirListTest : public PathTest {};

TEST_F(DirListTest, ClearListOnAnEmptyListDoesNothing) {
  EXPECT_EQ(ClearList(engine), 0);
  EXPECT_EQ(state.dirList, nullptr);
  EXPECT_EQ(CountNodes(engine), 0u);
}

TEST_F(DirListTest, ClearListEmptiesTheList) {
  rig.Add({R"(C:\DOS)", R"(C:\BIN)", R"(C:\NOTHERE)"});
  ASSERT_EQ(CountNodes(engine), 3u);
  EXPECT_EQ(ClearList(engine), 0);
  EXPECT_EQ(state.dirList, nullptr);
  EXPECT_EQ(CountNodes(engine), 0u);
}

TEST_F(DirListTest, ClearListFreesALongListIteratively) {
  state.dirList = LongChain(kLongList);
  EXPECT_EQ(CountNodes(engine), kLongList);
  EXPECT_EQ(ClearList(engine), 0);
  EXPECT_EQ(state.dirList, nullptr);
}

TEST_F(DirListTest, TheEngineFreesALongListWhenItGoes) {
  auto engineOnHeap = std::make_unique<PathEngine>(rig.env);
  engineOnHeap->state.dirList = LongChain(kLongList);
  engineOnHeap.reset();  // must not run out of stack
  SUCCEED();
}

TEST_F(DirListTest, ADetachedPartOfAListFreesIteratively) {
  std::unique_ptr<DirNode> detached = LongChain(kLongList);
  detached.reset();
  SUCCEED();
}

TEST_F(DirListTest, ANewEngineTakesThePathStyleOfTheSettings) {
  rig.settings.pathStyle = "COL";
  PathEngine fresh(rig.env);
  EXPECT_EQ(fresh.state.pathStyle, 2);
  EXPECT_EQ(fresh.state.targetName, "PATH");
  EXPECT_EQ(fresh.state.checkRedundant, 1);
  EXPECT_EQ(fresh.state.checkInvalid, 0);
}

}  // namespace
}  // namespace corvane::path_testing
