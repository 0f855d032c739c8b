// DOS sessions in DOSBox while corvane runs: a program run with corvane-dos
// run sees the PATH and the variables Corvane left, and an @dos program that
// WinExec starts (asked by corvane-dos winexec) gets the environment as it
// was at its launch and is a task until DOSBox ends.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/AppMachine.h"
#include "app/CorvaneProcess.h"
#include "app/DosSessionProcess.h"
#include "platform/dosbox/DosBoxSession.h"
#include "platform/machine/guest/GuestTdb.h"
#include "platform/text/Profile.h"
#include "support/TextLines.h"

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

class DosBoxSessionTest : public ::testing::Test {
 protected:
  // The skip comes before anything is written, and a skip in SetUp also keeps the test body from
  // running. A host without DOSBox thus reports the tests as skipped, not failed.
  void SetUp() override {
    if (!HostProgramInstalled(kDosBoxProgram)) {
      GTEST_SKIP() << "dosbox is not installed (Debian package dosbox): no DOSBox session can run";
    }
    // A small value makes the running program's own timer tick often, so requests left by
    // corvane-dos are picked up without a timer request from the test.
    machine_.WriteSetting("WXPriority", "1");
    std::filesystem::create_directories(driveC() / "UTIL");
  }
  std::filesystem::path driveC() { return machine_.machine().drives().at('C'); }
  std::unique_ptr<CorvaneProcess> StartCorvane() {
    auto program =
        std::make_unique<CorvaneProcess>(machine_.BatchArguments(), machine_.ErrorFile());
    EXPECT_TRUE(program->Result()) << program->ErrorOutput();
    return program;
  }
  DosRun Dos(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--machine", machine_.folder().string()});
    return RunDosTool(machine_.root(), arguments);
  }
  // Walks the task list in the machine's memory. The selector of the current task is the high word
  // of GetCurrentTask, and each task database names the next one until 0. A link that cannot be
  // read counts as 0, and the limit of 64 names ends the walk if the list does not.
  std::vector<std::string> TaskNames() {
    Kernel& kernel = machine_.kernel();
    std::vector<std::string> names;
    for (auto tdb = static_cast<uint16_t>(kernel.GetCurrentTask() >> 16);
         tdb != 0 && names.size() < 64; tdb = kernel.ReadWord(tdb, TdbView::kNext).value_or(0)) {
      names.push_back(TdbView::At(*kernel.Bytes(tdb, 0, TdbView::kSize), 0)->moduleName());
    }
    return names;
  }
  bool HasTask(std::string_view name) {
    const auto names = TaskNames();
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  AppMachine machine_;
};

TEST_F(DosBoxSessionTest, ARunProgramSeesThePathAndTheVariablesCorvaneLeft) {
  // The batch file prints its whole environment, so the session's view can be compared line by
  // line with what Corvane reported.
  AppMachine::WriteHostFile(driveC() / "UTIL" / "SHOWSET.BAT", "@ECHO OFF\r\nSET\r\n");
  auto corvane = StartCorvane();
  corvane->Request(R"({"type":"command","text":"+C:\\UTIL"})");
  // The mode has to change before the next command, so that "seen=through corvane" is taken as an
  // assignment and not as a PATH entry.
  corvane->Request(R"({"type":"mode"})");  // SET mode
  JsonValue result = corvane->Request(R"({"type":"command","text":"seen=through corvane"})");
  std::string path, seen;
  for (const std::string& text : Strings(*result.Find("environment"))) {
    if (text.rfind("PATH=", 0) == 0) path = text;
    // Either spelling of the name is accepted in Corvane's answer. The DOS session below has to
    // show it in upper case.
    if (text.rfind("SEEN=", 0) == 0 || text.rfind("seen=", 0) == 0) seen = text;
  }
  ASSERT_NE(path.find("C:\\UTIL"), std::string::npos) << path;
  ASSERT_FALSE(seen.empty());

  const DosRun run = Dos({"run", "C:\\UTIL\\SHOWSET.BAT"});
  EXPECT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> lines = TextLines(run.out);
  // The whole PATH line must match, so an entry lost, added or moved on the way to DOSBox fails
  // the test.
  EXPECT_NE(std::find(lines.begin(), lines.end(), path), lines.end()) << run.out;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SEEN=through corvane"), lines.end()) << run.out;
  corvane->CloseInput();
  EXPECT_EQ(corvane->Wait(), 0);
}

TEST_F(DosBoxSessionTest, AnAtDosProgramGetsTheEnvironmentOfItsLaunchAndIsATaskWhileItRuns) {
  const auto seenFile = driveC() / "SEEN.TXT";
  // SET writes to SEEN.TMP, and the rename comes last. SEEN.TXT therefore appears with its full
  // content, and the wait below cannot read half a listing.
  AppMachine::WriteHostFile(driveC() / "UTIL" / "SEEENV.BAT",
                            "@ECHO OFF\r\nSET > C:\\SEEN.TMP\r\nREN C:\\SEEN.TMP SEEN.TXT\r\n");
  // The entry must be in place before the launch, since it is what sends this program to a DOSBox
  // session.
  ASSERT_TRUE(
      WritePrivateProfileString("Programs", "SEEENV.BAT", "@dos", machine_.machine().machineIni()));
  auto corvane = StartCorvane();
  ASSERT_EQ(Dos({"set", "STAGE=launch"}).code, 0);
  const DosRun launch = Dos({"winexec", "--show", "hidden", "C:\\UTIL\\SEEENV.BAT"});
  ASSERT_EQ(launch.code, 0) << launch.out << launch.err;
  // DOSBox is still starting: the task is there, and a change now is not
  // the session's.
  EXPECT_TRUE(HasTask("SEEENV"));
  // This changes the shared environment after the launch. If the session read it live and not as a
  // copy from its start, the listing would show STAGE=later.
  ASSERT_EQ(Dos({"set", "STAGE=later"}).code, 0);

  // Waits up to 1000 times 10 ms, about ten seconds, for DOSBox to start and run the batch file.
  for (int i = 0; i < 1000 && !std::filesystem::exists(seenFile); ++i)
    std::this_thread::sleep_for(10ms);
  const std::vector<std::string> seen = TextLines(AppMachine::ReadHostFile(seenFile));
  EXPECT_NE(std::find(seen.begin(), seen.end(), "STAGE=launch"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "COMSPEC=Z:\\COMMAND.COM"), seen.end());
  // rfind at position 0 gives 0 only for a text that begins with _WIN. The launch request's own
  // variables must not reach the program it started.
  for (const std::string& text : seen) EXPECT_NE(text.rfind("_WIN", 0), 0u) << text;

  // The task goes with DOSBox, at the next look of the timer.
  for (int i = 0; i < 1000 && HasTask("SEEENV"); ++i) {
    // Each timer request makes Corvane look at its tasks again. Waiting alone would leave the
    // removal to the program's own timer.
    corvane->Request(R"({"type":"timer"})");
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(HasTask("SEEENV"));
  corvane->CloseInput();
  EXPECT_EQ(corvane->Wait(), 0);
}

}  // namespace
}  // namespace corvane::testing
