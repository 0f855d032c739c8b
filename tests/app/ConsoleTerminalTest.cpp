// The console as a person uses it: corvane at a terminal of its own, typed
// into key by key (line editing, Tab, Ctrl-C, keys it does not know,
// Ctrl-D), and its history kept between runs.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppMachine.h"
#include "app/CorvaneProcess.h"
#include "app/TerminalSession.h"
#include "command/CommandInterpreter.h"
#include "tool/DdeTool.h"
#include "ui/console/LineEditor.h"

namespace corvane::testing {
namespace {

constexpr char kCtrlB[] = "\x02";  // back one character
constexpr char kCtrlC[] = "\x03";
constexpr char kCtrlD[] = "\x04";
constexpr char kTab[] = "\t";
constexpr char kEnter[] = "\r";
constexpr char kUp[] = "\x1b[A";
constexpr char kF5[] = "\x1b[15~";
constexpr char kF1[] = "\x1bOP";
constexpr char kPrompt[] = "PATH> ";

class ConsoleTerminalTest : public ::testing::Test {
 protected:
  ConsoleTerminalTest() {
    std::filesystem::create_directories(machine.root() / "home");
    AppMachine::WriteHostFile(machine.root() / "inputrc", "");
    std::filesystem::create_directories(machine.machine().drives().at('C') / "Long Folder Name");
  }

  std::vector<std::string> Environment(bool withStateHome = true) const {
    std::vector<std::string> environment = {
        "PATH=/usr/bin:/bin",
        "TERM=xterm",
        "LANG=C.UTF-8",
        "HOME=" + (machine.root() / "home").string(),
        "XDG_DATA_HOME=" + (machine.root() / "data").string(),
        "INPUTRC=" + (machine.root() / "inputrc").string(),
    };
    if (withStateHome) environment.push_back("XDG_STATE_HOME=" + StateHome().string());
    return environment;
  }
  std::filesystem::path StateHome() const { return machine.root() / "state"; }
  std::unique_ptr<TerminalSession> Start(bool withStateHome = true) {
    auto session = std::make_unique<TerminalSession>(
        std::vector<std::string>{"--machine", machine.folder().string()},
        Environment(withStateHome));
    EXPECT_TRUE(session->ReadUntil(kPrompt)) << session->output();
    return session;
  }
  // Types a line and waits for what it shows, then for the next prompt.
  void Enter(TerminalSession& session, const std::string& keys, std::string_view shows) {
    session.Type(keys + kEnter);
    EXPECT_TRUE(session.ReadUntil(shows)) << "typed " << keys << "\n" << session.Tail();
    EXPECT_TRUE(session.ReadUntil(kPrompt)) << session.Tail();
  }

  AppMachine machine;
};

TEST_F(ConsoleTerminalTest, APersonEditsCompletesAndInterrupts) {
  MachineState start = machine.State();
  auto session = Start();
  // Line editing: back three characters, and the missing letter typed in.
  Enter(*session, std::string("+C:\\EMP") + kCtrlB + kCtrlB + kCtrlB + "T",
        "C:\\TEMP added to path.");
  // Tab completes a DOS folder on the machine, by its 8.3 alias.
  Enter(*session, std::string("+c:\\lo") + kTab, "C:\\LONGFO~1 added to path.");
  // Keys the console does not bind leave nothing in the line.
  Enter(*session, std::string("-C:\\TEMP") + kF5 + kF1, "C:\\TEMP removed from path.");
  // Ctrl-C at the prompt drops the line: C:\DOS stays.
  session->Type("-C:\\DOS");
  session->Type(kCtrlC);
  ASSERT_TRUE(session->ReadUntil("^C")) << session->Tail();
  Enter(*session, "", "C:\\A;C:\\B;C:\\DOS;C:\\LONGFO~1\r\n");

  // Ctrl-C while a script runs stops it at its next line; the console goes
  // on. The script would run itself 3^16 times.
  AppMachine::WriteHostFile(machine.machine().drives().at('C') / "LOOP.TXT",
                            "/SCR=C:\\LOOP.TXT\r\n/SCR=C:\\LOOP.TXT\r\n/SCR=C:\\LOOP.TXT\r\n");
  session->Type(std::string("/SCR=C:\\LOOP.TXT") + kEnter);
  ASSERT_TRUE(session->ReadUntil("Processing Script...C:\\LOOP.TXT")) << session->Tail();
  session->Type(kCtrlC);
  std::string_view interrupted = kScriptInterrupted.substr(2);  // without its CR LF
  ASSERT_TRUE(session->ReadUntil(interrupted)) << session->Tail();
  ASSERT_TRUE(session->ReadUntil(kPrompt));
  Enter(*session, "+C:\\TEMP", "C:\\TEMP added to path.");

  // Ctrl-C at a box's question answers Cancel, and the program goes on.
  session->Type(std::string(":quit") + kEnter);
  ASSERT_TRUE(session->ReadUntil("[O]K or [C]ancel? ")) << session->Tail();
  session->Type(kCtrlC);
  ASSERT_TRUE(session->ReadUntil(kPrompt)) << session->Tail();
  Enter(*session, "-C:\\TEMP", "C:\\TEMP removed from path.");

  // Keys typed ahead of the program go to the box and the next line in turn.
  session->Type(std::string(":quit") + kEnter + "c" + kEnter + "+C:\\TEMP" + kEnter);
  ASSERT_TRUE(session->ReadUntil("C:\\TEMP added to path.")) << session->Tail();
  ASSERT_TRUE(session->ReadUntil(kPrompt)) << session->Tail();

  // Ctrl-D quits without the question and puts the machine back.
  session->Type(kCtrlD);
  EXPECT_EQ(session->Wait(), 0);
  EXPECT_EQ(machine.State().masterBytes, start.masterBytes);
  machine.ExpectSwitchedOff();
}

// While a box waits at the terminal, a DDE execute runs: its output goes
// above the question, which comes back to be answered.
TEST_F(ConsoleTerminalTest, ADdeExecuteRunsWhileABoxWaitsAndTheQuestionComesBack) {
  auto session = Start();
  session->Type(std::string(":quit") + kEnter);
  ASSERT_TRUE(session->ReadUntil("[O]K or [C]ancel? ")) << session->Tail();
  std::ostringstream out, err;
  EXPECT_EQ(RunDdeTool(
                {"--machine", machine.folder().string(), "Corvane", "PATH", "execute", "+C:\\TEMP"},
                out, err),
            kDdeToolDone)
      << err.str();
  ASSERT_TRUE(session->ReadUntil("C:\\TEMP added to path.")) << session->Tail();
  ASSERT_TRUE(session->ReadUntil("[O]K or [C]ancel? ")) << session->Tail();
  session->Type(std::string("c") + kEnter);
  ASSERT_TRUE(session->ReadUntil(kPrompt)) << session->Tail();
  Enter(*session, "", "C:\\TEMP\r\n");
  session->Type(kCtrlD);
  EXPECT_EQ(session->Wait(), 0);
}

// The bell byte of a message rings a terminal; where the output is no
// terminal it is left out, never shown as the letters ^G.
TEST_F(ConsoleTerminalTest, TheBellOfAMessageRingsOnlyATerminal) {
  auto session = Start();
  Enter(*session, "/SCR=C:\\NONE.TXT", "--->ERROR:\aCannot read script file.");
  session->Type(kCtrlD);
  EXPECT_EQ(session->Wait(), 0);

  CorvaneProcess piped({"--console", "--machine", machine.folder().string()},
                       machine.ErrorFile("stderr-piped"));
  piped.Send("/SCR=C:\\NONE.TXT");
  piped.CloseInput();
  EXPECT_EQ(piped.Wait(), 0);
  const std::string out = piped.RestOfOutput();
  EXPECT_NE(out.find("--->ERROR:Cannot read script file."), std::string::npos) << out;
  EXPECT_EQ(out.find("^G"), std::string::npos) << out;
}

// Shell habits at the prompt: a line that would leave no PATH is asked
// about first, and exit is the console's :quit.
TEST_F(ConsoleTerminalTest, ALineThatWouldLeaveNoPathIsAskedAbout) {
  MachineState start = machine.State();
  auto session = Start();
  session->Type(std::string("clear") + kEnter);
  ASSERT_TRUE(session->ReadUntil(
      "This replaces the PATH with nothing (C:\\PTH\\CLEAR does not exist). Run it? [y/N] "))
      << session->Tail();
  Enter(*session, "n", "Nothing was run.");
  session->Type(std::string("set LIB=C:\\DOS") + kEnter);
  ASSERT_TRUE(session->ReadUntil("(C:\\PTH\\SET and ")) << session->Tail();
  ASSERT_TRUE(session->ReadUntil(" do not exist). Run it? [y/N] ")) << session->Tail();
  Enter(*session, "", "Nothing was run.");
  // Lines that leave a PATH are not asked about.
  Enter(*session, "C:\\DOS;C:\\GONE", "Path Replaced.");
  session->Type(std::string("=") + kEnter);
  ASSERT_TRUE(session->ReadUntil("This replaces the PATH with nothing. Run it? [y/N] "))
      << session->Tail();
  Enter(*session, "y", "No PATH");
  session->Type(std::string("exit") + kEnter);
  ASSERT_TRUE(session->ReadUntil("exit is taken as :quit")) << session->Tail();
  ASSERT_TRUE(session->ReadUntil("[O]K or [C]ancel? ")) << session->Tail();
  session->Type(std::string("ok") + kEnter);
  EXPECT_EQ(session->Wait(), 0);
  EXPECT_EQ(machine.State().masterBytes, start.masterBytes);
}

TEST_F(ConsoleTerminalTest, TheHistoryIsKeptBetweenRunsAndBounded) {
  const std::filesystem::path history = StateHome() / "corvane" / "history";
  {
    auto first = Start();
    Enter(*first, "+C:\\TEMP", "C:\\TEMP added to path.");
    first->Type(kCtrlD);
    EXPECT_EQ(first->Wait(), 0);
  }
  ASSERT_TRUE(std::filesystem::exists(history));
  struct ::stat info {};
  ASSERT_EQ(::stat(history.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(history.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  {
    // Up brings back the line of the last run.
    auto second = Start();
    Enter(*second, kUp, "C:\\TEMP added to path.");
    second->Type(kCtrlD);
    EXPECT_EQ(second->Wait(), 0);
  }
  // A long history is cut to its newest lines.
  std::string lines;
  for (int i = 0; i < kHistoryLines + 500; ++i) lines += "+C:\\L" + std::to_string(i) + "\n";
  AppMachine::WriteHostFile(history, lines);
  {
    auto third = Start();
    third->Type(kCtrlD);
    EXPECT_EQ(third->Wait(), 0);
  }
  std::ifstream in(history);
  std::vector<std::string> kept;
  for (std::string line; std::getline(in, line);) kept.push_back(line);
  ASSERT_EQ(kept.size(), static_cast<std::size_t>(kHistoryLines));
  EXPECT_EQ(kept.back(), "+C:\\L" + std::to_string(kHistoryLines + 499));
}

TEST_F(ConsoleTerminalTest, WithoutXdgStateHomeTheHistoryIsUnderHome) {
  auto session = Start(false);
  Enter(*session, "+C:\\TEMP", "C:\\TEMP added to path.");
  session->Type(kCtrlD);
  EXPECT_EQ(session->Wait(), 0);
  EXPECT_TRUE(std::filesystem::exists(machine.root() / "home" / ".local" / "state" / "corvane" /
                                      "history"));
  EXPECT_FALSE(std::filesystem::exists(StateHome()));
}

// A copy of corvane without its line editor's module beside it or in its
// installed place says so, with the places it looked at,
// and reads lines as they come, the terminal echoing them.
TEST_F(ConsoleTerminalTest, WithoutTheEditorsModuleLinesAreReadAsTheyCome) {
  const std::filesystem::path alone = machine.root() / "alone" / "corvane";
  std::filesystem::create_directories(alone.parent_path());
  std::filesystem::copy_file(CorvaneBinary(), alone);
  TerminalSession session({"--machine", machine.folder().string()}, Environment(), alone);
  ASSERT_TRUE(session.ReadUntil("corvane: the line editor cannot be loaded (")) << session.Tail();
  ASSERT_TRUE(
      session.ReadUntil("); lines are read as they come. corvane-line-editor.so is "
                        "installed with the corvane program"))
      << session.Tail();
  ASSERT_TRUE(session.ReadUntil(kPrompt)) << session.Tail();
  Enter(session, "+C:\\TEMP", "C:\\TEMP added to path.");
  // The terminal's own end of input.
  session.Type(kCtrlD);
  EXPECT_EQ(session.Wait(), 0);
  machine.ExpectSwitchedOff();
}

}  // namespace
}  // namespace corvane::testing
