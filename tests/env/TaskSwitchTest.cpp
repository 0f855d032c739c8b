// The task environment switch on small synthetic images.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "env/LocatorFixture.h"
#include "env/TaskEnvSwitch.h"
#include "platform/machine/guest/GuestPsp.h"
#include "platform/machine/guest/GuestTdb.h"

namespace corvane::testing {
namespace {

class TaskSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m.Typical();
    ASSERT_EQ(m.Locate(), 0);
    // Each task begins with an environment selector of its own.
    for (std::size_t i = 0; i < m.windows.tasks.size(); ++i) {
      m.kernel.WriteWord(m.windows.tasks[i].pdb, PspView::kEnvironment,
                         static_cast<uint16_t>(0x1000 + i * 8 + 7));
    }
  }

  uint16_t TaskEnvironment(std::size_t i) {
    return *m.kernel.ReadWord(m.windows.tasks[i].pdb, PspView::kEnvironment);
  }
  uint16_t TopPdbEnvironment() {
    return *m.kernel.ReadWord(m.windows.topPdb, PspView::kEnvironment);
  }
  uint16_t Win386Word() { return m.LinearWord(m.win386.psp * 16u + PspView::kEnvironment); }
  // Linear addresses whose bytes differ.
  static std::set<uint32_t> Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::set<uint32_t> changed;
    for (uint32_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) changed.insert(i);
    }
    return changed;
  }
  std::vector<uint8_t> Memory() const {
    const auto linear = m.image.Linear();
    return {linear.begin(), linear.end()};
  }
  uint32_t EnvironmentWordOf(uint16_t selector) {
    return *m.kernel.GetSelectorBase(selector) + PspView::kEnvironment;
  }

  SyntheticMachine m;
};

TEST_F(TaskSwitchTest, OnPointsEverybodyAtTheMasterBlockAndOffPointsThemAtWindows) {
  const auto& l = m.location;
  SwitchEnvironmentOn(m.kernel, m.frontend, l);
  EXPECT_EQ(Win386Word(), l.masterSegment);  // a paragraph, never a selector
  EXPECT_NE(Win386Word(), l.masterSelector);
  EXPECT_EQ(TopPdbEnvironment(), l.masterSelector);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(TaskEnvironment(i), l.masterSelector);

  SwitchEnvironmentOff(m.kernel, m.frontend, l);
  EXPECT_EQ(Win386Word(), l.win386SavedEnv);
  EXPECT_EQ(TopPdbEnvironment(), l.windowsEnvSelector);
  // Not the selectors they had before: the switch keeps nothing.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(TaskEnvironment(i), l.windowsEnvSelector);
  EXPECT_TRUE(m.frontend.boxes.empty());

  const auto once = Memory();
  SwitchEnvironmentOff(m.kernel, m.frontend, l);
  EXPECT_EQ(Memory(), once);
}

TEST_F(TaskSwitchTest, WritesNothingButTheEnvironmentWords) {
  const auto before = Memory();
  SwitchEnvironmentOn(m.kernel, m.frontend, m.location);
  std::set<uint32_t> allowed;
  for (uint32_t word :
       {static_cast<uint32_t>(m.win386.psp * 16u + PspView::kEnvironment),
        EnvironmentWordOf(m.windows.topPdb), EnvironmentWordOf(m.windows.tasks[0].pdb),
        EnvironmentWordOf(m.windows.tasks[1].pdb), EnvironmentWordOf(m.windows.tasks[2].pdb)}) {
    allowed.insert(word);
    allowed.insert(word + 1);
  }
  for (uint32_t address : Changed(before, Memory())) {
    EXPECT_TRUE(allowed.count(address)) << std::hex << address;
  }
}

TEST_F(TaskSwitchTest, StopsAtATdbWithoutItsSignature) {
  m.kernel.WriteWord(m.windows.tasks[1].tdb, TdbView::kSignature, 0x5854);  // "TX"
  SwitchEnvironmentOn(m.kernel, m.frontend, m.location);
  EXPECT_EQ(Win386Word(), m.location.masterSegment);
  EXPECT_EQ(TopPdbEnvironment(), m.location.masterSelector);
  EXPECT_EQ(TaskEnvironment(0), m.location.masterSelector);
  EXPECT_EQ(TaskEnvironment(1), 0x1000 + 8 + 7);
  EXPECT_EQ(TaskEnvironment(2), 0x1000 + 16 + 7);
  ASSERT_EQ(m.frontend.boxes.size(), 1u);
  EXPECT_EQ(m.frontend.boxes[0].text, "Task Chain Error.");
  EXPECT_EQ(m.frontend.boxes[0].caption, "Corvane 1.31");
  EXPECT_EQ(m.frontend.boxes[0].style, MB_OK);
  EXPECT_FALSE(m.frontend.boxes[0].owned);
}

TEST_F(TaskSwitchTest, StopsAtATaskListThatComesBack) {
  m.kernel.WriteWord(m.windows.tasks[2].tdb, TdbView::kNext, m.windows.tasks[0].tdb);
  SetTaskEnvironments(m.kernel, m.frontend, 0x1234);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(TaskEnvironment(i), 0x1234);
  ASSERT_EQ(m.frontend.boxes.size(), 1u);
  EXPECT_EQ(m.frontend.boxes[0].text, "Task Chain Error.");
}

TEST_F(TaskSwitchTest, StopsAtATaskWhosePdbCannotBeWritten) {
  m.kernel.WriteWord(m.windows.tasks[0].tdb, TdbView::kPdb, 0x7FFF);
  SetTaskEnvironments(m.kernel, m.frontend, 0x1234);
  EXPECT_EQ(TaskEnvironment(1), 0x1000 + 8 + 7);
  EXPECT_EQ(m.frontend.boxes.size(), 1u);
}

TEST(TaskSwitchEmptyTest, AnEmptyTaskListWritesOnlyWin386AndTheTopPdb) {
  SyntheticMachine m;
  m.BeginDos();
  m.shell = m.Shell(1024);
  m.win386 = m.Win386();
  m.builder.EndChain();
  m.AddWindows({"A=1"}, {});
  ASSERT_EQ(m.kernel.GetCurrentTask() >> 16, 0u);
  ASSERT_EQ(m.Locate(), 0);
  const auto linear = m.image.Linear();
  const std::vector<uint8_t> before(linear.begin(), linear.end());
  SwitchEnvironmentOn(m.kernel, m.frontend, m.location);
  std::vector<uint32_t> changed;
  for (uint32_t i = 0; i < linear.size(); ++i) {
    if (linear[i] != before[i]) changed.push_back(i & ~1u);
  }
  const uint32_t win386Word = m.win386.psp * 16u + PspView::kEnvironment;
  const uint32_t topWord = *m.kernel.GetSelectorBase(m.windows.topPdb) + PspView::kEnvironment;
  for (uint32_t address : changed) {
    EXPECT_TRUE(address == win386Word || address == topWord) << std::hex << address;
  }
  EXPECT_EQ(m.LinearWord(win386Word), m.location.masterSegment);
  EXPECT_EQ(m.LinearWord(topWord), m.location.masterSelector);
  EXPECT_TRUE(m.frontend.boxes.empty());
}

TEST(TaskSwitchNoWin386Test, LeavesWin386AloneWhenTheLocateNeverMetIt) {
  SyntheticMachine m;
  m.BeginDos();
  m.shell = m.Shell(1024);
  const auto other = m.Program("KRNL", "C:\\WINDOWS\\KRNL386.EXE");
  m.builder.EndChain();
  m.AddWindows();
  ASSERT_EQ(m.Locate(), 0);
  ASSERT_FALSE(m.location.win386EnvWord);
  SwitchEnvironmentOn(m.kernel, m.frontend, m.location);
  EXPECT_EQ(m.LinearWord(other.psp * 16u + PspView::kEnvironment), other.environment);
  EXPECT_EQ(*m.kernel.ReadWord(m.windows.topPdb, PspView::kEnvironment), m.location.masterSelector);
  EXPECT_EQ(*m.kernel.ReadWord(m.windows.tasks[2].pdb, PspView::kEnvironment),
            m.location.masterSelector);
}

TEST(TaskSwitchNotFoundTest, DoesNothingWithoutAMasterBlock) {
  SyntheticMachine m;
  m.Typical();
  const auto before = m.FirstMegabyte();
  MasterEnvLocation nothing;
  SwitchEnvironmentOn(m.kernel, m.frontend, nothing);
  SwitchEnvironmentOff(m.kernel, m.frontend, nothing);
  EXPECT_EQ(m.FirstMegabyte(), before);
  EXPECT_EQ(*m.kernel.ReadWord(m.windows.topPdb, PspView::kEnvironment),
            m.windows.windowsEnvironment);
}

}  // namespace
}  // namespace corvane::testing
