// The list edit of an undo entry: what it shows and that it turns the list
// after an edit back into the list before it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/UndoAction.h"

namespace corvane {
namespace {

using Texts = std::vector<std::string>;

struct EditCase {
  Texts before;
  Texts after;
  const char* text;
};

class ListEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(ListEdit, ShowsItsCommandsAndTurnsTheListBack) {
  const EditCase& c = GetParam();
  UndoAction action = ListEditAction("PATH", c.before, c.after);
  EXPECT_EQ(action.text, c.text);
  Texts list = c.after;
  EXPECT_EQ(ApplyHunks(list, action.hunks), c.before != c.after);
  EXPECT_EQ(list, c.before);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ListEdit,
    ::testing::Values(EditCase{{"A", "B"}, {"A", "B"}, ""}, EditCase{{"A"}, {"A", "N"}, "-N"},
                      EditCase{{"A", "B"}, {"N", "A", "B"}, "-N"},
                      EditCase{{"A", "B", "C"}, {"A", "C"}, "^+B,A"},
                      EditCase{{"A", "B", "C"}, {"B", "C"}, "^A"}, EditCase{{"A", "B"}, {}, "^A;B"},
                      // Taken out here and there, a directory twice.
                      EditCase{{"A", "B", "C", "B", "D"}, {"A", "C", "D"}, "^+B,A ^+B,C"},
                      EditCase{{"A", "B"}, {"X", "A", "Y", "B", "Z"}, "-X -Y -Z"},
                      EditCase{{"A", "O", "B"}, {"A", "N", "B"}, "^-N,O"},
                      EditCase{{"A", "O", "P"}, {"A", "N"}, "-N ^+O,A ^+P,O"}));

TEST(ListEditOnAChangedList, PutsBackBesideItsAnchorOrNothingWhenItIsGone) {
  UndoAction putBack = ListEditAction("PATH", {"A", "B", "C"}, {"A", "C"});
  Texts moved = {"X", "A", "C"};
  EXPECT_TRUE(ApplyHunks(moved, putBack.hunks));
  EXPECT_EQ(moved, (Texts{"X", "A", "B", "C"}));

  UndoAction takeOut = ListEditAction("LIB", {"A"}, {"A", "N"});
  EXPECT_EQ(takeOut.text, "/ENV=LIB -N");
  Texts gone = {"A", "X"};
  EXPECT_FALSE(ApplyHunks(gone, takeOut.hunks));
  EXPECT_EQ(gone, (Texts{"A", "X"}));
}

}  // namespace
}  // namespace corvane
