// Scripts: text files of command lines run by /SCR= inside the command line
// that names them.

#include "command/CommandFixture.h"

namespace corvane::testing {
namespace {

using Script = CommandTest;

std::size_t Occurrences(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

std::string Repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

TEST_F(Script, LinesRunOnTheListOfTheCommandLine) {
  drive.WriteFile("S.TXT", "+c:\\a\r\n-C:\\X /HIDE\r\n");
  SetPath("C:\\X");
  Run("/scr=s.txt");
  EXPECT_EQ(frontend.transcript,
            "\r\nProcessing Script...S.TXT\r\nC:\\A added to path.\r\nC:\\X removed from path." +
                Listing("C:\\A"));
  EXPECT_EQ(HistoryEntries(), (History{{"-C:\\X", "^C:\\X"}, {"+C:\\A", "-C:\\A"}}));
  EXPECT_EQ(WindowRequests(), (std::vector<WindowRequest>{WindowRequest::Hide}));
}

TEST_F(Script, ArgumentsAroundAScriptShareOneStore) {
  drive.WriteFile("S2.TXT", "+C:\\B\n");
  SetPath("C:\\X");
  Run("+C:\\A /SCR=S2.TXT +C:\\C");
  EXPECT_EQ(PathValue(), "C:\\X;C:\\A;C:\\B;C:\\C");
  EXPECT_EQ(Occurrences(frontend.transcript, "The PATH is"), 1u);
}

TEST_F(Script, MissingFileIsReportedAfterTheProcessingLine) {
  SetPath("C:\\X");
  Run("/SCR=NONE.TXT");
  EXPECT_EQ(
      frontend.transcript,
      "\r\nProcessing Script...NONE.TXT--->ERROR:\aCannot read script file." + Listing("C:\\X"));
  EXPECT_EQ(StandardBeeps(), 1u);
}

// /proc/self/mem opens but fails on the first read.
TEST_F(Script, AReadErrorIsReported) {
  SetPath("C:\\X");
  dos = DosFileSystem(DriveMap{{'C', drive.root()}, {'P', "/proc/self"}});
  Run("/SCR=P:\\MEM");
  EXPECT_EQ(
      frontend.transcript,
      "\r\nProcessing Script...P:\\MEM--->ERROR:\aCannot read script file." + Listing("C:\\X"));
}

TEST_F(Script, EmptyAndBlankLinesDoNothingAndCtrlZEndsTheFile) {
  drive.WriteFile("S.TXT", "\r\n\n   \r\n\r+C:\\A\r \r\n+C:\\B\r\n\x1a+C:\\C\r\n");
  SetPath("C:\\X");
  Run("/SCR=S.TXT");
  EXPECT_EQ(PathValue(), "C:\\X;C:\\A;C:\\B");
}

TEST_F(Script, LineLongerThan255CharactersRunsAsTwoLines) {
  // The first read ends with the '+' of the argument, so "+" and the rest of
  // it run as two arguments.
  drive.WriteFile("LONG.TXT", std::string(254, ' ') + "+C:\\A;C:\\B\r\n");
  SetPath("C:\\X");
  Run("/SCR=LONG.TXT");
  EXPECT_EQ(frontend.transcript,
            "\r\nProcessing Script...LONG.TXT\r\nNo directory specified to add.\r\nPath Replaced." +
                Listing("C:\\A;C:\\B"));
}

TEST_F(Script, LineOfMoreThanThirtyOneArgumentsRunsThemAll) {
  settings.invalid = "OFF";
  std::string line;
  std::string expected = "C:\\X";
  for (int i = 1; i <= 40; ++i) {
    line += "+C:\\D" + std::to_string(i) + " ";
    expected += ";C:\\D" + std::to_string(i);
  }
  drive.WriteFile("MANY.TXT", line + "\r\n");
  SetPath("C:\\X");
  Run("/SCR=MANY.TXT");
  EXPECT_EQ(PathValue(), expected);
}

TEST_F(Script, EnvSwitchInAScriptDoesNothing) {
  drive.WriteFile("S.TXT", "/ENV=LIB +C:\\A\r\n");
  SetBlock({"PATH=C:\\X", "LIB=C:\\Y"});
  Run("/SCR=S.TXT");
  EXPECT_EQ(PathValue(), "C:\\X;C:\\A");
  EXPECT_EQ(Value("LIB"), "C:\\Y");
}

TEST_F(Script, ScriptThatRunsItselfStopsAtTheDepthLimit) {
  drive.WriteFile("SELF.TXT", "/SCR=SELF.TXT\r\n");
  SetPath("C:\\X");
  Run("/SCR=SELF.TXT");
  std::string expected;
  for (int i = 0; i <= kScriptDepthLimit; ++i) expected += "\r\nProcessing Script...SELF.TXT";
  expected += "\r\nERROR: Scripts nested too deeply (at most 16 levels).";
  EXPECT_EQ(frontend.transcript, expected + Listing("C:\\X"));
  EXPECT_EQ(StandardBeeps(), 1u);
  EXPECT_EQ(interpreter.scriptDepth, 0);
}

TEST_F(Script, ScriptsRunningEachOtherStopAtTheDepthLimit) {
  drive.WriteFile("ONE.TXT", "/SCR=TWO.TXT\r\n");
  drive.WriteFile("TWO.TXT", "+C:\\A\r\n/SCR=ONE.TXT\r\n+C:\\B\r\n");
  SetPath("C:\\X");
  Run("/SCR=ONE.TXT");
  EXPECT_EQ(Occurrences(frontend.transcript, "Processing Script..."),
            static_cast<std::size_t>(kScriptDepthLimit + 1));
  EXPECT_EQ(Occurrences(frontend.transcript, "Scripts nested too deeply"), 1u);
  // TWO.TXT ran at every second level, and each run finished its lines.
  std::string expected = "C:\\X";
  for (int i = 0; i < kScriptDepthLimit / 2; ++i) expected += ";C:\\A";
  for (int i = 0; i < kScriptDepthLimit / 2; ++i) expected += ";C:\\B";
  EXPECT_EQ(PathValue(), expected);
  EXPECT_EQ(interpreter.scriptDepth, 0);
}

// ONE.TXT runs TWO.TXT in its middle; the line goes on after ONE.TXT. The
// interrupt is asked before each script line and at each script's end:
// calls 1, 2 (ONE), 3, 4, 5 (TWO), 6, 7 (ONE).
TEST_F(Script, AnInterruptStopsTheWholeCommandLineAtTheNextScriptLine) {
  struct Case {
    int stopAtCall;  // 0: never
    const char* path;
  };
  const Case cases[] = {
      {0, "C:\\DOS;C:\\A;C:\\B;C:\\X;C:\\C;C:\\Y"},
      {1, "C:\\DOS"},
      {3, "C:\\DOS;C:\\A"},
      {4, "C:\\DOS;C:\\A;C:\\B"},
      {6, "C:\\DOS;C:\\A;C:\\B;C:\\X"},
  };
  drive.WriteFile("ONE.TXT", "+C:\\A\r\n/SCR=TWO.TXT\r\n+C:\\C\r\n");
  drive.WriteFile("TWO.TXT", "+C:\\B\r\n+C:\\X\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopAtCall);
    SetPath("C:\\DOS");
    frontend.beeps.clear();
    int calls = 0;
    interpreter.interruptRequested = [&] { return ++calls == c.stopAtCall; };
    Run("/SCR=ONE.TXT +C:\\Y");
    EXPECT_EQ(PathValue(), c.path);
    const std::size_t errors = Occurrences(frontend.transcript, std::string(kScriptInterrupted));
    EXPECT_EQ(errors, c.stopAtCall == 0 ? 0u : 1u);
    EXPECT_EQ(StandardBeeps(), errors);
    // The stop is asked for once; nothing asks again after it.
    EXPECT_EQ(calls, c.stopAtCall == 0 ? 7 : c.stopAtCall);
    EXPECT_TRUE(frontend.transcript.ends_with(Listing(c.path)));
    EXPECT_EQ(interpreter.scriptDepth, 0);
  }
}

TEST_F(Script, AnInterruptedLineDoesNotStopTheNextOne) {
  drive.WriteFile("S.TXT", "+C:\\A\r\n");
  SetPath("C:\\DOS");
  bool interrupt = true;
  interpreter.interruptRequested = [&] { return interrupt; };
  Run("/SCR=S.TXT");
  interrupt = false;
  Run("/SCR=S.TXT +C:\\B");
  EXPECT_EQ(PathValue(), "C:\\DOS;C:\\A;C:\\B");
}

// A script that runs others several times grows as a power of its calls
// (three calls a line give 3^16 scripts within the depth limit), unless the
// bound on the lines of one command line ends them.
TEST_F(Script, ScriptWorkOfOneCommandLineIsBounded) {
  std::string calls = "+C:\\A\r\n";
  for (int i = 0; i < 10; ++i) calls += "/SCR=TEN.TXT\r\n";
  drive.WriteFile("CALLS.TXT", calls);
  drive.WriteFile("TEN.TXT", Repeated("/N\r\n", 10));
  interpreter.scriptLineLimit = 40;
  SetPath("C:\\X");
  Run("/SCR=CALLS.TXT +C:\\Y");
  // 1 + 10 + 1 + 10 + 1 + 10 + 1 + 6 lines ran: four of the ten calls.
  EXPECT_EQ(Occurrences(frontend.transcript, "Processing Script...TEN.TXT"), 4u);
  const std::string error =
      "\r\nERROR: Scripts stopped: one command line may run at most 40 script lines.";
  EXPECT_EQ(Occurrences(frontend.transcript, error), 1u);
  // The stop ends the rest of the command line too; what ran is stored.
  EXPECT_TRUE(frontend.transcript.ends_with(error + Listing("C:\\X;C:\\A"))) << frontend.transcript;
  EXPECT_EQ(interpreter.scriptDepth, 0);

  // The count starts again with the next command line: two scripts of 20
  // lines each, exactly the bound.
  drive.WriteFile("T20.TXT", Repeated("/N\r\n", 19) + "+C:\\B\r\n");
  Run("/SCR=T20.TXT /SCR=T20.TXT");
  EXPECT_EQ(frontend.transcript.find("ERROR"), std::string::npos) << frontend.transcript;
  EXPECT_EQ(PathValue(), "C:\\X;C:\\A;C:\\B;C:\\B");
}

TEST_F(Script, RunScriptCanBeCalledDirectly) {
  drive.WriteFile("S.TXT", "+C:\\A\r\n");
  SetPath("C:\\X");
  LoadList(engine);
  interpreter.RunScript("S.TXT");
  StoreList(engine);
  EXPECT_EQ(PathValue(), "C:\\X;C:\\A");
}

}  // namespace
}  // namespace corvane::testing
