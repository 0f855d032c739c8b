// The launch bridge's tick: the request variables, the directory and drive
// change, the show mode, WinExec and the answer, straight on a master block.

#include <gtest/gtest.h>

#include "app/LaunchBridge.h"
#include "env/EnvironmentBlock.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/exec/WinExec.h"
#include "platform/machine/folder/DefaultMachine.h"
#include "platform/text/Profile.h"
#include "settings/SettingsStore.h"
#include "support/TempFolder.h"

namespace corvane::testing {
namespace {

class LaunchBridgeTest : public ::testing::Test {
 protected:
  // Builds the parts in the order they depend on each other: the profile entries, the opened
  // machine, its DOS drives, the launcher over both, and the bridge over the block and the
  // launcher. The folder is opened after the Drives entry is written, so that drive D is among its
  // drives.
  LaunchBridgeTest() {
    auto made = CreateDefaultMachine(temp_.root() / "machine");
    EXPECT_TRUE(made) << made.error();
    const auto ini = made.value().machineIni();
    std::filesystem::create_directories(temp_.MakeDir("d") / "DATA");
    EXPECT_TRUE(WritePrivateProfileString("Drives", "D", (temp_.root() / "d").string(), ini));
    // Notepad starts and ends at once, whatever the desktop of the test has.
    EXPECT_TRUE(WritePrivateProfileString("Programs", "NOTEPAD.EXE", "true", ini));
    auto opened = MachineFolder::Open(made.value().folder());
    EXPECT_TRUE(opened) << opened.error();
    machine_.emplace(std::move(opened).value());
    dos_.emplace(machine_->drives());
    launcher_.emplace(*machine_, *dos_, [] { return std::string(); });
    bridge_.emplace(master_, *dos_, *launcher_);
  }

  // A failed ASSERT here leaves Set but not the test that called it; the failure is still
  // reported.
  void Set(std::string text) { ASSERT_EQ(master_.SetVariable(text), ENV_DONE) << text; }

  TempFolder temp_{"corvane-bridge"};
  // The block works directly on these bytes, so they are declared before master_, and a test can
  // compare them to see whether a tick wrote anything.
  std::vector<uint8_t> bytes_ = std::vector<uint8_t>(256, 0);
  SettingsStore settings_;
  EnvironmentBlock master_{bytes_, settings_};
  // These are optional because they can be built only after the profile is written, and because
  // the case loop replaces all but the machine.
  std::optional<MachineFolder> machine_;
  std::optional<DosFileSystem> dos_;
  std::optional<Launcher> launcher_;
  std::optional<LaunchBridge> bridge_;
};

TEST_F(LaunchBridgeTest, ARequestIsServedWholeAndOnlyTheAnswerRemains) {
  struct Case {
    std::vector<std::string> request;
    uint16_t show;
    std::string directory;
    int drive;  // current drive afterwards, 0 = A
    std::string answer;
    std::string directoryOfD = "D:\\";
  };
  // No show text, an empty one and "Show" all give SW_SHOW. Hidden hides, Normal gives
  // SW_SHOWMINNOACTIVE, and the unknown word "x" gives SW_SHOWMAXIMIZED. In the last row an old
  // answer of 7 is replaced by the 2 of a program that is not found.
  const Case cases[] = {
      {{"_WINEXEC=NOTEPAD"}, SW_SHOW, "C:\\", 2, ""},
      {{"_WINXSHW=x", "_WINEXEC=NOTEPAD"}, SW_SHOWMAXIMIZED, "C:\\", 2, ""},
      {{"_WINXSHW=Hidden", "_WINEXEC=NOTEPAD"}, SW_HIDE, "C:\\", 2, ""},
      {{"_WINXSHW=Normal", "_WINEXEC=NOTEPAD"}, SW_SHOWMINNOACTIVE, "C:\\", 2, ""},
      {{"_WINXSHW=Show", "_WINEXEC=NOTEPAD"}, SW_SHOW, "C:\\", 2, ""},
      {{"_WINXSHW=", "_WINEXEC=NOTEPAD"}, SW_SHOW, "C:\\", 2, ""},
      {{"_WINXCWD=D:\\DATA", "_WINEXEC=NOTEPAD"}, SW_SHOW, "D:\\DATA", 3, "", "D:\\DATA"},
      // A lower-case letter names no drive: the current drive stays.
      {{"_WINXCWD=d:\\data", "_WINEXEC=NOTEPAD"}, SW_SHOW, "C:\\", 2, "", "D:\\DATA"},
      // A missing directory: no change, the drive is still selected.
      {{"_WINXCWD=D:\\NONE", "_WINEXEC=NOTEPAD"}, SW_SHOW, "D:\\", 3, ""},
      {{"_WINEXRT=7", "_WINEXEC=NOSUCH.EXE"}, SW_SHOW, "C:\\", 2, "_WINEXRT=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.back());
    master_.Clear();
    // A fresh file system puts the current drive and directories back to their start, and the new
    // bridge has an empty launch list. The launcher and bridge refer to this object, so they are
    // rebuilt after it, in that order.
    dos_.emplace(machine_->drives());
    launcher_.emplace(*machine_, *dos_, [] { return std::string(); });
    bridge_.emplace(master_, *dos_, *launcher_);
    Set("KEEP=1");
    for (const std::string& text : c.request) Set(text);
    EXPECT_EQ(bridge_->PollLaunchRequest(), 0);
    const std::vector<std::string> strings = master_.Strings();
    // Two strings are left: the unrelated KEEP, untouched, and the answer. The request variables
    // are gone even when the program was not found.
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_EQ(strings[0], "KEEP=1");
    if (c.answer.empty()) {
      // "_WINEXRT=" is 9 characters, so the number starts at position 9. As with WinExec, a result
      // of 32 or more is a handle and a smaller one an error, which is why the exact value is not
      // fixed here.
      EXPECT_GE(std::stoi(strings[1].substr(9)), 32) << strings[1];
      EXPECT_EQ(strings[1].substr(0, 9), "_WINEXRT=");
    } else {
      EXPECT_EQ(strings[1], c.answer);
    }
    EXPECT_EQ(dos_->CurrentDrive(), c.drive);
    // CurrentDirectory counts drives from 1 = A, so 4 is D, while CurrentDrive counts from 0 and
    // gives 3 for D. The directory of D is checked even where C stays the current drive.
    EXPECT_EQ(dos_->CurrentDirectory(4), c.directoryOfD);
    const std::vector<LaunchedProgram> launches = bridge_->launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].show, c.show);
    EXPECT_EQ(launches[0].directory, c.directory);
    EXPECT_EQ("_WINEXRT=" + std::to_string(launches[0].result), strings[1]);
  }
}

TEST_F(LaunchBridgeTest, WithoutWinExecATickChangesNothing) {
  Set("_WINXCWD=D:\\DATA");
  Set("_WINXSHW=x");
  // The whole buffer is copied, not just the strings, so a tick that rewrote the same variables in
  // another place would also be noticed.
  const std::vector<uint8_t> before = bytes_;
  bridge_->PollLaunchRequest();
  EXPECT_EQ(bytes_, before);
  EXPECT_EQ(dos_->CurrentDrive(), 2);
  EXPECT_TRUE(bridge_->launches().empty());
}

TEST_F(LaunchBridgeTest, WithoutRoomTheAnswerIsMissingAndTheRequestGoesAllTheSame) {
  // The 40 bytes are used up exactly: the filler takes 28 characters and a zero, the request 9 and
  // a zero, and the block's closing zero makes 40. An answer such as _WINEXRT=2 is one character
  // longer and would need 41.
  std::vector<uint8_t> small(40, 0);
  EnvironmentBlock tight(small, settings_);
  LaunchBridge bridge(tight, *dos_, *launcher_);
  // Room for the empty request but not for its one character longer answer.
  std::string filler = "F=" + std::string(26, 'x');
  std::string request = "_WINEXEC=";
  ASSERT_EQ(tight.SetVariable(filler), ENV_DONE);
  ASSERT_EQ(tight.SetVariable(request), ENV_DONE);
  bridge.PollLaunchRequest();
  // The request is removed even though no answer can be stored. If it stayed, the next tick would
  // find it again.
  EXPECT_EQ(tight.Strings(), (std::vector<std::string>{filler}));
}

}  // namespace
}  // namespace corvane::testing
