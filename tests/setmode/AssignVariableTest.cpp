/*
 * Checks AssignVariable, which takes one typed text, sets or removes a string in the master block
 * and rewrites the text in place. The tests fill the block, make the call and read back the code,
 * the strings and what the recording front end was told. The parameterized cases run with room to
 * spare; the last test runs on a block of 12 bytes, where the set must fail without changing a
 * byte.
 */
#include <gtest/gtest.h>

#include "setmode/SetMode.h"
#include "setmode/SetModeFixture.h"

namespace corvane {
namespace {

using StringList = std::vector<std::string>;

// textAfter is what the call leaves in its own argument: "path=c:\dos" comes back as
// "PATH=c:\dos", the name in upper case and the value as typed.
struct AssignCase {
  const char* text;
  uint16_t code;
  const char* textAfter;
  StringList after;
  const char* transcript;
};

class AssignVariableTest : public testing::SetModeTest,
                           public ::testing::WithParamInterface<AssignCase> {};

TEST_P(AssignVariableTest, SetsRemovesOrRefuses) {
  const AssignCase& c = GetParam();
  Fill({"A=1", "PATH=C:\\DOS", "B=2"});
  std::string text = c.text;
  EXPECT_EQ(AssignVariable(env_, text), c.code) << c.text;
  EXPECT_EQ(text, c.textAfter) << c.text;
  EXPECT_EQ(Strings(), c.after) << c.text;
  EXPECT_EQ(frontend_.transcript, c.transcript) << c.text;
  // Only the bad syntax beeps; nothing here runs out of room.
  EXPECT_EQ(frontend_.beeps.size(), c.code == ENV_BAD_SYNTAX ? 1u : 0u) << c.text;
  EXPECT_TRUE(frontend_.boxes.empty()) << c.text;
}

// Has to list the same strings in the same order as the Fill call in SetsRemovesOrRefuses.
const StringList kUnchanged = {"A=1", "PATH=C:\\DOS", "B=2"};

// A set drops the old string and appends the new one, so PATH ends up behind B=2. A value of
// nothing but blanks removes the variable, while " x" is set with its blank.
INSTANTIATE_TEST_SUITE_P(
    Texts, AssignVariableTest,
    ::testing::Values(AssignCase{"PATH=", 1, "PATH", {"A=1", "B=2"}, ""},
                      AssignCase{"PATH=   ", 1, "PATH", {"A=1", "B=2"}, ""},
                      AssignCase{"path=", 1, "PATH", {"A=1", "B=2"}, ""},
                      AssignCase{"PATH= x", 1, "PATH= x", {"A=1", "B=2", "PATH= x"}, ""},
                      AssignCase{
                          "path=c:\\dos", 1, "PATH=c:\\dos", {"A=1", "B=2", "PATH=c:\\dos"}, ""},
                      AssignCase{"GONE=", 1, "GONE", kUnchanged, ""},
                      AssignCase{"NOEQUALS", 0, "NOEQUALS", kUnchanged, ""},
                      AssignCase{"", 0, "", kUnchanged, ""},
                      // Only blanks after a leading '=': a removal of no name.
                      AssignCase{"=  ", 1, "", kUnchanged, ""},
                      AssignCase{"=abc", 2, "=abc", kUnchanged, "\r\nERROR: Bad Syntax !\r\n"}));

// A string that begins with '=' ("==X", the variable '=') can only be named by
// the empty name: '=' alone, the Del Variable text of such a line, removes it.
using EmptyNameTest = testing::SetModeTest;

TEST_F(EmptyNameTest, AnEqualsAloneRemovesTheStringThatBeginsWithEquals) {
  Fill({"A=1", "==X", "B=2", "=Y=1"});
  for (const char* text : {"=", "=  "}) {
    std::string removal = text;
    EXPECT_EQ(AssignVariable(env_, removal), 1) << text;
  }
  EXPECT_EQ(Strings(), (StringList{"A=1", "B=2"}));
  EXPECT_EQ(frontend_.transcript, "");
}

class FullMasterTest : public testing::SetModeTest {
 protected:
  FullMasterTest() : SetModeTest(testing::BlockBytes({"A=1"}), 12) {}
};

TEST_F(FullMasterTest, ASetWithoutRoomShowsTheWarningAndChangesNothing) {
  std::string before = guarded_.Bytes();
  std::string text = "b=123456789";
  // Code 1 does not mean that the string was stored: A=1 takes 4 bytes with its zero and the new
  // string 12, together 16 in a block of 12.
  EXPECT_EQ(AssignVariable(env_, text), 1);
  EXPECT_EQ(guarded_.Bytes(), before);
  ASSERT_EQ(frontend_.boxes.size(), 1u);
  EXPECT_EQ(frontend_.boxes[0].caption, "Corvane v1.31");
  EXPECT_EQ(frontend_.beeps, std::vector<Beep>{Beep::Asterisk});
  EXPECT_EQ(frontend_.commandEditClears, 1);
  EXPECT_EQ(frontend_.flashes, 1);
  EXPECT_TRUE(frontend_.transcript.empty());
}

}  // namespace
}  // namespace corvane
