// corvane-machine list and remove: the machines of a folder with their
// states, and the removal of one, refused while it is in use.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/HostTempFolder.h"
#include "platform/machine/folder/MachineLock.h"
#include "tool/MachineTool.h"

namespace corvane::testing {
namespace {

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

void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A folder of machines: each state list tells apart, and what is no machine.
class MachineInventoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machines = temp.path() / "machines";
    for (const char* name : {"rest", "running", "switched"})
      ASSERT_EQ(Tool({"new", (machines / name).string()}).code, 0);
    // A run holds the lock of one; another was cut off with its journal.
    auto held = MachineLock::TryAcquire(machines / "running");
    ASSERT_TRUE(held && held.value());
    lock.emplace(std::move(*held.value()));
    WriteFile(machines / "switched/corvane.journal", "journal");
    // Neither a folder without machine.ini, nor one being made, nor a file.
    WriteFile(machines / "empty/notes.txt", "x");
    WriteFile(machines / ".half.new-1-0/machine.ini", "[Drives]\n");
    WriteFile(machines / "file", "x");
  }

  // A line of the list: the columns as wide as their longest entries
  // ("switched", "switched, awaiting recovery").
  static std::string Row(std::string name, std::string state, const std::string& folder) {
    name.resize(8, ' ');
    state.resize(27, ' ');
    return name + "  " + state + "  " + folder + "\n";
  }
  std::string Row(const std::string& name, const std::string& state) {
    return Row(name, state, (machines / name).string());
  }

  HostTempFolder temp;
  std::filesystem::path machines;
  std::optional<MachineLock> lock;
};

TEST_F(MachineInventoryTest, ListShowsEachMachineWithItsState) {
  const auto run = Tool({"list", machines.string()});
  ASSERT_EQ(run.code, kMachineToolOk) << run.err;
  const std::string pid = std::to_string(::getpid());
  const std::string expected = Row("NAME", "STATE", "FOLDER") + Row("rest", "at rest") +
                               Row("running", "running, pid " + pid) +
                               Row("switched", "switched, awaiting recovery");
  EXPECT_EQ(run.out, expected);

  // Once the run ends the machine is at rest; after reboot (which sets the
  // unusable journal aside) the other too.
  lock.reset();
  ASSERT_EQ(Tool({"reboot", (machines / "switched").string()}).code, kMachineToolOk);
  const auto after = Tool({"list", machines.string()});
  for (const char* name : {"rest    ", "running ", "switched"}) {
    EXPECT_NE(after.out.find(std::string(name) + "  at rest  "), std::string::npos) << after.out;
  }
}

TEST_F(MachineInventoryTest, ListWithoutAFolderShowsTheDefaultMachinesFolder) {
  const char* before = std::getenv("XDG_DATA_HOME");
  const std::string saved = before ? before : "";
  ::setenv("XDG_DATA_HOME", (temp.path() / "data").c_str(), 1);
  const auto none = Tool({"list"});
  ASSERT_EQ(Tool({"new"}).code, kMachineToolOk);
  const auto one = Tool({"list"});
  ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  EXPECT_EQ(none.code, kMachineToolOk);
  EXPECT_EQ(none.out, "No machines in " + (temp.path() / "data/corvane/machines").string() +
                          " (corvane-machine new DIR makes one)\n");
  EXPECT_NE(
      one.out.find("default  at rest  " + (temp.path() / "data/corvane/machines/default").string()),
      std::string::npos)
      << one.out;
  EXPECT_EQ(Tool({"list", "--machine", machines.string()}).code, kMachineToolUsage);
}

TEST_F(MachineInventoryTest, RemoveTakesAMachineAtRestAwayWholeAndRefusesOneInUse) {
  // A link on drive C leads out of the machine: what it leads to stays.
  const std::filesystem::path outside = temp.path() / "outside";
  WriteFile(outside / "keep.txt", "mine");
  std::filesystem::create_directory_symlink(outside, machines / "rest/drive_c/OUT");
  std::filesystem::create_directory_symlink(machines / "rest", temp.path() / "link");

  struct Case {
    std::vector<std::string> args;
    int code;
    std::string said;  // on standard error, or standard output when done
    std::filesystem::path stays;
  };
  const std::string running = (machines / "running").string();
  const std::string switched = (machines / "switched").string();
  const Case cases[] = {
      {{"remove", running},
       kMachineToolInUse,
       "Corvane is running on " + running + " (pid " + std::to_string(::getpid()) +
           "); quit it first",
       machines / "running/memory.img"},
      {{"remove", "--machine", switched},
       kMachineToolJournalWaits,
       "put it back first with: corvane-machine reboot " + switched,
       machines / "switched/corvane.journal"},
      {{"remove", (machines / "empty").string()},
       kMachineToolFailed,
       "no machine here",
       machines / "empty/notes.txt"},
      {{"remove", (temp.path() / "link").string()},
       kMachineToolFailed,
       "is a symbolic link",
       machines / "rest/memory.img"},
      // The folder is always named: never the default machine unasked.
      {{"remove"}, kMachineToolUsage, "remove needs one machine folder", {}},
      {{"remove", running, switched}, kMachineToolUsage, "remove needs one machine folder", {}},
      {{"remove", (machines / "rest").string()},
       kMachineToolOk,
       "removed the machine " + (machines / "rest").string(),
       outside / "keep.txt"},
  };
  for (const Case& c : cases) {
    const auto run = Tool(c.args);
    EXPECT_EQ(run.code, c.code) << ::testing::PrintToString(c.args) << run.err;
    EXPECT_NE((c.code == kMachineToolOk ? run.out : run.err).find(c.said), std::string::npos)
        << run.out << run.err;
    if (!c.stays.empty()) {
      EXPECT_TRUE(std::filesystem::exists(c.stays)) << c.stays;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(machines / "rest"));
  EXPECT_TRUE(std::filesystem::is_symlink(temp.path() / "link"));
}

}  // namespace
}  // namespace corvane::testing
