// corvane-machine: making machines and looking inside them.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "env/JournalStore.h"
#include "env/MasterEnvLocator.h"
#include "env/TaskEnvSwitch.h"
#include "platform/HostTempFolder.h"
#include "platform/machine/folder/MachineFolder.h"
#include "platform/machine/folder/MachineLock.h"
#include "platform/machine/image/BootState.h"
#include "platform/machine/image/MachineImage.h"
#include "platform/machine/kernel/MachineKernel.h"
#include "support/RecordingFrontend.h"
#include "tool/MachineTool.h"

namespace corvane::testing {
namespace {

const std::filesystem::path kDump =
    std::filesystem::path(CORVANE_SOURCE_DIR) / "tests/fixtures/dos-shell-win386.bin";

// Every command without a folder reaches the default machine: in this
// program it lies in a temporary XDG_DATA_HOME, never in the user's own.
struct PrivateDataHome {
  PrivateDataHome() { ::setenv("XDG_DATA_HOME", folder.root().c_str(), 1); }
  TempFolder folder{"corvane-tool-data"};
};
const PrivateDataHome privateDataHome;

struct Run {
  int code;
  std::string out;
  std::string err;
};

Run Tool(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int code = RunMachineTool(args, out, err);
  return {code, out.str(), err.str()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class MachineToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = (temp.path() / "m").string();
    ASSERT_EQ(Tool({"new", folder}).code, 0);
  }
  HostTempFolder temp;
  std::string folder;
};

TEST(MachineToolArgsTest, RefusesBadArgumentsWithAMessage) {
  HostTempFolder temp;
  const std::string dir = (temp.path() / "m").string();
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"locate", dir, dir},
      {"mcb", dir, "--machine", dir},
      {"mcb", "--machine"},
      {"mcb", "--machine="},
      {"reboot", "--machine", dir, "--machine", dir},
      {"new", dir, "--env-size"},
      {"new", dir, "--env-size", "12x"},
      {"new", dir, "--env-size", "100"},
      {"new", dir, "--env-size", "99999"},
      {"new", dir, "--env-size", "32753"},  // 2048 paragraphs
      {"new", dir, "--set", "NOVALUE"},
      {"new", dir, "--bogus"},
      {"import"},
      {"import", kDump.string(), dir, dir},
  };
  for (const auto& args : cases) {
    const auto run = Tool(args);
    EXPECT_EQ(run.code, kMachineToolUsage) << ::testing::PrintToString(args);
    EXPECT_TRUE(run.err.starts_with("corvane-machine: ")) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST(MachineToolArgsTest, AnEnvironmentSizeNoMasterBlockCanHaveIsRefusedWithTheReason) {
  HostTempFolder temp;
  const std::string dir = (temp.path() / "m").string();
  const auto refused = Tool({"new", dir, "--env-size", "32768"});
  EXPECT_EQ(refused.code, kMachineToolUsage);
  EXPECT_NE(refused.err.find("between 160 and 32752 (a block of 32768 bytes or more never "
                             "qualifies as the master environment, as on DOS)"),
            std::string::npos)
      << refused.err;
  // The largest size makes a machine whose master block is found.
  ASSERT_EQ(Tool({"new", dir, "--env-size", "32752"}).code, 0);
  const auto located = Tool({"locate", dir});
  EXPECT_EQ(located.code, 0) << located.err;
}

TEST(MachineToolArgsTest, HelpNamesEveryCommand) {
  const auto run = Tool({"--help"});
  EXPECT_EQ(run.code, 0);
  for (const char* command :
       {"new [DIR]", "import DUMP [DIR]", "mcb [DIR]", "locate [DIR]", "env [DIR]", "tasks [DIR]",
        "dir [DIR] [DOSPATH]", "reboot [DIR]", "list [FOLDER]", "remove DIR", "--machine DIR",
        "--env-size", "--set", "--version"}) {
    EXPECT_NE(run.out.find(command), std::string::npos) << command;
  }
  // Every exit status.
  for (int code : {kMachineToolOk, kMachineToolFailed, kMachineToolUsage, kMachineToolInUse,
                   kMachineToolJournalWaits, kMachineToolImageLost}) {
    EXPECT_NE(run.out.find(" " + std::to_string(code) + " "), std::string::npos) << code;
  }
  const auto version = Tool({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "corvane-machine 1.31\n");
}

TEST(MachineToolArgsTest, AFolderThatIsNoMachineNamesTheCommandThatMakesOne) {
  HostTempFolder temp;
  const std::string dir = (temp.path() / "none").string();
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"mcb", dir}, {"mcb", "--machine", dir}, {"reboot", "--machine=" + dir}}) {
    const auto run = Tool(args);
    EXPECT_EQ(run.code, kMachineToolFailed);
    EXPECT_NE(run.err.find("no machine here"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("corvane-machine new " + dir), std::string::npos) << run.err;
  }
}

// Without a folder every command is on the default machine.
TEST(MachineToolArgsTest, WithoutAFolderTheDefaultMachineIsUsed) {
  const auto place = privateDataHome.folder.root() / "corvane/machines/default";
  std::filesystem::remove_all(place);
  const auto none = Tool({"tasks"});
  const auto made = Tool({"new", "--env-size", "512"});
  const auto env = Tool({"env", "master"});
  const auto located = Tool({"locate"});
  EXPECT_EQ(none.code, kMachineToolFailed);
  EXPECT_NE(none.err.find("corvane-machine new"), std::string::npos) << none.err;
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_TRUE(std::filesystem::exists(place / "machine.ini"));
  EXPECT_EQ(env.code, 0) << env.err;
  EXPECT_NE(env.out.find("PROMPT=$P$G"), std::string::npos);
  EXPECT_NE(located.out.find("capacity=0200"), std::string::npos) << located.out;
}

TEST(MachineToolArgsTest, ABadMachineGivesItsMessageAndFails) {
  HostTempFolder temp;
  const auto run = Tool({"locate", (temp.path() / "none").string()});
  EXPECT_EQ(run.code, kMachineToolFailed);
  EXPECT_NE(run.err.find((temp.path() / "none").string()), std::string::npos);
}

TEST_F(MachineToolTest, TheFolderMayBeGivenAsMachineOptionOrAfterTheCommand) {
  const std::vector<std::vector<std::string>> forms[] = {
      {{"mcb", folder}, {"mcb", "--machine", folder}, {"mcb", "--machine=" + folder}},
      {{"locate", folder}, {"locate", "--machine", folder}},
      {{"tasks", folder}, {"tasks", "--machine", folder}},
      {{"env", folder, "task", "2"},
       {"env", "--machine", folder, "task", "2"},
       {"env", "task", "2", "--machine", folder}},
      {{"dir", folder, "C:\\WINDOWS"}, {"dir", "--machine", folder, "C:\\WINDOWS"}},
  };
  for (const auto& form : forms) {
    const auto first = Tool(form[0]);
    EXPECT_EQ(first.code, 0) << form[0][0] << ": " << first.err;
    for (const auto& args : form) {
      const auto run = Tool(args);
      EXPECT_EQ(run.code, first.code) << args[0];
      EXPECT_EQ(run.out, first.out) << args[0];
    }
  }
}

// The commands that only read open the image for reading only: a machine
// folder that cannot be written still opens, and nothing of it changes.
TEST_F(MachineToolTest, TheCommandsThatOnlyReadWorkOnAReadOnlyMachine) {
  const auto image = temp.path() / "m" / "memory.img";
  const std::string before = HostTempFolder::ReadFile(image);
  std::filesystem::permissions(image, std::filesystem::perms::owner_read);
  std::filesystem::permissions(
      temp.path() / "m", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  for (const char* command : {"mcb", "locate", "env", "tasks", "dir"}) {
    const auto run = Tool({command, folder});
    EXPECT_EQ(run.code, 0) << command << ": " << run.err;
  }
  std::filesystem::permissions(temp.path() / "m", std::filesystem::perms::owner_all);
  std::filesystem::permissions(
      image, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_TRUE(HostTempFolder::ReadFile(image) == before) << "a look changed the image";
}

TEST_F(MachineToolTest, DirShowsEachHostNameBesideItsDosName) {
  const auto temp_c = temp.path() / "m" / "drive_c" / "TEMP";
  temp.WriteFile("m/drive_c/TEMP/LongFileName.txt", "12345");
  temp.WriteFile("m/drive_c/TEMP/short.txt", "");
  temp.WriteFile("m/drive_c/TEMP/LongFileOther.txt", "");
  temp.MakeFolder("m/drive_c/TEMP/My Folder");
  const auto run = Tool({"dir", folder, "C:\\TEMP"});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto lines = Lines(run.out);
  auto line = [&](const std::string& host) {
    for (const auto& l : lines) {
      if (l.ends_with(" " + host)) return l;
    }
    return std::string("(none for " + host + ")");
  };
  EXPECT_TRUE(line("LongFileName.txt").starts_with("LONGFI~1.TXT  5 ")) << run.out;
  EXPECT_TRUE(line("LongFileOther.txt").starts_with("LONGFI~2.TXT  0 ")) << run.out;
  EXPECT_TRUE(line("short.txt").starts_with("SHORT.TXT     0 ")) << run.out;
  EXPECT_TRUE(line("My Folder").starts_with("MYFOLD~1      <DIR> ")) << run.out;
  EXPECT_NE(Tool({"dir", folder}).out.find("WINDOWS       <DIR>      WINDOWS"), std::string::npos);
  const auto missing = Tool({"dir", folder, "C:\\NOWHERE"});
  EXPECT_EQ(missing.code, kMachineToolFailed);
  EXPECT_NE(missing.err.find("C:\\NOWHERE"), std::string::npos);
}

TEST_F(MachineToolTest, NewRefusesAFolderThatHoldsAMachine) {
  const auto run = Tool({"new", folder});
  EXPECT_EQ(run.code, kMachineToolFailed);
  EXPECT_NE(run.err.find("not an empty folder"), std::string::npos) << run.err;
}

TEST_F(MachineToolTest, McbListsTheChainWithWhatEachBlockIs) {
  const auto run = Tool({"mcb", folder});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines.front(), "0253 M 0008 0120 SD       DOS");
  EXPECT_EQ(lines[1], "0374 M 0375 00A4 COMMAND  program");
  EXPECT_EQ(lines[2], "0419 M 0375 0040          environment of 0375");
  EXPECT_TRUE(lines.back().ends_with("free"));
  EXPECT_EQ(lines.back().substr(5, 6), "Z 0000");
  bool win386 = false;
  for (const auto& line : lines)
    win386 |= line.ends_with("program C:\\WINDOWS\\SYSTEM\\WIN386.EXE");
  EXPECT_TRUE(win386);
}

TEST_F(MachineToolTest, LocatePrintsEveryFieldInHexadecimal) {
  const auto run = Tool({"locate", folder});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto lines = Lines(run.out);
  const std::vector<std::string> names = {
      "topPdb",   "windowsEnvSelector", "windowsEnvLength", "masterSegment", "masterSelector",
      "capacity", "win386EnvWord",      "win386SavedEnv",   "found",         "result"};
  ASSERT_EQ(lines.size(), names.size()) << run.out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(lines[i].starts_with(names[i] + "=")) << lines[i];
  }
  EXPECT_EQ(lines[2], "windowsEnvLength=005C");  // 4 strings + windir
  EXPECT_EQ(lines[3], "masterSegment=041A");
  EXPECT_EQ(lines[5], "capacity=0400");
  EXPECT_EQ(lines[6].size(), std::string("win386EnvWord=0000:003C").size());
  EXPECT_TRUE(lines[6].ends_with(":003C"));
  EXPECT_EQ(lines[8], "found=1");
  EXPECT_EQ(lines[9], "result=0");
}

TEST_F(MachineToolTest, LocatePrintsTheBoxesOfAFailure) {
  {
    auto image = MachineImage::Open(temp.path() / "m" / "memory.img");
    ASSERT_TRUE(image.ok());
    image.value().Header().setThhook(0, 0);
  }
  const auto run = Tool({"locate", folder});
  EXPECT_EQ(run.code, kMachineToolFailed);
  const auto lines = Lines(run.out);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 4], "result=1");
  EXPECT_EQ(lines[lines.size() - 3], "box=THHook: Can't find THHook");
  EXPECT_EQ(lines[lines.size() - 2], "beep=standard");
  EXPECT_TRUE(lines.back().starts_with("box=Corvane: Problems locating Master Environment\\r\\n"))
      << lines.back();
}

TEST_F(MachineToolTest, EnvPrintsTheStringsOfEachBlock) {
  const std::vector<std::string> shell = {"COMSPEC=C:\\DOS\\COMMAND.COM", "PROMPT=$P$G",
                                          "PATH=C:\\WINDOWS;C:\\DOS", "TEMP=C:\\TEMP"};
  auto windows = shell;
  windows.push_back("windir=C:\\WINDOWS");
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{"env", folder}, shell},
      {{"env", folder, "master"}, shell},
      {{"env", folder, "win386"}, shell},
      {{"env", folder, "windows"}, windows},
      {{"env", folder, "task", "1"}, windows},
      {{"env", folder, "task", "3"}, windows},
  };
  for (const auto& [args, expected] : cases) {
    const auto run = Tool(args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Lines(run.out), expected) << args.back();
  }
  EXPECT_EQ(Tool({"env", folder, "task", "4"}).code, kMachineToolUsage);
  EXPECT_EQ(Tool({"env", folder, "task", "x"}).code, kMachineToolUsage);
  EXPECT_EQ(Tool({"env", folder, "nowhere"}).code, kMachineToolUsage);
}

TEST_F(MachineToolTest, TasksListsEachPdbsEnvironment) {
  const auto run = Tool({"tasks", folder});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "N TDB  PDB  ENV  NAME");
  const std::string env = lines[1].substr(12, 4);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(lines[i].substr(12, 4), env);
  EXPECT_TRUE(lines[1].ends_with(" PROGMAN"));
  EXPECT_TRUE(lines[2].ends_with(" CLOCK"));
  EXPECT_TRUE(lines[3].ends_with(" CORVANE (current)"));
}

// A run that died switched, as a killed Corvane leaves the machine: its
// selectors (marked as a run's), the master block holding Windows'
// environment and an edit, everybody pointing at it; with its journal, or
// a damaged one, or none.
enum class DeadJournal { None, Usable, Damaged };

void DieSwitched(const std::string& folder, DeadJournal journal) {
  fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto machine = MachineFolder::Open(folder);
    if (!machine.ok()) ::_exit(10);
    MachineKernel kernel(machine.value().image());
    kernel.MarkAsRun();
    RecordingFrontend frontend;
    MasterEnvLocation location;
    if (LocateMasterEnvironment(kernel, frontend, location) != 0) ::_exit(11);
    const auto capacity = static_cast<uint16_t>(location.capacity);
    auto master = *kernel.Bytes(location.masterSelector, 0, capacity);
    JournalRecord record{
        capacity,
        location.masterSegment,
        location.masterSelector,
        location.topPdb,
        location.windowsEnvSelector,
        *kernel.GetSelectorBase(location.win386EnvWord->selector) + location.win386EnvWord->offset,
        location.win386SavedEnv,
        {master.begin(), master.end()}};
    const JournalStore store(machine.value().folder());
    if (journal != DeadJournal::None && !store.Write(record)) ::_exit(12);
    if (journal == DeadJournal::Damaged) {
      // Written twice: each slot has a copy, and both are cut short.
      if (!store.Write(record)) ::_exit(12);
      std::filesystem::resize_file(store.file(), 10);
      std::filesystem::resize_file(store.copyFile(), 20);
    }
    const auto windows = kernel.BytesUpTo(location.windowsEnvSelector, 0, capacity);
    std::copy(windows.begin(), windows.end(), master.begin());
    SwitchEnvironmentOn(kernel, frontend, location);
    master[0] = 'c';  // an edit of the run
    ::_exit(0);       // killed: nothing put back
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(MachineToolRebootTest, PutsBackWhatARunThatDiedLeftSwitched) {
  const std::vector<std::string> shell = {"COMSPEC=C:\\DOS\\COMMAND.COM", "PROMPT=$P$G",
                                          "PATH=C:\\WINDOWS;C:\\DOS", "TEMP=C:\\TEMP"};
  for (DeadJournal journal : {DeadJournal::None, DeadJournal::Usable, DeadJournal::Damaged}) {
    SCOPED_TRACE(static_cast<int>(journal));
    HostTempFolder temp;
    const std::string dir = (temp.path() / "m").string();
    ASSERT_EQ(Tool({"new", dir}).code, 0);
    const std::string tasks = Tool({"tasks", dir}).out;
    const uint32_t selectors = [&] {
      auto machine = MachineFolder::Open(dir);
      return machine.value().image().Selectors().AllocatedCount();
    }();
    DieSwitched(dir, journal);
    ASSERT_NE(Tool({"tasks", dir}).out, tasks);  // switched
    // What a killed maker left beside it: no start clears it, a reboot does.
    const auto halfMade = temp.MakeFolder(".m.new-999999999-0");

    const auto rebooted = Tool({"reboot", dir});
    ASSERT_EQ(rebooted.code, 0) << rebooted.err;
    EXPECT_FALSE(std::filesystem::exists(halfMade));
    EXPECT_NE(rebooted.out.find("the top PDB and 3 tasks"), std::string::npos) << rebooted.out;
    EXPECT_EQ(Tool({"tasks", dir}).out, tasks);
    EXPECT_EQ(Lines(Tool({"env", dir, "win386"}).out), shell);
    auto machine = MachineFolder::Open(dir);
    ASSERT_TRUE(machine.ok());
    EXPECT_EQ(machine.value().image().Selectors().AllocatedCount(), selectors)
        << "the dead run's selectors are still there";
    EXPECT_EQ(SwitchedByARun(machine.value().image()), std::nullopt);
    const auto master = Lines(Tool({"env", dir}).out);
    const bool hasJournal = std::filesystem::exists(temp.path() / "m" / "corvane.journal");
    const bool setAside = std::filesystem::exists(temp.path() / "m" / "corvane.journal.set-aside");
    switch (journal) {
      case DeadJournal::Usable:  // the start-up bytes came back with the journal
        EXPECT_NE(rebooted.out.find("recovery journal"), std::string::npos) << rebooted.out;
        EXPECT_EQ(master, shell);
        EXPECT_FALSE(hasJournal || setAside);
        break;
      case DeadJournal::Damaged:  // kept for a look, out of a start's way
        EXPECT_NE(rebooted.out.find("set aside"), std::string::npos) << rebooted.out;
        EXPECT_FALSE(hasJournal);
        EXPECT_TRUE(setAside);
        EXPECT_TRUE(std::filesystem::exists(temp.path() / "m" / "corvane.journal.2.set-aside"));
        [[fallthrough]];
      case DeadJournal::None:  // the master block keeps what the run left in it
        ASSERT_FALSE(master.empty());
        EXPECT_TRUE(master[0].starts_with("cOMSPEC=")) << master[0];
        break;
    }
  }
}

TEST_F(MachineToolTest, RebootLeavesAMachineThatARunHolds) {
  const std::string tasks = Tool({"tasks", folder}).out;
  auto lock = MachineLock::TryAcquire(temp.path() / "m");
  ASSERT_TRUE(lock && lock.value());
  const auto run = Tool({"reboot", "--machine", folder});
  EXPECT_EQ(run.code, kMachineToolInUse);
  EXPECT_NE(run.err.find("Corvane is running"), std::string::npos) << run.err;
  EXPECT_EQ(Tool({"tasks", folder}).out, tasks);
}

TEST(MachineToolNewTest, OptionsShapeTheFirstShellsEnvironment) {
  HostTempFolder temp;
  const std::string dir = (temp.path() / "m").string();
  ASSERT_EQ(Tool({"new", dir, "--env-size", "2048", "--set", "FOO=BAR", "--unset", "TEMP"}).code,
            0);
  EXPECT_EQ(Lines(Tool({"env", dir}).out),
            (std::vector<std::string>{"COMSPEC=C:\\DOS\\COMMAND.COM", "PROMPT=$P$G",
                                      "PATH=C:\\WINDOWS;C:\\DOS", "FOO=BAR"}));
  EXPECT_NE(Tool({"locate", dir}).out.find("capacity=0800"), std::string::npos);
}

TEST(MachineToolImportTest, ImportsTheDumpAndFindsItsShell) {
  HostTempFolder temp;
  const std::string dir = (temp.path() / "m").string();
  const auto made = Tool({"import", kDump.string(), dir});
  ASSERT_EQ(made.code, 0) << made.err;
  const auto mcb = Lines(Tool({"mcb", dir}).out);
  ASSERT_EQ(mcb.size(), 10u);
  EXPECT_EQ(mcb[5], "0295 M 0195 0040 SHELL    environment of 0195");
  EXPECT_EQ(mcb[7], "02E3 M 02E4 0100 WIN386   program C:\\WINDOWS\\SYSTEM\\WIN386.EXE");
  const auto located = Tool({"locate", dir});
  EXPECT_EQ(located.code, 0);
  EXPECT_NE(located.out.find("masterSegment=0296\n"), std::string::npos) << located.out;
  EXPECT_NE(located.out.find("win386SavedEnv=02D7\n"), std::string::npos) << located.out;
  const auto bad =
      Tool({"import", (temp.path() / "none.bin").string(), (temp.path() / "n").string()});
  EXPECT_EQ(bad.code, kMachineToolFailed);
}

}  // namespace
}  // namespace corvane::testing
