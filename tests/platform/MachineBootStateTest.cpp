// The machine's boot state: recorded when a machine is made, kept in the
// image's header, recognised as switched away from, and put back.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/HostTempFolder.h"
#include "platform/machine/folder/DefaultMachine.h"
#include "platform/machine/folder/DumpImport.h"
#include "platform/machine/guest/GuestBytes.h"
#include "platform/machine/guest/GuestPsp.h"
#include "platform/machine/image/BootState.h"
#include "platform/machine/kernel/MachineKernel.h"
#include "platform/machine/kernel/MachineTasks.h"

namespace corvane::testing {
namespace {

const std::filesystem::path kDump =
    std::filesystem::path(CORVANE_SOURCE_DIR) / "tests/fixtures/dos-shell-win386.bin";

class BootStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = CreateDefaultMachine(temp.path() / "m");
    ASSERT_TRUE(made.ok()) << made.error();
    machine = std::make_unique<MachineFolder>(std::move(made).value());
  }
  const MachineImage& image() const { return machine->image(); }
  BootState Kept() {
    auto kept = LoadBootState(image());
    EXPECT_TRUE(kept && kept.value());
    return kept && kept.value() ? *kept.value() : BootState{};
  }
  // What a run does when it switches on, by hand: its own selector for the
  // master block in the top PDB and every task, its paragraph in WIN386's.
  void SwitchAsARun(MachineKernel& run, const BootState& boot) {
    const uint16_t master = run.AllocSelector(0);
    ASSERT_NE(master, 0);
    Write16le(image().Linear(), *boot.win386EnvAddress, 0x041A);
    ASSERT_TRUE(run.WriteWord(boot.topPdb, PspView::kEnvironment, master));
    for (const auto& task : boot.tasks) {
      ASSERT_TRUE(run.WriteWord(task.pdb, PspView::kEnvironment, master));
    }
  }

  HostTempFolder temp;
  std::unique_ptr<MachineFolder> machine;
};

TEST_F(BootStateTest, ANewMachineKeepsItsEnvironmentWordsAsMade) {
  const BootState boot = Kept();
  auto now = ReadBootWords(image());
  ASSERT_TRUE(now) << now.error();
  EXPECT_EQ(boot, now.value());
  ASSERT_TRUE(boot.win386EnvAddress);
  EXPECT_EQ(boot.tasks.size(), 3u);
  for (const auto& task : boot.tasks) EXPECT_EQ(task.environment, boot.windowsEnvironment);
  EXPECT_EQ(SwitchedByARun(image()), std::nullopt);
}

TEST_F(BootStateTest, AMachineFromADumpKeepsItsBootStateToo) {
  auto imported = ImportDump(kDump, temp.path() / "d");
  ASSERT_TRUE(imported.ok()) << imported.error();
  auto kept = LoadBootState(imported.value().image());
  ASSERT_TRUE(kept && kept.value());
  EXPECT_TRUE(kept.value()->win386EnvAddress);
  EXPECT_EQ(kept.value()->tasks.size(), 3u);
}

TEST_F(BootStateTest, ASwitchedMachineIsRecognisedAndARebootPutsItsWordsBack) {
  const BootState boot = Kept();
  const std::vector<uint8_t> before(image().Linear().begin(), image().Linear().end());
  MachineKernel run(image());
  run.MarkAsRun();
  SwitchAsARun(run, boot);
  const auto switched = SwitchedByARun(image());
  ASSERT_TRUE(switched);
  EXPECT_NE(switched->find("of process " + std::to_string(::getpid())), std::string::npos)
      << *switched;
  EXPECT_FALSE(ReadBootWords(image()));  // a switched machine is no boot state

  ASSERT_TRUE(RestoreBootWords(image(), boot));
  EXPECT_EQ(SwitchedByARun(image()), std::nullopt);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), image().Linear().begin()))
      << "the reboot wrote more than the environment words";
}

TEST_F(BootStateTest, ATaskStartedWhileSwitchedGetsWindowsEnvironmentFromTheReboot) {
  const BootState boot = Kept();
  MachineKernel run(image());
  run.MarkAsRun();
  SwitchAsARun(run, boot);
  auto started = AddTask(machine->image(), "NOTEPAD");  // takes the run's master selector
  ASSERT_TRUE(started) << started.error();
  auto restored = RestoreBootWords(image(), boot);
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_EQ(restored.value(), 4u);
  EXPECT_EQ(run.ReadWord(started.value().pdb, PspView::kEnvironment), boot.windowsEnvironment);
  EXPECT_EQ(SwitchedByARun(image()), std::nullopt);
}

TEST_F(BootStateTest, WIN386sWordAloneShowsASwitchToo) {
  const BootState boot = Kept();
  Write16le(image().Linear(), *boot.win386EnvAddress, 0x041A);  // the first shell's block
  const auto switched = SwitchedByARun(image());
  ASSERT_TRUE(switched);
  EXPECT_NE(switched->find("WIN386"), std::string::npos);
  // A word that names no program's block is damage, not a switch.
  Write16le(image().Linear(), *boot.win386EnvAddress, 0x0000);
  EXPECT_EQ(SwitchedByARun(image()), std::nullopt);
}

TEST_F(BootStateTest, AnImageOfAnEarlierBuildIsUpgradedOnceWhenItIsNotSwitched) {
  const BootState boot = Kept();
  auto area = image().Bytes().subspan(kBootStateOffset, 0x200);
  std::fill(area.begin(), area.end(), uint8_t{0});  // as the first build made it
  {
    MachineKernel run(image());
    SwitchAsARun(run, boot);
    EXPECT_EQ(UpgradeBootState(image()), std::nullopt);  // switched: not now
    auto kept = LoadBootState(image());
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept.value());
    ASSERT_TRUE(RestoreBootWords(image(), boot));
  }
  const auto note = UpgradeBootState(image());
  ASSERT_TRUE(note);
  EXPECT_NE(note->find("earlier build"), std::string::npos);
  EXPECT_EQ(Kept(), boot);
  EXPECT_EQ(UpgradeBootState(image()), std::nullopt);  // once
}

TEST_F(BootStateTest, ADamagedBootStateIsRefusedWithItsFile) {
  image().Bytes()[kBootStateOffset + 0x0A] ^= 0x01;
  auto kept = LoadBootState(image());
  ASSERT_FALSE(kept);
  EXPECT_NE(kept.error().find(image().file().string()), std::string::npos);
  EXPECT_NE(kept.error().find("damaged"), std::string::npos);
}

}  // namespace
}  // namespace corvane::testing
