// The corvane program's console on a temporary machine.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppMachine.h"
#include "app/CorvaneProcess.h"
#include "app/DosSessionProcess.h"
#include "platform/machine/folder/MachineFolder.h"
#include "platform/machine/image/MemoryLock.h"
#include "tool/DdeTool.h"
#include "ui/console/ConsoleDialogCommands.h"
#include "ui/console/ConsoleFrontend.h"
#include "ui/console/ConsoleWindowCommands.h"

namespace corvane::testing {
namespace {

class ConsoleProgramTest : public ::testing::Test {
 protected:
  std::unique_ptr<CorvaneProcess> Start(const std::filesystem::path& folder) {
    return std::make_unique<CorvaneProcess>(
        std::vector<std::string>{"--console", "--machine", folder.string()}, machine.ErrorFile());
  }

  AppMachine machine;
};

TEST_F(ConsoleProgramTest, TheBannerOpensASessionThatStartedAndOnlySuchASession) {
  auto started = Start(machine.folder());
  started->CloseInput();
  EXPECT_EQ(started->Wait(), 0);
  std::string out = started->RestOfOutput();
  EXPECT_EQ(out.find(kConsoleBanner), 0u) << out;
  EXPECT_LT(out.find(kConsoleBanner), out.find("C:\\A inserted in path.")) << out;

  // A copy of the machine whose image is foreign (the test's own machine
  // stays mapped here).
  const std::filesystem::path damaged = machine.root() / "damaged";
  std::filesystem::copy(machine.folder(), damaged, std::filesystem::copy_options::recursive);
  AppMachine::WriteHostFile(damaged / kMachineImageName, "not a machine image at all");
  auto failed = Start(damaged);
  failed->CloseInput();
  EXPECT_EQ(failed->Wait(), 1);
  out = failed->RestOfOutput();
  EXPECT_NE(out.find("+- Corvane "), std::string::npos) << out;
  EXPECT_EQ(out.find(kConsoleBanner.substr(0, 20)), std::string::npos) << out;
}

// A person at a terminal undoes, runs again and restores; sees and changes
// the settings; opens and saves files; reads the About texts and the help.
TEST_F(ConsoleProgramTest, TheDialogsCommandsReachWhatTheDialogsDo) {
  auto program = Start(machine.folder());
  for (const char* line :
       {"+C:\\B", ":undo 1", ":again 1", ":undo 9", ":restore", ":settings style=columns undo=4",
        ":settings bogus=1", ":open C:\\PTH\\AUTOWIN.PTH remove", ":save C:\\PTH\\S.PTH", ":about",
        ":contents Undo", ":settings directory=C:\\NEWPTH", "n", ":settings directory=C:\\NEWPTH",
        "y"})
    program->Send(line);
  program->CloseInput();
  EXPECT_EQ(program->Wait(), 0);
  const std::string out = program->RestOfOutput();
  auto after = [&](std::size_t from, std::string_view text) {
    const std::size_t at = out.find(text, from);
    EXPECT_NE(at, std::string::npos) << text << " in\n" << out;
    return at == std::string::npos ? from : at;
  };
  std::size_t at = after(0, "C:\\B added to path.");
  at = after(at, "C:\\B removed from path.\n");   // Do Undo says what it does
  at = after(at, "C:\\A;C:\\B;C:\\DOS\n");        // Do Undo of "+C:\B": back as it was
  at = after(at, "C:\\A;C:\\B;C:\\DOS;C:\\B\n");  // Do Previous adds it again
  at = after(at, kConsoleNoEntry);
  at = after(at, "C:\\DOS\n");  // the path as the machine had it at start
  at = after(at, "  undo           4\n");
  at = after(at, "  style          columns\n");
  at = after(at, "Unknown setting or value: bogus=1");
  at = after(at, "Directories in C:\\PTH\\AUTOWIN.PTH removed from path.");
  at = after(at, "Current path saved.");
  at = after(at, "Path Management Utility for Windows 3.1");
  at = after(at, "Undo\nEvery path command is recorded");
  at = after(at, "Default .PTH directory not found.");
  at = after(at, "[Y]es or [N]o? ");
  at = after(at, "  directory      C:\\NEWPTH\n");
  EXPECT_EQ(out.find("  directory      C:\\NEWPTH\n"), at) << "No stored nothing";
  const std::filesystem::path driveC = machine.machine().drives().at('C');
  EXPECT_TRUE(std::filesystem::exists(driveC / "PTH" / "S.PTH"));
  EXPECT_TRUE(std::filesystem::is_directory(driveC / "NEWPTH"));
}

// The help file is found from the program's own place: beside it, or where
// an install puts it; when it is in neither, :contents and the start say
// where it was looked for.
TEST_F(ConsoleProgramTest, TheHelpFileIsFoundBesideTheProgramOrInItsInstalledPlace) {
  const std::filesystem::path bin = machine.root() / "installed" / "bin";
  std::filesystem::create_directories(bin);
  std::filesystem::copy_file(CorvaneBinary(), bin / "corvane");
  const std::filesystem::path installed = machine.root() / "installed/share/corvane/Corvane.hlp";
  auto contents = [&] {
    CorvaneProcess program({"--console", "--machine", machine.folder().string()},
                           machine.ErrorFile(), {}, bin / "corvane");
    program.Send(":contents");
    program.CloseInput();
    EXPECT_EQ(program.Wait(), 0);
    return std::make_pair(program.RestOfOutput(), program.ErrorOutput());
  };

  const auto [missing, missingErrors] = contents();
  const std::string looked =
      "Corvane.hlp is in none of the places looked at: " + (bin / "Corvane.hlp").string() + ", " +
      installed.string();
  EXPECT_NE(missing.find(looked + "\n"), std::string::npos) << missing;
  EXPECT_NE(missingErrors.find("corvane: note: " + looked), std::string::npos) << missingErrors;

  std::filesystem::create_directories(installed.parent_path());
  AppMachine::WriteHostFile(installed, "## Installed\r\nThe installed help.\r\n");
  const auto [found, foundErrors] = contents();
  EXPECT_NE(found.find("Installed\nThe installed help.\n"), std::string::npos) << found;
  EXPECT_EQ(foundErrors.find("Corvane.hlp"), std::string::npos) << foundErrors;

  // Beside the program wins.
  AppMachine::WriteHostFile(bin / "Corvane.hlp", "## Beside\r\nThe build's help.\r\n");
  EXPECT_NE(contents().first.find("Beside\nThe build's help.\n"), std::string::npos);
}

// From a pipe a line that leaves no PATH runs without a question, as typed
// into the window; "quit" is still the console's :quit.
TEST_F(ConsoleProgramTest, PipedLinesAreNeverAskedAbout) {
  auto program = Start(machine.folder());
  for (const char* line : {"clear", "quit", "ok"}) program->Send(line);
  program->CloseInput();
  EXPECT_EQ(program->Wait(), 0);
  const std::string out = program->RestOfOutput();
  EXPECT_EQ(out.find("Run it?"), std::string::npos) << out;
  EXPECT_NE(out.find("No PATH"), std::string::npos) << out;
  EXPECT_NE(out.find(std::string("quit") + std::string(kConsoleQuitTaken)), std::string::npos)
      << out;
  EXPECT_NE(out.find("[O]K or [C]ancel? "), std::string::npos) << out;
}

// The Settings dialog stores an undo count as typed; the console says what
// the stored text means (the history's size), and nothing for a plain one.
TEST_F(ConsoleProgramTest, AnUndoCountIsStoredAsTypedAndExplained) {
  struct Case {
    const char* value;
    std::string said;  // empty: nothing is said
  };
  const Case cases[] = {
      {"abc", "abc is not a number: Corvane keeps 10 commands"},
      {"0", "0 is not a number above 0: Corvane keeps 10 commands"},
      {"7x", "7x is read as 7: Corvane keeps 7 commands"},
      {"12", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto program = Start(machine.folder());
    program->Send(std::string(":settings undo=") + c.value);
    program->CloseInput();
    EXPECT_EQ(program->Wait(), 0);
    const std::string out = program->RestOfOutput();
    const std::size_t shown = out.find(std::string("  undo           ") + c.value + "\n");
    ASSERT_NE(shown, std::string::npos) << out;
    if (c.said.empty()) {
      EXPECT_EQ(out.find("Corvane keeps"), std::string::npos) << out;
    } else {
      EXPECT_NE(out.find(c.said + "\n", shown), std::string::npos) << out;
    }
    EXPECT_EQ(GetPrivateProfileString(kSettingsSection, "UndoBuffer", "", 64,
                                      machine.machine().settingsFile()),
              c.value);
  }
}

// What the window does not take says what the person can do, never which
// control refused; a line of the list is counted as :list counts it.
TEST_F(ConsoleProgramTest, WhatTheWindowDoesNotTakeSaysWhatToDo) {
  struct Case {
    const char* line;
    std::string said;
  };
  const std::string notAvailable(kConsoleNotAvailable);
  const Case cases[] = {
      {":select 1", notAvailable + std::string(kConsoleListInSetMode)},
      {":mode", "SET> "},
      {":invalid", notAvailable + std::string(kConsoleInvalidInPathMode)},
      {":select 99",
       notAvailable + "the variable list has no line 99; its lines are 1 to 5 (:list shows them)"},
      {":mode", "PATH> "},
      {"/MIN", "(window request: minimize)"},
      {":del", notAvailable + std::string(kConsoleWindowMinimized)},
  };
  auto program = Start(machine.folder());
  for (const Case& c : cases) program->Send(c.line);
  program->CloseInput();
  EXPECT_EQ(program->Wait(), 0);
  const std::string out = program->RestOfOutput();
  std::size_t at = 0;
  for (const Case& c : cases) {
    at = out.find(c.said, at);
    ASSERT_NE(at, std::string::npos) << c.line << ": " << c.said << " in\n" << out;
  }
  EXPECT_EQ(out.find("control "), std::string::npos) << out;
}

// The dialogs' changes take the machine's memory lock, as a command line
// does: while another process holds it, :restore waits, and the master
// block stays as it was until the lock is given up.
TEST_F(ConsoleProgramTest, TheUndoDialogsChangesWaitForTheMemoryLock) {
  auto program = Start(machine.folder());
  ASSERT_TRUE(program->ReadUntil("PATH> "));
  MachineResult<MemoryLock> other = MemoryLock::Open(machine.folder());
  ASSERT_TRUE(other) << other.error();
  // Restore Original, its Do Undo, and Do Previous of it: each changes PATH.
  for (const char* line : {":restore", ":undo 1", ":again 1"}) {
    SCOPED_TRACE(line);
    const std::vector<uint8_t> before = machine.State().masterBytes;
    other.value().Lock();
    program->Send(line);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(machine.State().masterBytes, before) << "changed while the lock was held elsewhere";
    other.value().Unlock();
    bool changed = false;
    for (int i = 0; i < 500 && !changed; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      changed = machine.State().masterBytes != before;
    }
    EXPECT_TRUE(changed) << "no change once the lock was given up";
  }
  program->CloseInput();
  EXPECT_EQ(program->Wait(), 0);
}

// The menus by keys: :key shows the bar and the open menu with their
// highlighted items, and an item chosen runs (Exit asks its question).
TEST_F(ConsoleProgramTest, KeyReachesTheMenusAndShowsWhatIsOpen) {
  auto program = Start(machine.folder());
  for (const char* line : {":key f10", ":key right", ":key alt+h down", ":key escape escape",
                           ":key bogus", ":key alt+f up", ":key return", "y"})
    program->Send(line);
  program->CloseInput();
  EXPECT_EQ(program->Wait(), 0);
  const std::string out = program->RestOfOutput();
  auto after = [&](std::size_t from, std::string_view text) {
    const std::size_t at = out.find(text, from);
    EXPECT_NE(at, std::string::npos) << text << " in\n" << out;
    return at == std::string::npos ? from : at;
  };
  std::size_t at = after(0, "  Menu: [&File] &Settings... &Help\n");
  at = after(at, "  Menu: &File [&Settings...] &Help\n");
  at = after(at, "  Menu: &File &Settings... [&Help]\n    &Contents - [&About...]\n");
  at = after(at, "Not available: Give keys");
  at = after(at, "  Menu: [&File] &Settings... &Help\n    &Open &Save - [E&xit]\n");
  after(at, "Quit Corvane");
}

// While a box waits for its answer the program goes on serving DDE and the
// launch timer, as a Windows message box runs a message loop of its own.
TEST_F(ConsoleProgramTest, DdeIsServedWhileABoxWaitsForItsAnswer) {
  machine.WriteSetting("WXPriority", "1");
  auto program = Start(machine.folder());
  program->Send(":quit");
  ASSERT_TRUE(program->ReadUntil("[O]K or [C]ancel? "));
  std::ostringstream out, err;
  EXPECT_EQ(
      RunDdeTool({"--machine", machine.folder().string(), "Corvane", "SET", "request", "PATH"}, out,
                 err),
      kDdeToolDone)
      << err.str();
  EXPECT_EQ(out.str().rfind("PATH=C:\\", 0), 0u) << out.str();
  // WinExec answers 2 (file not found) through _WINEXRT.
  const DosRun launch =
      RunDosTool(machine.root(), {"--machine", machine.folder().string(), "winexec", "NOSUCH.EXE"});
  EXPECT_EQ(launch.code, 1) << launch.err;
  EXPECT_EQ(launch.out, "2\n");
  program->Send("ok");
  EXPECT_EQ(program->Wait(), 0);
}

}  // namespace
}  // namespace corvane::testing
