// Whole command lines: the frame of load, dispatch and store, the target
// variable, the resets at the start of a line, and what is recorded.

#include <cstring>

#include "command/CommandFixture.h"

namespace corvane::testing {
namespace {

using CommandLine = CommandTest;

TEST_F(CommandLine, WorkedExampleAddsAnExistingDirectory) {
  engine.state.pathStyle = 0;
  settings.invalid = "ON";
  settings.redundant = "ON";
  SetBlock({"PATH=C:\\WINDOWS", "COMSPEC=C:\\COMMAND.COM", "TEMP=C:\\TEMP"});

  Run("+c:\\dos");

  EXPECT_EQ(frontend.transcript,
            "\r\nC:\\DOS added to path.\r\nThe PATH is:\r\n\r\nC:\\WINDOWS;C:\\DOS\r\n");
  EXPECT_EQ(HistoryEntries(), (History{{"+C:\\DOS", "-C:\\DOS"}}));
  EXPECT_EQ(master.Strings(), (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "TEMP=C:\\TEMP",
                                                        "PATH=C:\\WINDOWS;C:\\DOS"}));
  EXPECT_TRUE(frontend.beeps.empty());
}

TEST_F(CommandLine, EmptyOrBlankLineShowsThePathAndRewritesIt) {
  for (const char* line : {"", "   "}) {
    SetBlock({"PATH=C:\\DOS", "COMSPEC=C:\\COMMAND.COM"});
    frontend.requests.clear();
    frontend.status.clear();
    Run(line);
    EXPECT_EQ(frontend.transcript, Listing("C:\\DOS")) << '"' << line << '"';
    EXPECT_EQ(master.Strings(),
              (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS"}));
    EXPECT_EQ(frontend.status.size(), 5u);
    EXPECT_TRUE(frontend.requests.empty()) << "no busy cursor without arguments";
  }
  EXPECT_TRUE(HistoryEntries().empty());
}

TEST_F(CommandLine, TheTranscriptIsEmptiedFirst) {
  SetPath("C:\\DOS");
  frontend.transcript = "left over";
  Run("");
  EXPECT_EQ(frontend.transcript, Listing("C:\\DOS"));
}

TEST_F(CommandLine, ArgumentsAreUpperCasedInTheCallersBuffer) {
  SetPath("C:\\X");
  const std::string buffer = Run("+c:\\a  -c:\\x\tq");
  EXPECT_EQ(buffer, std::string("+C:\\A\0\0-C:\\X\tQ", 14));
  EXPECT_EQ(HistoryEntries()[0].first, "-C:\\X\tQ") << "a tab stays inside its argument";
}

TEST_F(CommandLine, TwoArgumentsAreTwoCommands) {
  SetPath("C:\\X");
  Run("+C:\\A -C:\\X");
  EXPECT_EQ(PathValue(), "C:\\A");
  // C:\X stood first: its inverse puts it back there.
  EXPECT_EQ(HistoryEntries(), (History{{"-C:\\X", "^C:\\X"}, {"+C:\\A", "-C:\\A"}}));
}

TEST_F(CommandLine, MoreThanNinetyFiveArgumentsAllRun) {
  settings.invalid = "OFF";
  SetPath("C:\\X");
  std::string line;
  std::string expected = "C:\\X";
  for (int i = 1; i <= 120; ++i) {
    line += " +C:\\D" + std::to_string(i);
    expected += ";C:\\D" + std::to_string(i);
  }
  Run(line);
  EXPECT_EQ(PathValue(), expected);
  EXPECT_EQ(HistoryEntries().front().first, "+C:\\D120");
}

TEST_F(CommandLine, RunCommandLineTakesCountArgumentsOfTheVector) {
  SetPath("C:\\X");
  std::string zero;
  std::string first = "+c:\\a";
  std::string second = "+c:\\b";
  std::vector<char*> vector{zero.data(), first.data(), second.data()};
  EXPECT_EQ(interpreter.RunCommandLine(2, vector), 0);
  EXPECT_EQ(PathValue(), "C:\\X;C:\\A");
  EXPECT_EQ(second, "+c:\\b") << "an argument past the count is not touched";
  // A count larger than the vector stops at the vector's end.
  EXPECT_EQ(interpreter.RunCommandLine(10, vector), 0);
  EXPECT_EQ(PathValue(), "C:\\X;C:\\A;C:\\A;C:\\B");
}

TEST_F(CommandLine, EnvSwitchMakesAnotherVariableTheTargetWhereverItStands) {
  for (const char* line : {"/ENV=LIB +C:\\A", "+C:\\A /ENV=LIB", "/ENV=OTHER +C:\\A /env=lib"}) {
    SetBlock({"PATH=C:\\DOS", "LIB=C:\\X"});
    Run(line);
    EXPECT_EQ(Value("LIB"), "C:\\X;C:\\A") << line;
    EXPECT_EQ(PathValue(), "C:\\DOS") << line;
    EXPECT_EQ(Value("OTHER"), std::nullopt) << line;
    EXPECT_EQ(frontend.transcript, "\r\nC:\\A added to path." + Listing("C:\\X;C:\\A", "LIB"));
  }
  // The entries carry their target, the command as well as the inverse.
  SetBlock({"PATH=C:\\DOS", "LIB=C:\\X"});
  Run("/ENV=LIB C:\\Y");
  EXPECT_EQ(Value("LIB"), "C:\\Y");
  EXPECT_EQ(HistoryEntries()[0], (HistoryEntry{"/ENV=LIB C:\\Y", "/ENV=LIB C:\\X"}));
  Run("/ENV=LIB +C:\\A");
  EXPECT_EQ(HistoryEntries()[0], (HistoryEntry{"/ENV=LIB +C:\\A", "/ENV=LIB -C:\\A"}));
}

TEST_F(CommandLine, EnvSwitchCreatesAnAbsentVariable) {
  SetBlock({"PATH=C:\\DOS"});
  Run("");  // a load that finds its variable gives the room to measure against
  Run("/ENV=NEWVAR +C:\\A");
  EXPECT_EQ(Value("NEWVAR"), "C:\\A");
}

TEST_F(CommandLine, TargetNameOfItsFullRoomIsTaken) {
  const std::string name(39, 'V');
  SetBlock({"PATH=C:\\DOS", name + "=C:\\X"});
  Run("/ENV=" + name + " +C:\\A");
  EXPECT_EQ(Value(name), "C:\\X;C:\\A");
}

TEST_F(CommandLine, TargetNameTooLongForItsRoomRefusesTheLine) {
  const std::string name(40, 'V');
  SetBlock({"PATH=C:\\DOS", name.substr(0, 39) + "=C:\\X"});
  frontend.transcript = "old";
  Run("+C:\\A /ENV=" + name + " C:\\B");
  EXPECT_EQ(frontend.transcript,
            "\r\nERROR: Variable name too long (at most 39 characters): " + name);
  EXPECT_EQ(StandardBeeps(), 1u);
  EXPECT_EQ(PathValue(), "C:\\DOS");
  EXPECT_EQ(Value(name.substr(0, 39)), "C:\\X") << "never cut into another name";
  EXPECT_TRUE(HistoryEntries().empty());
}

// 'A=B' is no name: its list would be stored as the value 'B=...' of A.
TEST_F(CommandLine, TargetNameHoldingEqualsRefusesTheLine) {
  SetBlock({"PATH=C:\\DOS", "A=KEEP"});
  Run("/ENV=A=B +C:\\X");
  EXPECT_EQ(frontend.transcript, "\r\nERROR: Variable name holds '=': A=B");
  EXPECT_EQ(StandardBeeps(), 1u);
  EXPECT_EQ(master.Strings(), (std::vector<std::string>{"PATH=C:\\DOS", "A=KEEP"}));
  EXPECT_TRUE(HistoryEntries().empty());
  // A name may begin with '='.
  SetBlock({"PATH=C:\\DOS", "=X=C:\\A"});
  Run("/ENV==X +C:\\B");
  EXPECT_EQ(Value("=X"), "C:\\A;C:\\B");
}

TEST_F(CommandLine, EmptyTargetNameIsBadSyntaxAndTheNextLineStartsClean) {
  SetPath("C:\\DOS");
  Run("/ENV= +C:\\A");
  EXPECT_NE(frontend.transcript.find("\r\nERROR: Bad Syntax !\r\n"), std::string::npos);
  EXPECT_EQ(PathValue(), "C:\\DOS");
  Run("");
  EXPECT_EQ(frontend.transcript, Listing("C:\\DOS"))
      << "the list left by the failed store is freed";
}

TEST_F(CommandLine, FlagsStartFromTheSettingsAtEveryLine) {
  settings.invalid = "off";
  settings.redundant = "On";
  SetPath("C:\\DOS");
  engine.state.batchQuiet = 1;
  engine.state.insertMode = 1;
  engine.savedErrorNumber = 2;
  Run("");
  EXPECT_EQ(engine.state.checkInvalid, 0);
  EXPECT_EQ(engine.state.checkRedundant, 1);
  EXPECT_EQ(engine.state.batchQuiet, 0);
  EXPECT_EQ(engine.state.insertMode, 0);
  EXPECT_EQ(engine.savedErrorNumber, 0);
  EXPECT_EQ(engine.state.targetName, "PATH");

  settings.redundant = "OFF";
  Run("/C /D");
  EXPECT_EQ(engine.state.checkInvalid, 1) << "/C keeps it on to the end of the line";
  EXPECT_EQ(engine.state.checkRedundant, 1);
  Run("");
  EXPECT_EQ(engine.state.checkInvalid, 0);
  EXPECT_EQ(engine.state.checkRedundant, 0);
}

TEST_F(CommandLine, StartCwdIsTheCurrentDirectoryWhenTheLineStarts) {
  SetPath("C:\\X");
  ASSERT_TRUE(dos.ChangeDirectory("C:\\DOS"));
  Run("+.");
  EXPECT_EQ(engine.state.startCwd, "C:\\DOS");
  EXPECT_EQ(PathValue(), "C:\\X;C:\\DOS");
}

TEST_F(CommandLine, BusyCursorFramesTheDispatch) {
  SetPath("C:\\X");
  Run("+C:\\A /HIDE");
  EXPECT_EQ(frontend.requests,
            (std::vector<WindowRequest>{WindowRequest::BeginBusy, WindowRequest::Hide,
                                        WindowRequest::EndBusy}));
}

// Which arguments are recorded, with which inverse.
struct RecordCase {
  const char* line;
  History entries;  // newest first
};

std::ostream& operator<<(std::ostream& out, const RecordCase& c) {
  return out << c.line;
}

class Recording : public CommandTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(Recording, RecordsEachArgumentBeforeItRuns) {
  settings.invalid = "OFF";
  SetPath("C:\\DOS;C:\\DOS");
  Run(GetParam().line);
  EXPECT_EQ(HistoryEntries(), GetParam().entries) << GetParam().line;
}

const History kNothing;

INSTANTIATE_TEST_SUITE_P(
    Rows, Recording,
    ::testing::Values(
        // What the argument changed decides its inverse: nothing changed, nothing to undo;
        // a directory taken out goes back where it stood; '.' is named.
        RecordCase{"+C:\\A -C:\\B", {{"-C:\\B", ""}, {"+C:\\A", "-C:\\A"}}},
        RecordCase{"+", {{"+", ""}}}, RecordCase{"-", {{"-", ""}}}, RecordCase{"^", {{"^", ""}}},
        RecordCase{"+.", {{"+.", "-C:\\"}}}, RecordCase{"^.", {{"^.", "-C:\\"}}},
        RecordCase{"-@F.PTH", {{"-@F.PTH", ""}}},
        RecordCase{"-C:\\DOS", {{"-C:\\DOS", "^C:\\DOS;C:\\DOS"}}},
        RecordCase{"^+C:\\NEW,C:\\DOS", {{"^+C:\\NEW,C:\\DOS", "-C:\\NEW"}}},
        RecordCase{"^^C:\\NEW,C:\\DOS", {{"^^C:\\NEW,C:\\DOS", "-C:\\NEW"}}},
        RecordCase{"^-C:\\DOS,C:\\NEW", {{"^-C:\\DOS,C:\\NEW", "^-C:\\NEW,C:\\DOS"}}},
        RecordCase{"^-C:\\GONE,C:\\NEW", {{"^-C:\\GONE,C:\\NEW", ""}}},
        RecordCase{"^+C:\\NEW", {{"^+C:\\NEW", ""}}},
        // An 'R' inverse is the list as it stands before its argument.
        RecordCase{"+C:\\A /D", {{"/D", "C:\\DOS;C:\\DOS;C:\\A"}, {"+C:\\A", "-C:\\A"}}},
        RecordCase{"^@F.PTH", {{"^@F.PTH", ""}}}, RecordCase{"/D", {{"/D", "C:\\DOS;C:\\DOS"}}},
        RecordCase{"/C /D", {{"/D", "C:\\DOS;C:\\DOS"}, {"/C", "C:\\DOS;C:\\DOS"}}},
        RecordCase{"/RX", {{"/RX", "C:\\DOS;C:\\DOS"}}},
        RecordCase{"/R=F.PTH", {{"/R=F.PTH", "C:\\DOS;C:\\DOS"}}},
        RecordCase{"@F.PTH", {{"@F.PTH", "C:\\DOS;C:\\DOS"}}},
        RecordCase{"/XC", {{"/XC", "C:\\DOS;C:\\DOS"}}},
        RecordCase{"/UC", {{"/UC", "C:\\DOS;C:\\DOS"}}},
        RecordCase{"C:\\A", {{"C:\\A", "C:\\DOS;C:\\DOS"}}},
        RecordCase{"=", {{"=", "C:\\DOS;C:\\DOS"}}},
        // /X removes PATH from the block at once: a later 'R' inverse finds
        // no PATH and empties the path again.
        RecordCase{"/X C:\\A", {{"C:\\A", "="}, {"/X", "C:\\DOS;C:\\DOS"}}},
        RecordCase{"/S=F.PTH", kNothing}, RecordCase{"/SX", kNothing}, RecordCase{"/N", kNothing},
        RecordCase{"/W /L", kNothing}, RecordCase{"/ENV=PATH", kNothing},
        RecordCase{"/EXIT", kNothing}, RecordCase{"/HIDE /H", kNothing},
        RecordCase{"/MIN /MAX /M", kNothing}, RecordCase{"/UNHIDE", kNothing},
        RecordCase{"/F /Q /V", kNothing}, RecordCase{"/G /", kNothing}, RecordCase{"?", kNothing},
        RecordCase{"&/X", kNothing}, RecordCase{"&Q", kNothing},
        RecordCase{"/SCR=NONE.TXT", kNothing}));

// The inverse texts are commands of the language: typed in, they undo too.
TEST_F(CommandLine, TypingAnInverseUndoes) {
  struct Case {
    const char* before;
    const char* line;
  };
  for (const Case& c : {Case{"C:\\DOS;C:\\DOS", "/D"}, Case{"C:\\DOS;C:\\X", "+C:\\A"},
                        Case{"C:\\DOS;C:\\X", "-C:\\X"}, Case{"C:\\DOS;C:\\X;C:\\A", "-C:\\X"},
                        Case{"C:\\DOS", "C:\\WINDOWS;C:\\BIN"}, Case{"C:\\DOS;C:\\X", "/X"},
                        Case{"C:\\DOS;C:\\X", "^-C:\\X,C:\\A"}}) {
    SetPath(c.before);
    Run(c.line);
    ASSERT_NE(PathValue(), c.before) << c.line;
    Run(*history.UndoCommand(0));
    EXPECT_EQ(PathValue(), c.before) << c.line;
  }
  SetBlock({"COMSPEC=C:\\COMMAND.COM"});
  Run("C:\\DOS;C:\\WINDOWS");
  EXPECT_EQ(history.UndoCommand(0), "=") << "no PATH before: the inverse removes it";
}

TEST_F(CommandLine, LongPathGetsItsWholeInverse) {
  settings.invalid = "OFF";
  std::string value;
  for (int i = 0; i < 60; ++i) value += "C:\\DIRECTORY" + std::to_string(i) + ";";
  value.pop_back();
  SetPath(value);
  Run("/D");
  EXPECT_EQ(history.UndoCommand(0), value);
}

}  // namespace
}  // namespace corvane::testing
