// A batch of sets and removals against the same texts handed to the block's
// own operations one at a time: the same results and the same bytes, every
// byte of the area, after each step.

#include <gtest/gtest.h>

#include "env/BlockFixture.h"
#include "env/EnvironmentBatch.h"

namespace corvane::testing {
namespace {

struct Step {
  char action;  // 's' set, 'r' remove, 'f' forget (after another program wrote)
  std::string text;
};

struct BatchCase {
  const char* name;
  std::string bytes;
  std::size_t capacity;
  std::vector<Step> steps;
  bool lowerCase = false;
};

class EnvironmentBatchTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(EnvironmentBatchTest, DoesWhatTheBlocksOwnOperationsDo) {
  const BatchCase& c = GetParam();
  SettingsStore settings;
  settings.lowerCase = c.lowerCase ? "ON" : "OFF";
  GuardedBlock one(c.bytes, c.capacity);
  GuardedBlock batched(c.bytes, c.capacity);
  EnvironmentBlock oneBlock = one.Block(settings);
  EnvironmentBlock batchBlock = batched.Block(settings);
  EnvironmentBatch batch(batchBlock);
  for (const Step& step : c.steps) {
    std::string oneText = step.text;
    std::string batchText = step.text;
    if (step.action == 'f') {
      // Another program sets a variable between two entries.
      oneBlock.SetVariable(oneText);
      batchBlock.SetVariable(batchText);
      batch.Forget();
      continue;
    }
    const uint16_t expected =
        step.action == 's' ? oneBlock.SetVariable(oneText) : oneBlock.RemoveVariable(oneText);
    const uint16_t got =
        step.action == 's' ? batch.SetVariable(batchText) : batch.RemoveVariable(batchText);
    EXPECT_EQ(got, expected) << step.text;
    EXPECT_EQ(batchText, oneText) << step.text;
    ASSERT_EQ(batched.Bytes(), one.Bytes()) << step.text;
  }
  EXPECT_TRUE(batched.CanariesIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EnvironmentBatchTest,
    ::testing::Values(
        BatchCase{"FillsAnEmptyBlock",
                  BlockBytes({}),
                  24,
                  {{'s', "A=1"}, {'s', "path=C:\\"}, {'s', "B="}, {'s', "C=12345"}, {'s', "D=1"}}},
        BatchCase{"RoomToTheLastByte",
                  BlockBytes({"A=1"}),
                  9,
                  {{'s', "B=2"}, {'s', "C=3"}, {'s', "B="}, {'s', "B=23"}, {'s', "B=234"}}},
        // Set again moves behind the others; the room test counts the old
        // string; removals close the gap.
        BatchCase{"ReplacesAndRemoves",
                  BlockBytes({"PATH=C:\\DOS", "PATHEXT=X", "TEMP=C:\\TEMP"}),
                  48,
                  {{'s', "PATH=C:\\"},
                   {'r', "PATHEXT"},
                   {'r', "PATH"},
                   {'r', "NONE"},
                   {'s', "TEMP=C:\\TEMP\\LONGER\\STILL\\LONGER\\AND"},
                   {'s', "TEMP=C:\\TEMP\\LONGER\\STILL\\LONGER\\ANDMORE"},
                   {'s', "NEW=1"},
                   {'r', "TEMP"},
                   {'s', "NEW=2"}}},
        BatchCase{"SyntaxAndNamesWithEquals",
                  BlockBytes({"A=B=C", "==X"}),
                  32,
                  {{'s', "=1"},
                   {'s', ""},
                   {'s', "NOEQUALS"},
                   {'r', "A=B"},
                   {'s', "==Y"},
                   {'r', ""},
                   {'s', "A=2"}}},
        BatchCase{"NamesAsWrittenWithLowerCase",
                  BlockBytes({"windir=C:\\WINDOWS", "WINDIR=X"}),
                  40,
                  {{'r', "WINDIR"}, {'s', "windir=D:\\"}, {'r', "windir"}},
                  true},
        BatchCase{"AnotherProgramWritesBetween",
                  BlockBytes({"A=1"}),
                  32,
                  {{'s', "B=2"}, {'f', "A=3"}, {'s', "B=4"}, {'r', "A"}}},
        // Blocks the scan does not trust: a name twice, no closing zero.
        BatchCase{"ANameTwice",
                  BlockBytes({"A=1", "B=2", "A=3"}),
                  32,
                  {{'s', "A=4"}, {'r', "A"}, {'s', "C=5"}}},
        BatchCase{"NoClosingZero",
                  "A=1" + std::string(1, '\0') + "BBBBBBBB",
                  12,
                  {{'r', "A"}, {'s', "C=5"}}}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::testing
