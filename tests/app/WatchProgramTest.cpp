// The running corvane's CorvaneWatch service followed by the built
// corvane-dde watch, while Corvane itself, corvane-dos and other DDE clients
// change the environment.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/AppMachine.h"
#include "app/CorvaneProcess.h"
#include "app/DosSessionProcess.h"
#include "tool/DdeTool.h"
#include "ui/batch/Json.h"

namespace corvane::testing {
namespace {

// Runs the built tools as separate processes against one machine folder and checks what they
// print, log and exit with. A Watcher keeps a corvane-dde watch open on a pipe and hands out its
// lines one by one, while Dde and RunDosTool make single calls whose exit code and output are
// checked. Where a Watcher is used, the CorvaneProcess has already given its first result, and
// WaitForLink proves the link before an exact line is expected. Closing the program's input ends
// it, so whatever needs a live server comes before that.
std::filesystem::path DdeToolBinary() {
  return std::filesystem::path(CORVANE_BINARY_DIR) / "apps" / "corvane-dde";
}

// corvane-dde watch as a child whose lines are read as they come.
class Watcher {
 public:
  Watcher(const std::filesystem::path& root, std::vector<std::string> arguments) {
    int out[2];
    // With O_CLOEXEC neither pipe end leaks into the child under its own number; the copy that
    // adddup2 makes on standard output does not carry the flag and so survives the exec.
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = DdeToolBinary().string();
    // argv and envp hold bare pointers into program, arguments and environment, so those strings
    // must stay alive and unchanged until posix_spawn returns.
    std::vector<char*> argv{program.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::filesystem::create_directories(root / "home");
    std::vector<std::string> environment = ChildEnvironment(root);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its own write end: while it is open, read would never report the end
    // of output after the child has gone.
    close(out[1]);
    out_ = out[0];
  }
  // A child that was not waited for is killed first, so the Wait that follows cannot hang on a
  // watch that would run on, and no zombie is left.
  ~Watcher() {
    close(out_);
    if (!code_) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }

  // The next line, or none within the time.
  std::optional<std::string> Line(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    // The deadline is fixed once, so output that trickles in without a line end cannot stretch the
    // timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      // Buffered lines are served before the clock is looked at, as one read can bring several:
      // from "a\nb\n" this call returns "a" and leaves "b\n" for the next. The line end is
      // dropped, so an empty line comes back as "", which is not the same as none.
      if (std::size_t end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      pollfd in{out_, POLLIN, 0};
      // The test of left must come before poll, which takes a negative timeout as a wait without
      // end.
      if (left <= 0 || poll(&in, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      char chunk[4096];
      ssize_t got = read(out_, chunk, sizeof chunk);
      // At the end of output a last piece without a line end stays in buffer_ and is not returned.
      if (got <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // Has no timeout, so call it when the child is about to end. A child killed by signal n gives
  // 128 + n, for example 137 for SIGKILL; later calls return the stored code.
  int Wait() {
    if (!code_) {
      int status = 0;
      waitpid(pid_, &status, 0);
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return *code_;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  // Empty until the child has been reaped. It keeps waitpid from running twice and the destructor
  // from signalling a process number that may by then belong to another process.
  std::optional<int> code_;
};

class WatchProgramTest : public ::testing::Test {
 protected:
  // Puts --machine and the folder before the words, so the call reaches the same machine as the
  // program under test.
  DosRun Dde(std::vector<std::string> words) {
    words.insert(words.begin(), {"--machine", machine.folder().string()});
    return RunToolProgram(DdeToolBinary(), machine.root(), std::move(words));
  }
  std::vector<std::string> WatchArguments(std::vector<std::string> words) {
    words.insert(words.begin(), {"--machine", machine.folder().string()});
    return words;
  }
  // Until the watcher's link holds: a change is made again and again until
  // the watcher prints it; what comes after is read away.
  void WaitForLink(Watcher& watcher, const std::function<void(int)>& change) {
    // Up to 100 tries, each waiting 100 ms for a line. If none comes, the function returns without
    // a failure of its own, and the test's next expected line fails instead. The change gets the
    // try's number so that it can differ from the one before.
    for (int i = 0; i < 100; ++i) {
      change(i);
      if (watcher.Line(std::chrono::milliseconds(100))) break;
    }
    // Late lines from the warm-up would otherwise be taken for the test's own; 300 ms of silence
    // counts as the end of them.
    while (watcher.Line(std::chrono::milliseconds(300))) {
    }
  }
  void WaitForLink(Watcher& watcher) {
    WaitForLink(watcher, [&](int i) {
      Dde({"Corvane", "SET", "execute", "WARM=" + std::to_string(i)});
    });
  }
  // Returns the whole entry with its "PATH=" in front, the form the watcher prints, so the two
  // compare directly; an empty string if the environment has no such entry.
  static std::string PathOf(const JsonValue& result) {
    for (const JsonValue& text : result.Find("environment")->Items())
      if (text.AsString().rfind("PATH=", 0) == 0) return text.AsString();
    return "";
  }

  AppMachine machine;
};

TEST_F(WatchProgramTest, AWatchSeesEachChangeOnceInOrderWhoeverMadeItAndTheServerGoing) {
  CorvaneProcess program(machine.BatchArguments({}), machine.ErrorFile("stderr"));
  std::optional<JsonValue> started = program.Result();
  ASSERT_TRUE(started);
  Watcher watcher(machine.root(), WatchArguments({"CorvaneWatch", "PATH", "watch", "PATH"}));
  WaitForLink(watcher, [&](int i) {
    // Even tries add the directory and odd ones remove it, so successive tries keep altering PATH.
    Dde({"Corvane", "PATH", "execute", (i % 2 ? "-" : "+") + std::string("C:\\WINDOWS")});
  });
  // The warm-up may have stopped after an add or after a removal. This brings PATH to the same
  // state either way, and the loop below reads away the line it may cause.
  Dde({"Corvane", "PATH", "execute", "-C:\\WINDOWS"});
  while (watcher.Line(std::chrono::milliseconds(300))) {
  }

  // By Corvane's own command line.
  std::string byCorvane = PathOf(program.Request(R"({"type":"command","text":"+C:\\TEMP"})"));
  EXPECT_EQ(watcher.Line(), byCorvane);
  // By a DOS session, noticed within a tick of the launch timer.
  DosRun set = RunDosTool(
      machine.root(), {"--machine", machine.folder().string(), "set", byCorvane + ";C:\\DOSSET"});
  ASSERT_EQ(set.code, 0) << set.err;
  EXPECT_EQ(watcher.Line(), byCorvane + ";C:\\DOSSET");
  // By a DDE execute of another client.
  ASSERT_EQ(Dde({"Corvane", "PATH", "execute", "-C:\\TEMP"}).code, kDdeToolDone);
  // The execute's reply does not carry the environment, so a timer request is sent to the program
  // to get the PATH it now holds.
  std::string byExecute = PathOf(program.Request(R"({"type":"timer"})"));
  EXPECT_EQ(watcher.Line(), byExecute);
  EXPECT_EQ(byExecute.find("C:\\TEMP"), std::string::npos);
  // Each once.
  EXPECT_EQ(watcher.Line(std::chrono::milliseconds(500)), std::nullopt);

  // The log names each source.
  std::string changes = program.Request(R"({"type":"changes"})").Find("changes")->AsString();
  EXPECT_NE(changes.find("command line \"+C:\\TEMP\" in the batch"), std::string::npos) << changes;
  EXPECT_NE(changes.find("corvane-dos (pid "), std::string::npos) << changes;
  EXPECT_NE(changes.find("DDE execute \"-C:\\TEMP\" from corvane-dde (pid "), std::string::npos)
      << changes;
  EXPECT_NE(changes.find("    added C:\\DOSSET (#"), std::string::npos) << changes;

  // The server goes: the watches end with 8.
  program.CloseInput();
  EXPECT_EQ(program.Wait(), 0);
  EXPECT_EQ(watcher.Wait(), kDdeToolServerGone);
}

TEST_F(WatchProgramTest, AWatchEndsAfterItsCountOrAnInterruptAndRefusedLinksSaySo) {
  // Has to run before the CorvaneProcess below starts, as it checks the exit code when no server
  // answers.
  EXPECT_EQ(Dde({"CorvaneWatch", "SET", "watch", "PATH"}).code, kDdeToolNoServer);
  CorvaneProcess program(machine.BatchArguments({}), machine.ErrorFile("stderr"));
  ASSERT_TRUE(program.Result());
  DosRun refused = Dde({"CorvaneWatch", "PATH", "watch", "TEMP"});
  EXPECT_EQ(refused.code, kDdeToolTopicRefused) << refused.err;
  EXPECT_NE(refused.err.find("refused the item TEMP on PATH"), std::string::npos) << refused.err;
  // The Corvane service takes no links.
  EXPECT_EQ(Dde({"Corvane", "SET", "watch", "PATH"}).code, kDdeToolTopicRefused);

  Watcher counted(machine.root(),
                  WatchArguments({"--count", "2", "CorvaneWatch", "SET", "watch", "WARM"}));
  // The count is 2: the warm-up is to use up one line, leaving the second for the clearing of WARM
  // below, after which the watch ends by itself.
  WaitForLink(counted);
  ASSERT_EQ(Dde({"Corvane", "SET", "execute", "WARM="}).code, kDdeToolDone);
  // The expected "" is a line that did arrive; a timeout would give nullopt and fail here.
  EXPECT_EQ(counted.Line(), "");  // not set: the single zero byte
  EXPECT_EQ(counted.Wait(), 0);

  Watcher interrupted(machine.root(), WatchArguments({"CorvaneWatch", "SET", "watch", "WARM"}));
  WaitForLink(interrupted);
  kill(interrupted.pid(), SIGINT);
  // Had SIGINT simply killed the tool, Wait would return 130 (128 + 2); 0 shows that it caught the
  // signal and ended in order.
  EXPECT_EQ(interrupted.Wait(), 0);
  // The server goes on serving once the watch is gone.
  ASSERT_EQ(Dde({"Corvane", "SET", "execute", "WARM=after"}).code, kDdeToolDone);
  DosRun request = Dde({"CorvaneWatch", "SET", "request", "WARM"});
  EXPECT_EQ(request.out, "WARM=after\n");
  program.CloseInput();
  EXPECT_EQ(program.Wait(), 0);
  EXPECT_EQ(program.ErrorOutput(), "");
}

TEST_F(WatchProgramTest, TheConsoleSaysWhoChangedTheEnvironmentElsewhereBeforeItsPrompt) {
  CorvaneProcess console({"--console", "--machine", machine.folder().string()},
                         machine.ErrorFile("stderr"));
  ASSERT_TRUE(console.ReadUntil("PATH> "));
  DosRun set = RunDosTool(machine.root(), {"--machine", machine.folder().string(), "set", "FOO=1"});
  ASSERT_EQ(set.code, 0) << set.err;
  // Within a tick of the launch timer, without any input.
  ASSERT_TRUE(console.ReadUntil("FOO changed by corvane-dos (pid ", std::chrono::seconds(5)));
  console.CloseInput();
  EXPECT_EQ(console.Wait(), 0);
  std::string out = console.RestOfOutput();
  std::size_t notice = out.find("FOO changed by corvane-dos (pid ");
  ASSERT_NE(notice, std::string::npos) << out;
  // The search starts at the notice, because a prompt printed before it would otherwise satisfy
  // the check.
  EXPECT_NE(out.find("PATH> ", notice), std::string::npos) << out;
}

TEST_F(WatchProgramTest, TheMachineToolShowsTheDiffOfARunningOrKilledRunAndNoneAtRest) {
  const auto tool = std::filesystem::path(CORVANE_BINARY_DIR) / "apps" / "corvane-machine";
  auto diff = [&] {
    return RunToolProgram(tool, machine.root(), {"diff", machine.folder().string()});
  };
  EXPECT_EQ(diff().out,
            "no run of Corvane to compare with: the machine is at rest (it holds no recovery "
            "journal)\n");
  auto program =
      std::make_unique<CorvaneProcess>(machine.BatchArguments({}), machine.ErrorFile("stderr"));
  ASSERT_TRUE(program->Result());
  program->Request(R"({"type":"command","text":"-C:\\A"})");
  program->Request(R"({"type":"mode"})");
  program->Request("FOO=1");
  // The difference is net: C:\A, which the first request removes, shows on neither side, while
  // C:\B shows both in the new PATH and as a directory of its own.
  const std::string expected =
      "Difference from the start-up environment of the run:\n"
      "  added windir=C:\\WINDOWS\n"
      "  changed PATH=C:\\DOS -> PATH=C:\\B;C:\\DOS\n"
      "    added C:\\B\n"
      "  added FOO=1\n";
  // The program's own diff is the same, with the changes that did it.
  std::string changes = program->Request(R"({"type":"changes"})").Find("changes")->AsString();
  EXPECT_NE(changes.find("    added C:\\B (#2)\n"), std::string::npos) << changes;
  EXPECT_EQ(diff().out, expected);
  // SIGKILL leaves the program no chance to tidy up, and Wait makes sure it is gone before the
  // tool looks again. The same text must then come from what the run left in the machine folder.
  kill(program->pid(), SIGKILL);
  program->Wait();
  EXPECT_EQ(diff().out, expected);
}

TEST_F(WatchProgramTest, TheWindowsFiguresFollowAChangeMadeElsewhere) {
  CorvaneProcess program(machine.BatchArguments({}), machine.ErrorFile("stderr"));
  ASSERT_TRUE(program.Result());
  DosRun set = RunDosTool(machine.root(), {"--machine", machine.folder().string(), "set",
                                           "PATH=C:\\DOS;C:\\TEMP;C:\\A;C:\\B"});
  ASSERT_EQ(set.code, 0) << set.err;
  JsonValue result = program.Request(R"({"type":"timer"})");
  // The PATH set above has four directories: C:\DOS, C:\TEMP, C:\A and C:\B.
  EXPECT_EQ(result.Find("status")->Find("NumDirs")->AsString(), "4");
  // PathSize counts the "PATH=" too: 5 characters, then 6 + 7 + 4 + 4 for the directories and 3
  // semicolons make 29.
  EXPECT_EQ(result.Find("status")->Find("PathSize")->AsString(),
            std::to_string(std::string("PATH=C:\\DOS;C:\\TEMP;C:\\A;C:\\B").size()));
  program.CloseInput();
  EXPECT_EQ(program.Wait(), 0);
}

TEST_F(WatchProgramTest, BatchAnswersWhichAndShadowsFromTheCurrentPath) {
  CorvaneProcess program(machine.BatchArguments({}), machine.ErrorFile("stderr"));
  ASSERT_TRUE(program.Result());
  // Empty files are enough, since the lookup is checked by name alone.
  for (const char* file : {"drive_c/A/TOOL.EXE", "drive_c/B/TOOL.COM"})
    std::ofstream(machine.folder() / file) << "";
  JsonValue which = program.Request(R"({"type":"which","name":"tool"})");
  // The lower-case name without an extension finds both files, in the order of their directories
  // on PATH. The doubled backslashes are JSON escapes in WriteJson's output.
  EXPECT_EQ(WriteJson(*which.Find("which")), R"(["C:\\A\\TOOL.EXE","C:\\B\\TOOL.COM"])");
  // A which request without a name must be answered with an error field.
  EXPECT_NE(program.Request(R"({"type":"which"})").Find("error"), nullptr);
  std::string shadows = program.Request(R"({"type":"shadows"})").Find("shadows")->AsString();
  EXPECT_NE(shadows.find("  TOOL: C:\\A\\TOOL.EXE hides C:\\B\\TOOL.COM\n"), std::string::npos)
      << shadows;
  program.CloseInput();
  EXPECT_EQ(program.Wait(), 0);
}

TEST_F(WatchProgramTest, TheLogNamesTheUndoDialogAndTheLaunchBridge) {
  CorvaneProcess program(machine.BatchArguments({}), machine.ErrorFile("stderr"));
  ASSERT_TRUE(program.Result());
  program.Request(R"({"type":"command","text":"+C:\\TEMP"})");
  program.Request(R"({"type":"click","id":2000})");
  JsonValue undone = program.Request(R"({"type":"click","id":1016})");
  // The reply to the second click must already show the PATH without the directory added above.
  EXPECT_EQ(PathOf(undone).find("C:\\TEMP"), std::string::npos);
  DosRun launch = RunDosTool(machine.root(), {"--machine", machine.folder().string(), "winexec",
                                              "--wait", "5", "NOPE.EXE"});
  // The test creates no NOPE.EXE, so the launch is meant to fail: the tool ends with 1, and the
  // log must show _WINEXRT=2 under the launch bridge's name.
  EXPECT_EQ(launch.code, 1) << launch.err;
  std::string changes = program.Request(R"({"type":"changes"})").Find("changes")->AsString();
  // The line break and "  PATH=" in the searched text tie the changed variable to the undo entry
  // itself, not just to somewhere in the log.
  EXPECT_NE(changes.find(" undo in the undo dialog\n  PATH="), std::string::npos) << changes;
  EXPECT_NE(changes.find(" the launch bridge\n"), std::string::npos) << changes;
  EXPECT_NE(changes.find("_WINEXRT=2"), std::string::npos) << changes;
  // The same log is the item Changes of CorvaneWatch's System topic.
  DosRun item = Dde({"CorvaneWatch", "System", "request", "Changes"});
  EXPECT_EQ(item.code, kDdeToolDone) << item.err;
  EXPECT_NE(item.out.find(" undo in the undo dialog\n"), std::string::npos) << item.out;
  program.CloseInput();
  EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
}  // namespace corvane::testing
