// corvane-dos run against DOSBox itself: the environment a session gets and
// what DOSBox cannot carry of it, the search order against which, exit
// statuses, batch files, time-outs. Each session takes DOSBox about 0.7 s
// to start, so tables share a session where they can. Every run leaves no
// private folder behind and no ~/.dosbox in the test's home.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "app/DosSessionProcess.h"
#include "platform/dosbox/DosBoxSession.h"
#include "platform/machine/folder/DefaultMachine.h"
#include "support/TempFolder.h"
#include "support/TextLines.h"
#include "support/XvfbSession.h"
#include "tool/DosBoxPrograms.h"

namespace corvane::testing {
namespace {

// Runs corvane-dos sessions on a machine made for the test and compares exit status, standard
// output and standard error with what the tool promises. A test calls Make first, which creates
// the machine and sets driveC_, then Write to place programs on that drive, then Run or Dos to
// start the tool. Run puts the run command in front and hands over to Dos, which adds the machine
// and the temporary folder and looks for leftovers afterwards. The signal test starts the binary
// itself, because it needs the process id while the session is still running.
class DosBoxRunTest : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so a host without DOSBox reports
  // skipped tests and not failed ones.
  void SetUp() override {
    if (!HostProgramInstalled(kDosBoxProgram)) {
      GTEST_SKIP() << "dosbox is not installed (Debian package dosbox): no DOSBox session can run";
    }
  }

  // Keeps the host path of drive C, below which Write places its files. tmp_ is created here
  // because Dos calls is_empty on it, which throws for a folder that does not exist.
  void Make(const DefaultMachineOptions& options = {}) {
    auto made = CreateDefaultMachine(folder_, options);
    ASSERT_TRUE(made) << made.error();
    driveC_ = made.value().drives().at('C');
    std::filesystem::create_directories(tmp_);
  }
  // Takes a path relative to drive C, with host separators, and makes the folders on the way.
  // Binary mode keeps program bytes and CR LF pairs as given. An existing file is replaced, which
  // the errorlevel test relies on when it rewrites LEVEL.COM.
  void Write(const std::filesystem::path& relative, std::string_view bytes) {
    const auto file = driveC_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
  }
  // Puts the machine in front of the command, so Run({"HELLO"}) reaches the tool as --machine
  // FOLDER run HELLO. Both leftover checks come after the tool has returned and apply to failing
  // runs too.
  DosRun Dos(std::vector<std::string> arguments, std::vector<std::string> extra = {}) {
    arguments.insert(arguments.begin(), {"--machine", folder_.string()});
    // Sends the session's temporary files to tmp_, the folder checked for leftovers below; without
    // it that check would look in the wrong place.
    extra.push_back("TMPDIR=" + tmp_.string());
    DosRun run = RunDosTool(temp_.root(), arguments, extra);
    EXPECT_TRUE(std::filesystem::is_empty(tmp_)) << "a session's private folder is left";
    EXPECT_FALSE(std::filesystem::exists(temp_.root() / "home" / ".dosbox"));
    return run;
  }
  DosRun Run(std::vector<std::string> arguments, std::vector<std::string> extra = {}) {
    arguments.insert(arguments.begin(), "run");
    return Dos(std::move(arguments), std::move(extra));
  }
  // Reads the whole log as bytes. A log that does not exist gives an empty string, so a search in
  // it simply finds nothing.
  std::string Log() {
    std::ifstream in(folder_ / "programs.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Must stay the first member: folder_ and tmp_ are initialised from it, and members are
  // initialised in the order of their declaration.
  TempFolder temp_{"corvane-dosbox"};
  std::filesystem::path folder_ = temp_.root() / "machine";
  std::filesystem::path tmp_ = temp_.root() / "tmp";
  std::filesystem::path driveC_;
};

// Compares three views of one environment: what the machine means to pass on, what a program in
// DOSBox sees, and what the tool reports on standard error.
TEST_F(DosBoxRunTest, EveryVariableDosBoxCannotCarryIsNamed) {
  DefaultMachineOptions options;
  // Large enough for the 1500-character value and the twelve fillers on the machine's side, so
  // that whatever is missing later was lost on the way into DOSBox.
  options.shellEnvironmentSize = 8192;
  options.shellEnvironment = {"COMSPEC=C:\\DOS\\COMMAND.COM",
                              "PROMPT=$P$G",
                              "PATH=C:\\DOS;C:\\TOOLS",
                              "TEMP=C:\\TEMP",
                              "windir=C:\\WINDOWS",
                              "PCT=50%OFF",
                              "GT=A>B",
                              "TRAIL=abc  ",
                              "LONG=" + std::string(1500, 'L')};
  // Twelve fillers, FILL10 to FILL21. Each is 97 characters and a zero byte, 1176 bytes together,
  // which alone is more than the 1.1 KB that DOSBox's environment holds.
  for (int i = 10; i < 22; ++i) {
    options.shellEnvironment.push_back("FILL" + std::to_string(i) + "=" + std::string(90, 'f'));
  }
  Make(options);
  // ECHO OFF keeps prompts and command lines out of the output, which is then read as NAME=value
  // lines.
  Write("SHOWSET.BAT", "@ECHO OFF\r\nSET\r\n");
  const DosRun meant = Dos({"env"});
  ASSERT_EQ(meant.code, 0) << meant.err;

  const DosRun run = Run({"SHOWSET"});
  EXPECT_EQ(run.code, 0) << run.err;
  std::map<std::string, std::string> seen;  // what the program's SET printed
  for (const std::string& line : TextLines(run.out)) {
    // The first equals sign divides the line, so a value may contain further ones.
    seen[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  }
  std::map<std::string, std::string> named;  // name: how, from standard error
  const std::string prefix = "corvane-dos: DOSBox: ";
  for (const std::string& line : TextLines(run.err)) {
    // rfind from position 0 tests for a prefix. A line of another kind ends the test here, since
    // the split below would make a wrong name of it.
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    const std::string rest = line.substr(prefix.size());
    // The name ends at the first blank; the rest is the explanation, as in TRAIL and "changed:
    // DOSBox stripped its trailing blanks".
    named[rest.substr(0, rest.find(' '))] = rest.substr(rest.find(' ') + 1);
  }

  // A row reads "changed" where the program still gets the variable in another form, and "lost"
  // where it gets none. PCT shows the first: 50%OFF arrives as 50OFF.
  const std::pair<const char*, const char*> expected[] = {
      {"windir", "changed: its name was upper-cased to WINDIR"},
      {"PCT", "changed: DOSBox read % in its value as batch syntax: it holds \"50OFF\""},
      {"GT",
       "lost: not set, since DOSBox's shell reads | < > in its value as a pipe or "
       "redirection"},
      {"TRAIL", "changed: DOSBox stripped its trailing blanks"},
      {"LONG", "lost: its value is longer than DOSBox carries (1022 characters)"},
  };
  for (const auto& [name, how] : expected) {
    SCOPED_TRACE(name);
    EXPECT_EQ(named[name], how);
  }
  // The session's own shell replaces the machine's COMSPEC. This one difference is expected and
  // not reported, which is why the loop below passes over it.
  EXPECT_EQ(seen["COMSPEC"], "Z:\\COMMAND.COM");
  EXPECT_EQ(seen["PATH"], "C:\\DOS;C:\\TOOLS");
  // The machine defines no BLASTER, so the one DOSBox sets for its emulated sound card must not
  // show up in the program's environment.
  EXPECT_FALSE(seen.contains("BLASTER"));
  EXPECT_FALSE(named.contains("COMSPEC"));
  // The block overflows: the last ones are lost, and said to be.
  EXPECT_EQ(named["FILL21"], "lost: DOSBox's environment (about 1.1 KB) is full");
  // Nothing in silence: every variable arrived as it was, or is named.
  for (const std::string& text : TextLines(meant.out)) {
    const std::string name = text.substr(0, text.find('='));
    if (name == "COMSPEC") continue;
    const auto arrived = seen.find(name);
    // The lookup is case-sensitive: windir arrives as WINDIR, so it does not count as intact and
    // has to be named. The + 1 steps over the equals sign.
    const bool intact = arrived != seen.end() && arrived->second == text.substr(name.size() + 1);
    // On two truth values "not equal" is an exclusive or. It fails when a variable was altered
    // without a report, and also when one that arrived intact is reported.
    EXPECT_NE(intact, named.contains(name)) << name;
  }
}

// Asks which for a name and lets DOSBox run the same name. Every program prints its own path, so
// the output tells which of several candidates was started.
TEST_F(DosBoxRunTest, DosBoxRunsWhatWhichNamesSaveForTheDocumentedLimits) {
  DefaultMachineOptions options;
  options.shellEnvironment = {"COMSPEC=C:\\DOS\\COMMAND.COM", "PATH=C:\\P1;C:\\P2;C:\\P3;C:\\P4"};
  Make(options);
  // The @ suppresses the echo of the command line, leaving the identity as the one line the batch
  // file prints.
  const auto bat = [](std::string_view identity) {
    return "@ECHO " + std::string(identity) + "\r\n";
  };
  // The identities are paths without the drive, so they can be compared with which's answer once
  // its first three characters are cut off.
  Write("P1/R1.COM", ComPrinting("P1\\R1.COM"));
  Write("P1/R1.EXE", ExePrinting("P1\\R1.EXE"));
  Write("P1/R2.EXE", ExePrinting("P1\\R2.EXE"));
  Write("P1/R2.BAT", bat("P1\\R2.BAT"));
  Write("P1/R3.BAT", bat("P1\\R3.BAT"));
  Write("P2/R3.COM", ComPrinting("P2\\R3.COM"));
  Write("WORK/R4.BAT", bat("WORK\\R4.BAT"));
  Write("P1/R4.COM", ComPrinting("P1\\R4.COM"));
  Write("P2/R5.EXE", ExePrinting("P2\\R5.EXE"));
  Write("P1/R6.COM", ComPrinting("P1\\R6.COM"));
  Write("P1/R6.BAT", bat("P1\\R6.BAT"));
  Write("P3/longprogram.com", ComPrinting("P3\\longprogram.com"));
  Write("P4/twolong-b.com", ComPrinting("P4\\twolong-b.com"));
  Write("P4/twolong-a.com", ComPrinting("P4\\twolong-a.com"));
  // A link that leads out of the drive: Corvane's DOS side does not follow
  // it, DOSBox does.
  const auto outside = temp_.root() / "outside" / "R7.COM";
  std::filesystem::create_directories(outside.parent_path());
  std::ofstream(outside, std::ios::binary) << ComPrinting("OUTSIDE\\R7.COM");
  std::filesystem::create_symlink(outside, driveC_ / "P1" / "R7.COM");
  Write("P2/R7.COM", ComPrinting("P2\\R7.COM"));

  // How DOSBox's choice relates to which's: the same file, either of two files with colliding
  // aliases, or a different file on purpose.
  enum class Row { Plain, AliasOrder, LinkFollowed };
  struct Case {
    std::string name;
    std::string which;  // what which names first
    Row row;
  };
  // The order matters: the driver starts the names in this order, and line i of its output is
  // checked against row i.
  const Case cases[] = {
      {"R1", "C:\\P1\\R1.COM", Row::Plain},    // .COM before .EXE
      {"R2", "C:\\P1\\R2.EXE", Row::Plain},    // .EXE before .BAT
      {"R3", "C:\\P1\\R3.BAT", Row::Plain},    // an earlier folder before a better extension
      {"R4", "C:\\WORK\\R4.BAT", Row::Plain},  // the current directory first
      {"R5", "C:\\P2\\R5.EXE", Row::Plain},
      {"R6.BAT", "C:\\P1\\R6.BAT", Row::Plain},          // a name with its extension
      {"LONGPR~1", "C:\\P3\\LONGPR~1.COM", Row::Plain},  // the only alias of its kind
      {"TWOLON~1", "C:\\P4\\TWOLON~1.COM", Row::AliasOrder},
      {"R7", "C:\\P2\\R7.COM", Row::LinkFollowed},
  };
  // One session runs every row: each through DOSBox's own shell, from the
  // current directory, with PATH as run gave it.
  std::string driver = "@ECHO OFF\r\n";
  // The separate shell brings control back to the driver. A batch file named on a line without
  // CALL would replace the driver, and the rows after it would not run.
  for (const Case& c : cases) driver += "Z:\\COMMAND.COM /C " + c.name + "\r\n";
  Write("WORK/DRIVER.BAT", driver);
  const DosRun run = Run({"--cwd", "C:\\WORK", "DRIVER"});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> ran = TextLines(run.out);
  // One line per row is what makes the index match below valid; a missing or extra line would
  // shift the rows that follow.
  ASSERT_EQ(ran.size(), std::size(cases)) << run.out;

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // Uses the same current directory as the driver, since R4 is found there before PATH is
    // searched.
    const DosRun which = Dos({"which", "--cwd", "C:\\WORK", c.name});
    ASSERT_EQ(which.code, 0) << which.err;
    EXPECT_EQ(TextLines(which.out).front(), c.which);
    switch (c.row) {
      case Row::Plain: {
        // The same file: the host name behind which's DOS name.
        std::string host = c.which.substr(3);
        // which answers with the alias, while the program was written with its host name as
        // identity.
        if (c.name == "LONGPR~1") host = "P3\\longprogram.com";
        EXPECT_EQ(ran[i], host);
        break;
      }
      case Row::AliasOrder:
        // Corvane and DOSBox each number the two aliases in their own
        // order: DOSBox runs one of the two, not necessarily which's.
        EXPECT_TRUE(ran[i] == "P4\\twolong-a.com" || ran[i] == "P4\\twolong-b.com") << ran[i];
        break;
      case Row::LinkFollowed:
        EXPECT_EQ(ran[i], "OUTSIDE\\R7.COM");
        break;
    }
  }
}

// There is one long name in the folder, so the right program runs, yet the warning is still given.
// It goes to standard error and leaves the output and the exit status alone.
TEST_F(DosBoxRunTest, AProgramNamedByAnAliasRunsWithAWarning) {
  Make();
  Write("UTIL/longprogram.com", ComPrinting("long"));
  const DosRun run = Run({"C:\\UTIL\\LONGPR~1.COM"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "long\r\n");
  EXPECT_EQ(run.err,
            "corvane-dos: warning: C:\\UTIL\\LONGPR~1.COM names the 8.3 alias LONGPR~1.COM of the "
            "long host name longprogram.com; DOSBox numbers such aliases in its own order and may "
            "run another file\n");
}

// Takes both ends of the byte range and a value between them; 255 would show a status that is cut
// short or read as negative.
TEST_F(DosBoxRunTest, AProgramsErrorlevelIsTheExitStatus) {
  Make();
  for (const int level : {0, 42, 255}) {
    SCOPED_TRACE(level);
    Write("UTIL/LEVEL.COM", ComReturning(static_cast<uint8_t>(level)));
    const DosRun run = Run({"--cwd", "C:\\UTIL", "LEVEL"});
    EXPECT_EQ(run.code, level) << run.err;
    // Nothing of DOSBox's own start-up text may mix with the program's output, not even for a
    // program that prints nothing.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
  }
  // DOSBox's own messages go to the machine's log.
  EXPECT_NE(Log().find("DOSBox version"), std::string::npos);
}

// PAUSE would hold the session if it waited for a real key. LEVEL's 42 and the line after CALL are
// there to show what does not come through.
TEST_F(DosBoxRunTest, ABatchFileRunsWithoutInputAsFarAsDosBoxLetsIt) {
  Make();
  Write("UTIL/LEVEL.COM", ComReturning(42));
  Write("UTIL/INNER.BAT", "@ECHO inner\r\n");
  Write("UTIL/OUTER.BAT",
        "@ECHO OFF\r\nECHO before\r\nPAUSE\r\nECHO after pause\r\nLEVEL\r\nCALL INNER\r\n"
        "ECHO after call\r\n");
  const DosRun run = Run({"--cwd", "C:\\UTIL", "OUTER"});
  // DOSBox 0.74 loses a batch file's errorlevel under COMMAND.COM /C, and
  // ends the batch that CALLs another when the other ends.
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(TextLines(run.out), (std::vector<std::string>{"before", "Press any key to continue.",
                                                          "after pause", "inner"}));
}

// The program is a jump to itself, so nothing but the time-out can end the session. The 20 seconds
// leave room for starting and stopping DOSBox and still catch a tool that goes on waiting.
TEST_F(DosBoxRunTest, AProgramThatDoesNotEndIsEndedAtItsTimeOut) {
  Make();
  Write("UTIL/LOOP.COM", ComLooping());
  const auto start = std::chrono::steady_clock::now();
  const DosRun run = Run({"--timeout", "1.5", "--cwd", "C:\\UTIL", "LOOP"});
  EXPECT_EQ(run.code, 126);
  EXPECT_EQ(run.err, "corvane-dos: LOOP did not end within its time-out; DOSBox was ended\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // Its task and its record are gone.
  EXPECT_TRUE(!std::filesystem::exists(folder_ / "programs") ||
              std::filesystem::is_empty(folder_ / "programs"));
}

// With --timeout 0 the endless program must still be running when the signal arrives; the tool
// then has to end DOSBox and clear its record and private folder before it dies.
TEST_F(DosBoxRunTest, ASignalThatEndsRunEndsDosBoxFirst) {
  Make();
  Write("UTIL/LOOP.COM", ComLooping());
  std::vector<std::string> environment = ChildEnvironment(temp_.root());
  environment.push_back("TMPDIR=" + tmp_.string());
  std::vector<std::string> arguments = {
      DosToolBinary().string(), "--machine", folder_.string(), "run", "--timeout", "0",
      "C:\\UTIL\\LOOP.COM"};
  // These arrays point into the strings above, which must not change until the process is started.
  // posix_spawn finds the end of each by its null pointer.
  std::vector<char*> argv, envp;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::filesystem::create_directories(temp_.root() / "home");
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
  // Once DOSBox runs the program, its task is recorded.
  const auto records = folder_ / "programs";
  // Waits in steps of 10 ms, at least 10 seconds in total, and goes on as soon as a record
  // appears.
  for (int i = 0;
       i < 1000 && (!std::filesystem::exists(records) || std::filesystem::is_empty(records)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(std::filesystem::is_empty(records));
  std::ifstream record(std::filesystem::directory_iterator(records)->path());
  pid_t dosbox = -1;
  record >> dosbox;
  // Guards the kill below: a process id of 0 or less would address a group of processes and not
  // DOSBox.
  ASSERT_GT(dosbox, 0);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  // The tool must die of SIGTERM itself and not exit with a status of its own, so that its parent
  // can see it was interrupted.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  // Signal 0 sends nothing and just asks whether the process exists; a result other than 0 means
  // that it is gone.
  EXPECT_NE(kill(dosbox, 0), 0) << "DOSBox still runs";
  EXPECT_TRUE(std::filesystem::is_empty(records));
  EXPECT_TRUE(std::filesystem::is_empty(tmp_));
}

// The virtual display has to outlive the run, so the server is a local of the test. A host that
// cannot provide one skips the test.
TEST_F(DosBoxRunTest, ShownOnAReachableDisplayTheSessionRunsInAWindow) {
  XvfbSession server(std::vector<std::string>{});
  if (auto skip = server.SkipReason()) GTEST_SKIP() << *skip;
  Make();
  Write("HELLO.COM", ComPrinting("hello"));
  // DOSBox's SDL fails at once where it cannot open its window there.
  const DosRun run = Run({"--show", "normal", "HELLO"}, {"DISPLAY=" + server.display()});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "hello\r\n");
}

// 127 stands for a program that is not found, 125 for the other failures here. Messages are
// compared whole, and standard output must stay empty.
TEST_F(DosBoxRunTest, EachFailureHasItsExitStatusAndMessage) {
  Make();
  Write("HELLO.COM", ComPrinting("hello"));
  // A dosbox that ends at once, as one that cannot start does.
  const auto broken = temp_.root() / "broken";
  std::filesystem::create_directories(broken);
  // It exits with 0 on purpose: a successful exit of DOSBox is not enough, the tool must also find
  // the result of the session.
  std::ofstream(broken / "dosbox") << "#!/bin/sh\nexit 0\n";
  std::filesystem::permissions(broken / "dosbox", std::filesystem::perms::owner_all);
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> extra;
    int code;
    std::string err;
  };
  // The rows that set PATH hide the installed DOSBox, once with a folder that does not exist and
  // once with the stub. The row without arguments leaves the bare run command.
  const Case cases[] = {
      {{"NOSUCH"}, {}, 127, "corvane-dos: NOSUCH: program not found\n"},
      {{"HELLO"},
       {"PATH=/nonexistent"},
       125,
       "corvane-dos: DOSBox is not installed (install the Debian package dosbox)\n"},
      {{}, {}, 125, "corvane-dos: run needs a PROGRAM\n"},
      {{"HELLO"},
       {"PATH=" + broken.string()},
       125,
       "corvane-dos: the DOS session failed: DOSBox left no result (its messages are in the "
       "machine's programs.log)\n"},
      {{"--timeout", "soon", "HELLO"},
       {},
       125,
       "corvane-dos: --timeout soon: not a number of seconds\n"},
      {{"HELLO", "A>B"},
       {},
       125,
       "corvane-dos: A>B: DOSBox's shell would read % | < > or a line end in it\n"},
      {{"--cwd", "C:\\NOPE", "HELLO"},
       {},
       125,
       "corvane-dos: C:\\NOPE: no such directory on the machine\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const DosRun run = Run(c.arguments, c.extra);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace corvane::testing
