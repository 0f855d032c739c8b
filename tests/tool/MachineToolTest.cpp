// corvane-machine: making machines and looking inside them.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/HostTempFolder.h"
#include "platform/machine/MachineImage.h"
#include "tool/MachineTool.h"

namespace corvane::testing {
namespace {

const std::filesystem::path kDump =
    std::filesystem::path(CORVANE_SOURCE_DIR) / "tests/fixtures/dos-shell-win386.bin";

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
      {"mcb"},
      {"locate", dir, dir},
      {"new"},
      {"new", dir, "--env-size"},
      {"new", dir, "--env-size", "12x"},
      {"new", dir, "--env-size", "100"},
      {"new", dir, "--env-size", "99999"},
      {"new", dir, "--env-size", "32753"},  // 2048 paragraphs
      {"new", dir, "--set", "NOVALUE"},
      {"new", dir, "--bogus"},
      {"import", kDump.string()},
  };
  for (const auto& args : cases) {
    const auto run = Tool(args);
    EXPECT_EQ(run.code, kMachineToolUsage) << (args.empty() ? "" : args[0]);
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
  for (const char* command : {"new DIR", "import DUMP DIR", "mcb DIR", "locate DIR", "env DIR",
                              "tasks DIR", "--env-size", "--set"}) {
    EXPECT_NE(run.out.find(command), std::string::npos) << command;
  }
}

TEST(MachineToolArgsTest, ABadMachineGivesItsMessageAndFails) {
  HostTempFolder temp;
  const auto run = Tool({"locate", (temp.path() / "none").string()});
  EXPECT_EQ(run.code, kMachineToolFailed);
  EXPECT_NE(run.err.find((temp.path() / "none").string()), std::string::npos);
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
