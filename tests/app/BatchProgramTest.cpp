// The corvane program in batch mode on a temporary machine: start-up, SET
// mode, quitting, the end of the session, a second copy, a copy that was
// killed and damaged machines.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppMachine.h"
#include "app/CorvaneProcess.h"
#include "app/DosSessionProcess.h"
#include "app/ExitCodes.h"
#include "app/ProgramOptions.h"
#include "app/RecoveryJournal.h"
#include "command/CommandInterpreter.h"
#include "platform/machine/guest/GuestBytes.h"
#include "platform/machine/guest/SelectorTable.h"
#include "platform/machine/image/MachineHeader.h"

namespace corvane::testing {
namespace {

// Windows' environment has this string, but the block that DOS goes on with at the end of a
// session does not. The tests look for it or take it out before they compare.
constexpr char kWindirString[] = "windir=C:\\WINDOWS";

// The commands in the order of the result, newest first.
std::vector<std::string> UndoCommands(const JsonValue& result) {
  std::vector<std::string> commands;
  for (const JsonValue& entry : result.Find("undo")->Items())
    commands.push_back(entry.Find("command")->AsString());
  return commands;
}

// An empty text means that there is no PATH string at all, as after the last directory was
// removed.
std::string PathString(const std::vector<std::string>& environment) {
  for (const std::string& text : environment)
    if (text.rfind("PATH=", 0) == 0) return text;
  return "";
}

// Works on its own copy and takes out the strings equal to the text, leaving the others in their
// order.
std::vector<std::string> Without(std::vector<std::string> strings, const std::string& text) {
  strings.erase(std::remove(strings.begin(), strings.end(), text), strings.end());
  return strings;
}

class BatchProgramTest : public ::testing::Test {
 protected:
  // A test that runs several copies gives each its own error file, so that one does not write over
  // another's messages.
  std::unique_ptr<CorvaneProcess> Start(const std::vector<std::string>& words = {},
                                        std::string_view errorName = "stderr") {
    return std::make_unique<CorvaneProcess>(machine.BatchArguments(words),
                                            machine.ErrorFile(errorName));
  }
  // Must be the first read from a new program: each program writes one start-up result before it
  // answers requests. If none comes, the failure carries what the program wrote to its error
  // output.
  JsonValue StartupResult(CorvaneProcess& program) {
    std::optional<JsonValue> result = program.Result();
    EXPECT_TRUE(result) << "no start-up result; stderr: " << program.ErrorOutput();
    return result ? *result : JsonValue::MakeObject();
  }
  // Everything is as it was before the program started.
  void ExpectAsAtStart(const MachineState& start) {
    // One snapshot serves the three comparisons; ExpectSwitchedOff then checks the tasks'
    // pointers, which need not lie in the first megabyte.
    MachineState now = machine.State();
    EXPECT_EQ(now.masterBytes, start.masterBytes);
    EXPECT_EQ(now.win386Word, start.win386Word);
    EXPECT_TRUE(now.firstMegabyte == start.firstMegabyte) << "the first megabyte differs";
    machine.ExpectSwitchedOff();
  }

  AppMachine machine;
};

TEST_F(BatchProgramTest, StartupCommandFollowsAutowinPthThenTheCommandLine) {
  struct Case {
    std::string autowinPth;
    std::vector<std::string> words;
    std::string path;
    std::vector<std::string> undo;  // newest first
    std::string shown = "The PATH is:";
  };
  // The path begins as C:\DOS and autowin.pth lists C:\A and C:\B. INSERT puts them in front, ADD
  // behind, and Replace leaves only them. In the case with words, each of the three parts gets an
  // undo entry of its own, and "+c:\temp" is recorded in upper case. Removing the only directory
  // takes the whole PATH string away, so "No PATH" is shown.
  const Case cases[] = {
      {"INSERT", {}, "PATH=C:\\A;C:\\B;C:\\DOS", {"^@C:\\PTH\\AUTOWIN.PTH"}},
      {"add", {}, "PATH=C:\\DOS;C:\\A;C:\\B", {"+@C:\\PTH\\AUTOWIN.PTH"}},
      {"Replace", {}, "PATH=C:\\A;C:\\B", {"@C:\\PTH\\AUTOWIN.PTH"}},
      {"OFF", {}, "PATH=C:\\DOS", {}},
      {"ADD",
       {"/D", "+c:\\temp"},
       "PATH=C:\\DOS;C:\\A;C:\\B;C:\\TEMP",
       {"+C:\\TEMP", "/D", "+@C:\\PTH\\AUTOWIN.PTH"}},
      {"OFF", {"-C:\\DOS"}, "", {"-C:\\DOS"}, "No PATH"},
  };
  // The cases share one machine, so each also depends on the run before having put the path back
  // to C:\DOS.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.autowinPth);
    machine.WriteSetting("AutowinPth", c.autowinPth);
    auto program = Start(c.words);
    JsonValue startup = StartupResult(*program);
    EXPECT_EQ(PathString(Strings(*startup.Find("environment"))), c.path);
    EXPECT_EQ(UndoCommands(startup), c.undo);
    EXPECT_FALSE(startup.Find("exited")->AsBool());
    EXPECT_EQ(FieldText(startup, "mode"), "PATH");
    // The start-up command ran as a command line: the path is shown.
    EXPECT_NE(FieldText(startup, "transcript").find(c.shown), std::string::npos)
        << FieldText(startup, "transcript");
    // Closing the input is a way to quit without the exit question.
    program->CloseInput();
    EXPECT_EQ(program->Wait(), 0);
  }
}

TEST_F(BatchProgramTest, SetModeAssignsAndTheModeSwitchShowsThePathAgain) {
  auto program = Start();
  JsonValue startup = StartupResult(*program);
  std::vector<std::string> environment = Strings(*startup.Find("environment"));

  // Changing to SET mode shows nothing new; it is the change back that shows the path.
  JsonValue set = program->Request(R"({"type":"mode"})");
  EXPECT_EQ(FieldText(set, "mode"), "SET");
  EXPECT_EQ(FieldText(set, "transcript"), FieldText(startup, "transcript"));

  // A line without '=' is passed over silently, with no beep and no change.
  JsonValue nothing = program->Request("NOEQUALSIGN");
  EXPECT_EQ(Strings(*nothing.Find("environment")), environment);
  EXPECT_TRUE(nothing.Find("beeps")->Items().empty());

  // An '=' with no name before it is an error: the environment stays as it was and the program
  // beeps.
  JsonValue bad = program->Request("=abc");
  EXPECT_EQ(Strings(*bad.Find("environment")), environment);
  EXPECT_EQ(Strings(*bad.Find("beeps")), std::vector<std::string>{"standard"});

  // The figures of the environment follow the assignment: 8 bytes more.
  int freeBefore = std::stoi(FieldText(*startup.Find("status"), "EnvFree"));
  JsonValue added = program->Request(R"({"type":"command","text":"foo=bar"})");
  std::vector<std::string> now = Strings(*added.Find("environment"));
  // The name is put into upper case and the value kept as typed. A new variable goes to the end.
  EXPECT_EQ(now.back(), "FOO=bar");
  // "FOO=bar" is 7 characters and its closing zero byte makes 8. EnvSize stays the same, as the
  // block itself does not grow.
  EXPECT_EQ(FieldText(*added.Find("status"), "EnvFree"), std::to_string(freeBefore - 8));
  EXPECT_EQ(FieldText(*added.Find("status"), "EnvSize"), "1024");

  JsonValue path = program->Request("path=c:\\dos");
  EXPECT_EQ(PathString(Strings(*path.Find("environment"))), "PATH=c:\\dos");
  // The path figures are not touched in SET mode.
  EXPECT_EQ(FieldText(*path.Find("status"), "PathSize"),
            FieldText(*startup.Find("status"), "PathSize"));

  JsonValue back = program->Request(R"({"type":"mode"})");
  EXPECT_EQ(FieldText(back, "mode"), "PATH");
  EXPECT_EQ(FieldText(back, "transcript"), "\r\nThe PATH is:\r\n\r\nc:\\dos\r\n");
  // "PATH=c:\dos" is 5 characters for the name and '=' and 6 for the directory, 11 in all without
  // the zero byte. Only now, back in PATH mode, is the figure worked out anew.
  EXPECT_EQ(FieldText(*back.Find("status"), "PathSize"), "11");
  // A SET-mode line is no path command: the undo history has not grown.
  EXPECT_EQ(UndoCommands(back), UndoCommands(startup));

  program->CloseInput();
  EXPECT_EQ(program->Wait(), 0);
}

// The environment is changed in both modes before the quit, so the restore has to undo more than
// path commands.
TEST_F(BatchProgramTest, QuittingPutsTheMachineBackByteForByte) {
  MachineState start = machine.State();
  auto program = Start();
  JsonValue startup = StartupResult(*program);
  machine.ExpectSwitchedOn();
  // The master block holds Windows' environment (with windir) as edited.
  std::vector<std::string> environment = Strings(*startup.Find("environment"));
  EXPECT_NE(std::find(environment.begin(), environment.end(), kWindirString), environment.end());
  // The result and the machine's memory must agree: what the program reports is what the master
  // block really holds.
  EXPECT_EQ(machine.State().masterStrings, environment);

  program->Request("+C:\\TEMP");
  program->Request(R"({"type":"mode"})");
  program->Request("NEW=value");

  // Cancelling the question leaves everything switched, and the program goes on taking requests.
  JsonValue cancelled = program->Request(R"({"type":"quit","answer":"cancel"})");
  EXPECT_FALSE(cancelled.Find("exited")->AsBool());
  ASSERT_EQ(cancelled.Find("boxes")->Items().size(), 1u);
  const JsonValue& box = cancelled.Find("boxes")->Items()[0];
  EXPECT_EQ(FieldText(box, "text"), "Quit Corvane and reset Windows environment to original ?");
  EXPECT_EQ(FieldText(box, "caption"), "Corvane 1.31");
  machine.ExpectSwitchedOn();

  JsonValue quit = program->Request(R"({"type":"quit","answer":"ok"})");
  EXPECT_TRUE(quit.Find("exited")->AsBool());
  // The last result already shows the restored strings, read before the program has ended.
  EXPECT_EQ(Strings(*quit.Find("environment")), start.masterStrings);
  EXPECT_EQ(program->Wait(), 0);
  // The quit's result is the last thing written.
  EXPECT_EQ(program->RestOfOutput(), "");
  ExpectAsAtStart(start);
}

// A machine made from the memory of a real DOS kernel (a first shell with an
// environment of its own, then WIN386): the whole run, from the locate to
// the restore, works on it as on the default machine.
TEST(DumpMachineProgramTest, ARunOnAMachineFromADumpPutsItBack) {
  AppMachine machine(std::filesystem::path(CORVANE_SOURCE_DIR) / "tests" / "fixtures" /
                     "dos-shell-win386.bin");
  MachineState start = machine.State();
  // The default INSERT puts C:\A and C:\B in front, then the word takes C:\DOS out. What is left
  // of the path is C:\A;C:\B;C:\WINDOWS.
  CorvaneProcess program(machine.BatchArguments({"-C:\\DOS"}), machine.ErrorFile());
  std::optional<JsonValue> startup = program.Result();
  ASSERT_TRUE(startup) << program.ErrorOutput();
  machine.ExpectSwitchedOn();
  const std::vector<std::string> environment = Strings(*startup->Find("environment"));
  // The order is checked too: PATH stands last, behind windir.
  EXPECT_EQ(environment, (std::vector<std::string>{
                             "COMSPEC=Z:\\COMMAND.COM", "BLASTER=A220 I7 D1 H5 T6", "TEMP=C:\\TEMP",
                             "PROMPT=$P$G", "windir=C:\\WINDOWS", "PATH=C:\\A;C:\\B;C:\\WINDOWS"}));

  // No answer is given, and the exit question is then taken as confirmed.
  JsonValue quit = program.Request(R"({"type":"quit"})");
  EXPECT_TRUE(quit.Find("exited")->AsBool());
  EXPECT_EQ(program.Wait(), 0);
  EXPECT_EQ(machine.State().masterBytes, start.masterBytes);
  EXPECT_EQ(machine.State().win386Word, start.win386Word);
  EXPECT_TRUE(machine.State().firstMegabyte == start.firstMegabyte) << "the first megabyte differs";
  machine.ExpectSwitchedOff();
}

TEST_F(BatchProgramTest, EveryWayOfQuittingPutsTheMachineBack) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::string> lines;  // each answered by a result
    std::size_t questions;           // exit questions asked on the last line
    bool exitedByLastLine;
    int signal;  // sent after the lines; 0 closes the input
  };
  // /EXIT stands in the middle of its line on purpose. "OFF" switches the question off but "off"
  // does not, as the value is compared with its case. While captive, a quit request is refused
  // without a question, but the end of the input and SIGINT still end the program.
  const Case cases[] = {
      {"exit switch", {}, {"+C:\\TEMP /EXIT +C:\\B"}, 1, true, 0},
      {"quit request", {}, {R"({"type":"quit"})"}, 1, true, 0},
      {"no warning", {{"ExitWarning", "OFF"}}, {R"({"type":"quit"})"}, 0, true, 0},
      {"warning compared with case", {{"ExitWarning", "off"}}, {R"({"type":"quit"})"}, 1, true, 0},
      {"end of input", {}, {"+C:\\TEMP"}, 0, false, 0},
      {"captive refuses, end of input quits",
       {{"Captive", "1"}},
       {R"({"type":"quit"})"},
       0,
       false,
       0},
      {"interrupt", {}, {"+C:\\TEMP"}, 0, false, SIGINT},
      {"interrupt while captive", {{"Captive", "1"}}, {"/EXIT"}, 0, false, SIGINT},
  };
  MachineState start = machine.State();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [key, value] : c.settings) machine.WriteSetting(key, value);
    auto program = Start();
    StartupResult(*program);
    JsonValue last;
    // Only the last line's result is looked at; the questions are counted on that one.
    for (const std::string& line : c.lines) last = program->Request(line);
    EXPECT_EQ(last.Find("boxes")->Items().size(), c.questions);
    EXPECT_EQ(last.Find("exited")->AsBool(), c.exitedByLastLine);
    // A program that has not exited must still have the machine switched, so the restore checked
    // below comes from the signal or the closed input.
    if (!c.exitedByLastLine) machine.ExpectSwitchedOn();
    if (c.signal != 0) {
      kill(program->pid(), c.signal);
    } else {
      program->CloseInput();
    }
    // A signal also leads to an orderly end: the exit code is 0, not that of a killed process.
    EXPECT_EQ(program->Wait(), 0);
    ExpectAsAtStart(start);
    // Emptied so that no setting of this case reaches the next one.
    for (const auto& [key, value] : c.settings) machine.WriteSetting(key, "");
  }
}

// A script that runs itself three times a line would run for hours; a signal
// stops it at its next line, and the program then ends as the signal says.
TEST_F(BatchProgramTest, ASignalStopsARunningScript) {
  MachineState start = machine.State();
  // Each line calls the script again, so the number of calls triples with every level: 3, 9, 27
  // and so on.
  AppMachine::WriteHostFile(machine.machine().drives().at('C') / "SELF.TXT",
                            "/SCR=C:\\SELF.TXT\r\n/SCR=C:\\SELF.TXT\r\n/SCR=C:\\SELF.TXT\r\n");
  auto program = Start();
  StartupResult(*program);
  // Sent without waiting for a result, since none would come before the signal.
  program->Send("/SCR=C:\\SELF.TXT");
  // Gives the program time to be well inside the script, so that the signal meets it running and
  // not waiting for input.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill(program->pid(), SIGTERM);
  // At once: the bound on script lines alone would take seconds.
  std::optional<int> exitCode = program->WaitFor(std::chrono::seconds(3));
  // If the program is still running, it is killed so that the test can end; the missing exit code
  // then fails the next check.
  if (!exitCode) kill(program->pid(), SIGKILL);
  EXPECT_EQ(exitCode, 0) << "the script did not stop";
  ExpectAsAtStart(start);
}

// The same in the start-up command, whose script runs before the first
// request is read; and its result line, longer than a pipe holds, reaches
// a reader that was slow to read it whole.
TEST_F(BatchProgramTest, ASignalStopsAStartupScriptAndItsResultLineStaysWhole) {
  MachineState start = machine.State();
  AppMachine::WriteHostFile(machine.machine().drives().at('C') / "SELF.TXT",
                            "/SCR=C:\\SELF.TXT\r\n/SCR=C:\\SELF.TXT\r\n/SCR=C:\\SELF.TXT\r\n");
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    auto program = Start({"/SCR=C:\\SELF.TXT"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(program->pid(), signal);
    // Nobody reads for a while: the line waits in a full pipe.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::optional<JsonValue> result = program->Result(std::chrono::seconds(3));
    ASSERT_TRUE(result) << "no whole result line";
    EXPECT_NE(FieldText(*result, "transcript").find(kScriptInterrupted.substr(2)),
              std::string::npos);
    std::optional<int> exitCode = program->WaitFor(std::chrono::seconds(3));
    if (!exitCode) kill(program->pid(), SIGKILL);
    EXPECT_EQ(exitCode, 0) << "the script did not stop";
    ExpectAsAtStart(start);
  }
}

// A store the block has no room for leaves PATH as it was, and the status
// figures then count PATH as it stands, not the list that did not fit.
TEST_F(BatchProgramTest, AfterARefusedStoreTheFiguresCountThePathAsItStands) {
  const std::filesystem::path driveC = machine.machine().drives().at('C');
  std::string list;
  for (int i = 0; i < 80; ++i) {
    const std::string name = "LONGDI" + std::to_string(10 + i);
    std::filesystem::create_directories(driveC / "D" / name);
    list += "C:\\D\\" + name + "\r\n";
  }
  AppMachine::WriteHostFile(driveC / "PTH" / "MANY.PTH", list);
  auto program = Start();
  JsonValue before = StartupResult(*program);
  JsonValue result = program->Request("+@C:\\PTH\\MANY.PTH");
  ASSERT_EQ(result.Find("boxes")->Items().size(), 1u) << "no no-room box";
  const std::string path = PathString(Strings(*result.Find("environment")));
  EXPECT_EQ(path, PathString(Strings(*before.Find("environment"))));
  const JsonValue& status = *result.Find("status");
  EXPECT_EQ(FieldText(status, "PathSize"), std::to_string(path.size()));
  EXPECT_EQ(FieldText(status, "NumDirs"),
            std::to_string(std::count(path.begin(), path.end(), ';') + 1));
  EXPECT_EQ(FieldText(status, "NumDirs"), FieldText(*before.Find("status"), "NumDirs"));
  program->CloseInput();
  EXPECT_EQ(program->Wait(), 0);
}

// A .env file that sets PATH (or removes it by name) leaves it as the
// transcript says: the store of the command line writes the list the file
// gave, not the one loaded before it. Such arguments are not recorded in
// the undo history; a clear of the whole environment still lets the line
// store its list.
TEST_F(BatchProgramTest, AnEnvironmentFileThatSetsThePathLeavesItSet) {
  const std::filesystem::path temp = machine.machine().drives().at('C') / "TEMP";
  AppMachine::WriteHostFile(temp / "NEW.ENV", "FOO=bar\r\nPATH=C:\\DOS\r\n");
  AppMachine::WriteHostFile(temp / "NAMES.ENV", "PATH\r\n");
  struct Case {
    const char* line;
    const char* said;
    const char* path;  // PATH's string afterwards, "" when absent
    bool recordsAdd;   // the line's "+C:\TEMP" is recorded
  };
  const Case cases[] = {
      {"&+@C:\\TEMP\\NEW.ENV", "Variable Set : PATH=C:\\DOS", "PATH=C:\\DOS", false},
      {"&@C:\\TEMP\\NEW.ENV", "Variable Set : PATH=C:\\DOS", "PATH=C:\\DOS", false},
      {"+C:\\TEMP &+@C:\\TEMP\\NEW.ENV", "Variable Set : PATH=C:\\DOS", "PATH=C:\\DOS", true},
      {"&-@C:\\TEMP\\NAMES.ENV", "Variable removed : PATH", "", false},
      {"&/X", "Current Environment Cleared.", "PATH=C:\\A;C:\\B;C:\\DOS", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto program = Start();
    JsonValue before = StartupResult(*program);
    JsonValue result = program->Request(c.line);
    EXPECT_NE(FieldText(result, "transcript").find(c.said), std::string::npos)
        << FieldText(result, "transcript");
    EXPECT_EQ(PathString(Strings(*result.Find("environment"))), c.path);
    std::vector<std::string> recorded = UndoCommands(before);
    if (c.recordsAdd) recorded.insert(recorded.begin(), "+C:\\TEMP");
    EXPECT_EQ(UndoCommands(result), recorded);
    program->CloseInput();
    EXPECT_EQ(program->Wait(), 0);
  }
}

TEST_F(BatchProgramTest, TheExitSwitchRunsTheCloseAtOnce) {
  auto program = Start();
  StartupResult(*program);
  JsonValue result = program->Request("+C:\\TEMP /EXIT");
  // The switch only asks for a close, and the request is listed. The program carries it out within
  // the same result, which therefore also holds the answered question and the exit.
  EXPECT_EQ(Strings(*result.Find("requests")), std::vector<std::string>{"close"});
  ASSERT_EQ(result.Find("boxes")->Items().size(), 1u);
  EXPECT_EQ(FieldText(result.Find("boxes")->Items()[0], "answer"), "ok");
  EXPECT_TRUE(result.Find("exited")->AsBool());
  EXPECT_EQ(program->Wait(), 0);
}

TEST_F(BatchProgramTest, TheEndOfTheSessionFollowsRestoreOnExit) {
  MachineState start = machine.State();
  struct Case {
    std::string restoreOnExit;
    int signal;  // 0: the endsession request
  };
  // Signal 0 stands for the request. SIGTERM and SIGHUP are taken as the end of the session too,
  // so they must follow RestoreOnExit just as the request does.
  const Case cases[] = {{"1", 0}, {"0", 0}, {"1", SIGTERM}, {"0", SIGHUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE("RestoreOnExit " + c.restoreOnExit + " signal " + std::to_string(c.signal));
    machine.WriteSetting("RestoreOnExit", c.restoreOnExit);
    auto program = Start();
    StartupResult(*program);
    JsonValue edited = program->Request("+C:\\TEMP");
    std::vector<std::string> editedStrings = Strings(*edited.Find("environment"));

    if (c.signal == 0) {
      JsonValue ended = program->Request(R"({"type":"endsession","refused":false})");
      EXPECT_TRUE(ended.Find("exited")->AsBool());
    } else {
      kill(program->pid(), c.signal);
    }
    EXPECT_EQ(program->Wait(), 0);
    // After a signal no result is written, and after the request none follows its own.
    EXPECT_EQ(program->RestOfOutput(), "");
    // The pointers go back to Windows' own environment with either setting. RestoreOnExit decides
    // only what the master block is left holding.
    machine.ExpectSwitchedOff();
    if (c.restoreOnExit == "1") {
      ExpectAsAtStart(start);
    } else {
      // DOS goes on with the edited environment, without Windows' windir.
      EXPECT_EQ(machine.State().masterStrings, Without(editedStrings, kWindirString));
      // Put the machine back for the next case.
      std::span<uint8_t> linear = machine.machine().image().Linear();
      // The saved megabyte is written straight into the image. No program runs at this point, so
      // nothing else is using it.
      std::copy(start.firstMegabyte.begin(), start.firstMegabyte.end(), linear.begin());
    }
  }
}

// The program does its work for the end of the session before it learns that the end was refused.
// It must then go on from a machine that is already switched off.
TEST_F(BatchProgramTest, ARefusedEndOfSessionKeepsTheProgramRunning) {
  MachineState start = machine.State();
  machine.WriteSetting("RestoreOnExit", "0");
  auto program = Start();
  StartupResult(*program);
  JsonValue edited = program->Request("+C:\\TEMP");
  JsonValue refused = program->Request(R"({"type":"endsession","refused":true})");
  EXPECT_FALSE(refused.Find("exited")->AsBool());
  // The refusal does not bring windir back: the environment stays as DOS would have got it.
  EXPECT_EQ(Strings(*refused.Find("environment")),
            Without(Strings(*edited.Find("environment")), kWindirString));
  machine.ExpectSwitchedOff();
  // It goes on running; a later quit switches off and restores once more.
  JsonValue later = program->Request("+C:\\B");
  EXPECT_FALSE(later.Find("exited")->AsBool());
  JsonValue quit = program->Request(R"({"type":"quit"})");
  EXPECT_TRUE(quit.Find("exited")->AsBool());
  EXPECT_EQ(program->Wait(), 0);
  // RestoreOnExit is still 0, but it rules only the end of the session. A quit restores the
  // environment regardless.
  ExpectAsAtStart(start);
}

TEST_F(BatchProgramTest, ASecondCopyForwardsItsCommandLineToTheRunningOne) {
  auto first = Start();
  StartupResult(*first);
  first->Request("+C:\\TEMP");
  std::string settings = AppMachine::ReadHostFile(machine.machine().settingsFile());

  auto second = Start({"+C:\\B"}, "stderr-second");
  EXPECT_EQ(second->Wait(), 0);
  std::optional<JsonValue> forwarded = second->Result();
  ASSERT_TRUE(forwarded);
  EXPECT_TRUE(forwarded->Find("exited")->AsBool());
  EXPECT_TRUE(forwarded->Find("forwarded")->AsBool());
  EXPECT_EQ(forwarded->Find("error"), nullptr);
  EXPECT_EQ(forwarded->Find("runningPid")->AsNumber(), first->pid());
  EXPECT_EQ(FieldText(*forwarded, "notice"),
            "The machine is in use by Corvane (pid " + std::to_string(first->pid()) +
                "): this copy's -- WORDS were forwarded to it; requests on this copy's input "
                "are not run.");
  EXPECT_EQ(AppMachine::ReadHostFile(machine.machine().settingsFile()), settings);

  // The running copy carried it out; its next result lists what it served.
  JsonValue next = first->Request(R"({"type":"mode"})");
  EXPECT_NE(PathString(Strings(*next.Find("environment"))).find("C:\\TEMP;C:\\B"),
            std::string::npos);
  EXPECT_EQ(WriteJson(*next.Find("dde")),
            R"([{"type":"connect","topic":"PATH","answer":"accepted"},)"
            R"({"type":"execute","topic":"PATH","data":"+C:\\B","answer":"DDE_FACK"}])");
  // Listed once only.
  EXPECT_EQ(WriteJson(*first->Request(R"({"type":"mode"})").Find("dde")), "[]");

  // A copy that dies leaves no lock behind.
  kill(first->pid(), SIGKILL);
  EXPECT_EQ(first->Wait(), 128 + SIGKILL);
  auto third = Start({}, "stderr-third");
  JsonValue startup = StartupResult(*third);
  EXPECT_FALSE(startup.Find("exited")->AsBool());
  third->CloseInput();
  EXPECT_EQ(third->Wait(), 0);
}

// A second batch copy reads none of its input: its requests would run on a
// machine another copy drives. Without WORDS it has nothing to hand on,
// sends nothing, and ends with its own exit status.
TEST_F(BatchProgramTest, ASecondBatchCopyRunsNoneOfItsInputAndSaysSo) {
  auto first = Start();
  StartupResult(*first);
  struct Case {
    std::vector<std::string> words;
    int exitCode;
    bool forwarded;
    std::string said;
  };
  const Case cases[] = {
      {{"+C:\\B"}, kExitNormal, true, "this copy's -- WORDS were forwarded to it"},
      {{}, kExitSecondCopyNoWords, false, "this copy had no -- WORDS to forward"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    auto second = Start(c.words, "stderr-second");
    second->Send(R"({"type":"command","text":"+C:\\TEMP"})");
    second->Send(R"({"type":"quit"})");
    EXPECT_EQ(second->Wait(), c.exitCode);
    const std::string output = second->RestOfOutput();
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    JsonParseResult result = ParseJson(output.substr(0, output.find('\n')));
    ASSERT_TRUE(result.value) << output;
    EXPECT_EQ(result.value->Find("forwarded")->AsBool(), c.forwarded);
    EXPECT_EQ(FieldText(*result.value, "notice"),
              "The machine is in use by Corvane (pid " + std::to_string(first->pid()) +
                  "): " + c.said + "; requests on this copy's input are not run.");
    EXPECT_EQ(result.value->Find("error") != nullptr, c.exitCode != kExitNormal);
  }
  // Neither copy's requests ran; the forwarded WORDS did, once, and the
  // empty command line was not sent at all.
  JsonValue next = first->Request(R"({"type":"mode"})");
  const std::string path = PathString(Strings(*next.Find("environment")));
  EXPECT_EQ(path.find("C:\\TEMP"), std::string::npos) << path;
  EXPECT_EQ(WriteJson(*next.Find("dde")),
            R"([{"type":"connect","topic":"PATH","answer":"accepted"},)"
            R"({"type":"execute","topic":"PATH","data":"+C:\\B","answer":"DDE_FACK"}])");
  first->CloseInput();
  EXPECT_EQ(first->Wait(), 0);
}

// Copies started at the same moment: one becomes the running copy, and
// every other hands its WORDS to it as soon as its service answers.
TEST_F(BatchProgramTest, CopiesStartedAtOnceRunOneAndTheOthersForwardToIt) {
  constexpr int kCopies = 20;
  const std::filesystem::path driveC = machine.machine().drives().at('C');
  std::vector<std::unique_ptr<CorvaneProcess>> copies;
  for (int i = 0; i < kCopies; ++i) {
    std::filesystem::create_directories(driveC / ("D" + std::to_string(i)));
    copies.push_back(Start({"+C:\\D" + std::to_string(i)}, "stderr-" + std::to_string(i)));
  }
  std::vector<std::size_t> running;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    JsonValue result = StartupResult(*copies[i]);
    if (!result.Find("forwarded")) {
      running.push_back(i);
      continue;
    }
    EXPECT_TRUE(result.Find("forwarded")->AsBool()) << WriteJson(result);
    EXPECT_EQ(copies[i]->Wait(), 0) << copies[i]->ErrorOutput();
  }
  ASSERT_EQ(running.size(), 1u);
  CorvaneProcess& runner = *copies[running[0]];
  const std::string path =
      PathString(Strings(*runner.Request(R"({"type":"mode"})").Find("environment"))) + ";";
  for (int i = 0; i < kCopies; ++i)
    EXPECT_NE(path.find("C:\\D" + std::to_string(i) + ";"), std::string::npos)
        << i << " in " << path;
  runner.CloseInput();
  EXPECT_EQ(runner.Wait(), 0);

  // Started at once with nothing on their input, each runs and quits in
  // turn: every copy ends as the one that ran or as one that forwarded.
  copies.clear();
  for (int i = 0; i < kCopies; ++i) {
    copies.push_back(Start({"+C:\\D" + std::to_string(i)}, "stderr-" + std::to_string(i)));
    copies.back()->CloseInput();
  }
  for (auto& copy : copies) {
    JsonValue result = StartupResult(*copy);
    EXPECT_EQ(copy->Wait(), 0) << WriteJson(result) << copy->ErrorOutput();
    EXPECT_EQ(result.Find("error"), nullptr) << WriteJson(result);
  }
  machine.ExpectSwitchedOff();
}

// The journal holds the machine's environment: its owner's alone, whatever
// the umask, as the image and the locks are.
TEST_F(BatchProgramTest, TheJournalIsMadeForItsOwnerAlone) {
  const mode_t umaskBefore = umask(022);
  auto program = Start();
  umask(umaskBefore);
  StartupResult(*program);
  struct stat info {};
  ASSERT_EQ(stat((machine.folder() / kRecoveryJournalName).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  program->CloseInput();
  EXPECT_EQ(program->Wait(), 0);
}

// The message loop's own files are not taken for the input.
TEST_F(BatchProgramTest, AClosedInputIsTheEndOfInput) {
  const std::filesystem::path out = machine.root() / "closed.out";
  // "<&-" starts the program with descriptor 0 closed. The system gives out the lowest free
  // number, so a file the program opens for itself may become descriptor 0 and must not be read as
  // requests. The timeout turns a hang into a failing exit code.
  std::string command = "timeout 20 " + CorvaneBinary().string() + " --batch --machine '" +
                        machine.folder().string() + "' <&- >'" + out.string() + "' 2>/dev/null";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string results = AppMachine::ReadHostFile(out);
  // One line is the start-up result; with no input, no other may follow.
  EXPECT_EQ(std::count(results.begin(), results.end(), '\n'), 1) << results;
  machine.ExpectSwitchedOff();
}

TEST_F(BatchProgramTest, AStartAfterACopyWasKilledPutsTheMachineBack) {
  MachineState start = machine.State();
  const std::filesystem::path journal = machine.folder() / kRecoveryJournalName;
  auto killed = Start();
  JsonValue firstStartup = StartupResult(*killed);
  JsonValue edited = killed->Request("+C:\\TEMP");
  ASSERT_NE(PathString(Strings(*edited.Find("environment"))).find("C:\\TEMP"), std::string::npos);
  // SIGKILL cannot be caught, so the program gets no chance to restore. What the next start needs
  // must already be on disk.
  kill(killed->pid(), SIGKILL);
  EXPECT_EQ(killed->Wait(), 128 + SIGKILL);
  // It died switched: everybody names its master block, which holds its edits.
  machine.ExpectSwitchedOn();
  EXPECT_TRUE(std::filesystem::exists(journal));
  // Its selectors stay in the table, marked as a dead run's.
  SelectorTable table = machine.machine().image().Selectors();
  // Goes through the whole table and counts the descriptors with this owner. Empty places give no
  // descriptor and are skipped.
  auto selectorsOf = [&](uint32_t owner) {
    uint32_t count = 0;
    for (uint32_t index = 1; index < table.Capacity(); ++index) {
      auto descriptor = table.Get(SelectorTable::SelectorOf(index));
      if (descriptor && descriptor->owner == owner) ++count;
    }
    return count;
  };
  // A run marks its selectors with its process number joined with the kRunOwner bits, which is how
  // a later start can tell whose they were.
  const uint32_t deadRun = static_cast<uint32_t>(killed->pid()) | SelectorTable::kRunOwner;
  EXPECT_GE(selectorsOf(deadRun), 1u);

  auto next = Start({}, "stderr-next");
  JsonValue startup = StartupResult(*next);
  EXPECT_FALSE(startup.Find("exited")->AsBool());
  // The recovery is told in exactly one box.
  ASSERT_EQ(startup.Find("boxes")->Items().size(), 1u) << FieldText(startup, "transcript");
  const JsonValue& box = startup.Find("boxes")->Items()[0];
  EXPECT_EQ(FieldText(box, "caption"), "Corvane");
  EXPECT_EQ(FieldText(box, "text"), kRecoveredText);
  // It started from Windows' own environment, not from the dead run's block.
  EXPECT_EQ(Strings(*startup.Find("environment")), Strings(*firstStartup.Find("environment")));
  // The next start freed them.
  EXPECT_EQ(selectorsOf(deadRun), 0u);

  JsonValue quit = next->Request(R"({"type":"quit","answer":"ok"})");
  EXPECT_TRUE(quit.Find("exited")->AsBool());
  EXPECT_EQ(next->Wait(), 0);
  // Compared with the state before the killed run, so neither that run's edits nor the recovery
  // leave a trace in the first megabyte.
  ExpectAsAtStart(start);
  // An orderly quit takes the journal away, so the next start has nothing to recover.
  EXPECT_FALSE(std::filesystem::exists(journal));
}

// A run that ends leaves its pending folder empty; one that was killed
// leaves what its saves and journal write had half made, and the next start
// removes it, whether a note in the pending folder names it or not.
TEST_F(BatchProgramTest, TheHalfMadeFilesOfARunThatDiedGoAtTheNextStart) {
  const std::filesystem::path pending = machine.folder() / "pending";
  auto ended = Start();
  StartupResult(*ended);
  EXPECT_TRUE(std::filesystem::is_directory(pending));
  ended->CloseInput();
  EXPECT_EQ(ended->Wait(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(pending));

  const pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string tail = "." + std::to_string(gone) + ".1.0.tmp";
  auto write = [](const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  };
  for (const bool noted : {true, false}) {
    SCOPED_TRACE(noted ? "a note in the pending folder" : "an empty pending folder");
    auto killed = Start();
    StartupResult(*killed);
    kill(killed->pid(), SIGKILL);
    EXPECT_EQ(killed->Wait(), 128 + SIGKILL);
    ASSERT_TRUE(std::filesystem::is_directory(pending));
    const auto halfJournal = machine.folder() / (".corvane.journal" + tail);
    const auto halfSave = machine.folder() / "drive_c" / (".AUTOEXEC.BAT" + tail);
    write(halfJournal, "half");
    if (noted) {
      write(halfSave, "half");
      write(pending / halfSave.filename(), halfSave.string());
    }

    auto next = Start({}, "stderr-next");
    StartupResult(*next);
    EXPECT_FALSE(std::filesystem::exists(halfJournal));
    EXPECT_FALSE(std::filesystem::exists(halfSave));
    EXPECT_TRUE(std::filesystem::is_empty(pending));
    next->CloseInput();
    EXPECT_EQ(next->Wait(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(pending));
  }
}

// The way out when the journal of a killed copy is lost: the start refuses
// and names the reboot; after it the machine starts from Windows' own
// environment again.
TEST_F(BatchProgramTest, AKilledCopyWithoutAUsableJournalIsPutBackByTheReboot) {
  MachineState start = machine.State();
  auto killed = Start();
  JsonValue firstStartup = StartupResult(*killed);
  kill(killed->pid(), SIGKILL);
  EXPECT_EQ(killed->Wait(), 128 + SIGKILL);
  // Both the journal and its copy are spoiled, so that neither can serve for the recovery.
  AppMachine::WriteHostFile(machine.folder() / kRecoveryJournalName, "damaged");
  AppMachine::WriteHostFile(machine.folder() / kRecoveryJournalCopyName, "damaged too");

  auto refused = Start({}, "stderr-refused");
  JsonValue result = StartupResult(*refused);
  EXPECT_EQ(refused->Wait(), 1);
  // The message must hold the whole command with this machine's folder, ready to be typed.
  const std::string reboot = "corvane-machine reboot --machine " + machine.folder().string();
  EXPECT_NE(FieldText(result, "error").find(reboot), std::string::npos)
      << FieldText(result, "error");
  machine.ExpectSwitchedOn();  // nothing was changed

  const auto binary = std::filesystem::path(CORVANE_BINARY_DIR) / "apps" / "corvane-machine";
  // The tool runs with no copy of the program alive: the first was killed and the second has
  // refused and ended.
  const DosRun rebooted =
      RunToolProgram(binary, machine.root(), {"reboot", "--machine", machine.folder().string()});
  ASSERT_EQ(rebooted.code, 0) << rebooted.err;
  machine.ExpectSwitchedOff();
  // The journal that could not be used is kept under another name instead of being deleted, and no
  // longer stands in the way of the next start.
  EXPECT_TRUE(std::filesystem::exists(machine.folder() / "corvane.journal.set-aside"));

  auto next = Start({}, "stderr-next");
  JsonValue startup = StartupResult(*next);
  EXPECT_FALSE(startup.Find("exited")->AsBool()) << FieldText(startup, "error");
  // The killed run's start-up gave the same strings, so nothing of its block was taken over.
  EXPECT_EQ(Strings(*startup.Find("environment")), Strings(*firstStartup.Find("environment")));
  next->Request(R"({"type":"quit","answer":"ok"})");
  EXPECT_EQ(next->Wait(), 0);
  machine.ExpectSwitchedOff();
  EXPECT_EQ(machine.State().taskEnvironments, start.taskEnvironments);
}

TEST_F(BatchProgramTest, ADamagedMachineIsRefusedWithItsMessage) {
  std::filesystem::path image = machine.folder() / kMachineImageName;
  // The cases damage copies of these bytes, and at the end the image is put back from them.
  std::string pristine = AppMachine::ReadHostFile(image);
  auto header = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(pristine.data()),
                                         kMachineHeaderSize);
  // Returns a copy of the image with one 32-bit header field replaced, lowest byte first. For
  // 0x00000B03 the bytes written are 03, 0B, 00, 00.
  auto patched = [&](std::size_t offset, uint32_t value) {
    std::string bytes = pristine;
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
  };
  uint32_t version = Read32le(header, MachineHeader::kVersion);
  uint32_t flags = Read32le(header, MachineHeader::kWinFlags);
  uint32_t linearOffset = Read32le(header, MachineHeader::kLinearOffset);
  std::string noChain = pristine;
  // Clears the first 0xA0000 bytes, 640 KB, of the linear memory, so the search for the master
  // environment finds no chain to follow. The header stays valid, so the start gets that far.
  std::fill(noChain.begin() + linearOffset, noChain.begin() + linearOffset + 0xA0000, '\0');

  struct Case {
    std::string name;
    std::string image;
    std::string caption;
    std::string textPart;
  };
  // The version's low byte is the major number and the next one the minor: 0x0003 is 3.0 and
  // 0x0B03 is 3.11. The upper half is kept as it was. The 3.11 case shows that a newer version is
  // refused just as an older one is.
  const Case cases[] = {
      {"foreign file", "not a machine image at all", "Corvane", "memory.img"},
      {"Windows 3.0", patched(MachineHeader::kVersion, (version & 0xFFFF0000u) | 0x0003u),
       "Corvane v1.31", "Windows Version 3.1 is required!"},
      {"Windows 3.11", patched(MachineHeader::kVersion, (version & 0xFFFF0000u) | 0x0B03u),
       "Corvane v1.31", "Windows Version 3.1 is required!"},
      {"standard mode", patched(MachineHeader::kWinFlags, (flags & ~0x20u) | 0x10u),
       "Corvane v1.31", "Windows must be running in Enhanced mode!"},
      {"no memory chain", noChain, "Corvane", "Problems locating Master Environment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppMachine::WriteHostFile(image, c.image);
    auto program = Start();
    JsonValue result = StartupResult(*program);
    EXPECT_EQ(program->Wait(), 1);
    EXPECT_TRUE(result.Find("exited")->AsBool());
    ASSERT_FALSE(result.Find("boxes")->Items().empty());
    // Other boxes may come before it; the refusal is the last one.
    const JsonValue& box = result.Find("boxes")->Items().back();
    EXPECT_EQ(FieldText(box, "caption"), c.caption);
    EXPECT_NE(FieldText(box, "text").find(c.textPart), std::string::npos) << FieldText(box, "text");
    // The reason must reach each kind of reader: the box, the result's error member and the error
    // output.
    EXPECT_NE(FieldText(result, "error").find(c.textPart), std::string::npos);
    EXPECT_NE(Strings(*result.Find("beeps")), std::vector<std::string>{});
    EXPECT_NE(program->ErrorOutput().find(c.textPart), std::string::npos);
    EXPECT_TRUE(result.Find("environment")->Items().empty());
    // Nothing of the machine was changed: header and linear memory are as
    // they were (the descriptor table may have held a selector meanwhile).
    std::string now = AppMachine::ReadHostFile(image);
    // The foreign file is far shorter than an image and has no header or linear memory to pick
    // out, so it is compared as a whole.
    if (c.image.size() < linearOffset + kFirstMegabyte) {
      EXPECT_EQ(now, c.image);
    } else {
      EXPECT_EQ(now.compare(0, kMachineHeaderSize, c.image, 0, kMachineHeaderSize), 0);
      EXPECT_EQ(now.compare(linearOffset, kFirstMegabyte, c.image, linearOffset, kFirstMegabyte),
                0);
    }
  }
  AppMachine::WriteHostFile(image, pristine);
}

TEST_F(BatchProgramTest, BadArgumentsAndHelp) {
  auto bad =
      std::make_unique<CorvaneProcess>(std::vector<std::string>{"--bogus"}, machine.ErrorFile());
  EXPECT_EQ(bad->Wait(), 2);
  EXPECT_NE(bad->ErrorOutput().find("unknown argument '--bogus'"), std::string::npos);
  auto help =
      std::make_unique<CorvaneProcess>(std::vector<std::string>{"--help"}, machine.ErrorFile());
  EXPECT_EQ(help->Wait(), 0);
  std::string text = help->RestOfOutput();
  EXPECT_NE(text.find("--batch"), std::string::npos);
  EXPECT_NE(text.find("--machine DIR"), std::string::npos);
  for (int code :
       {kExitNormal, kExitStartupFailed, kExitUsage, kExitForwardNoClient, kExitForwardNoServer,
        kExitForwardNoAnswer, kExitForwardTooLong, kExitForwardNoRoom, kExitSecondCopyNoWords,
        kExitInternalError, kExitImageLost}) {
    EXPECT_NE(text.find("  " + std::to_string(code) + " "), std::string::npos) << code;
  }
}

// The output is compared whole, so each program must give its own name, the same version and
// nothing else.
TEST_F(BatchProgramTest, EveryProgramTellsItsVersion) {
  for (const char* program : {"corvane", "corvane-machine", "corvane-dde", "corvane-dos"}) {
    const auto binary = std::filesystem::path(CORVANE_BINARY_DIR) / "apps" / program;
    const DosRun run = RunToolProgram(binary, machine.root(), {"--version"});
    EXPECT_EQ(run.code, 0) << program << ": " << run.err;
    EXPECT_EQ(run.out, std::string(program) + " 1.31\n");
  }
}

TEST_F(BatchProgramTest, AFolderThatIsNoMachineNamesTheCommandThatMakesOne) {
  // The folder is named but never made.
  const std::string none = (machine.root() / "none").string();
  auto program = std::make_unique<CorvaneProcess>(
      std::vector<std::string>{"--batch", "--machine", none}, machine.ErrorFile());
  JsonValue result = StartupResult(*program);
  EXPECT_EQ(program->Wait(), 1);
  // The advice must carry the folder the user gave, so that the command can be run as it stands.
  EXPECT_NE(FieldText(result, "error").find("make one with: corvane-machine new " + none),
            std::string::npos)
      << FieldText(result, "error");
}

TEST_F(BatchProgramTest, PlainCorvaneIsTheConsoleAndPutsTheMachineBack) {
  MachineState start = machine.State();
  // Neither --batch nor --console is given, so the console is what the program starts by itself.
  auto console = std::make_unique<CorvaneProcess>(
      std::vector<std::string>{"--machine", machine.folder().string()}, machine.ErrorFile());
  console->Send("+C:\\TEMP");
  // A line that begins with ':' is a command to the console itself; this one lists the undo
  // history and changes nothing.
  console->Send(":undo");
  console->CloseInput();
  EXPECT_EQ(console->Wait(), 0);
  std::string out = console->RestOfOutput();
  EXPECT_NE(out.find("PATH> "), std::string::npos) << out;
  EXPECT_NE(out.find("C:\\A;C:\\B;C:\\DOS;C:\\TEMP"), std::string::npos) << out;
  // The entry shows the command together with the line that would undo it.
  EXPECT_NE(out.find("1. +C:\\TEMP    undo: -C:\\TEMP"), std::string::npos) << out;
  // The end of the input quits the console too, and the restore is the same as in batch mode.
  ExpectAsAtStart(start);
}

TEST_F(BatchProgramTest, TheConsoleEndsTheSessionOnASignalWhileItWaits) {
  MachineState start = machine.State();
  auto console = std::make_unique<CorvaneProcess>(
      std::vector<std::string>{"--console", "--machine", machine.folder().string()},
      machine.ErrorFile());
  console->Send(":mode");
  // Waits for the new prompt, which shows that the mode was changed and the console is now waiting
  // for a line. A signal sent earlier could arrive during the start-up and test something else.
  ASSERT_TRUE(console->ReadUntil("SET> "));
  machine.ExpectSwitchedOn();
  kill(console->pid(), SIGTERM);
  // The signal must end the wait for input by itself: the input is still open and no further line
  // is sent.
  EXPECT_EQ(console->Wait(), 0);
  ExpectAsAtStart(start);
}

}  // namespace
}  // namespace corvane::testing
