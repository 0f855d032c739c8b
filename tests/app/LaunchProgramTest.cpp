// The launch bridge end to end: corvane-dos asks a running corvane --batch to
// start programs, a mapped host program really runs where the request says,
// and the shared environment is seen from both sides.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/AppMachine.h"
#include "app/CorvaneProcess.h"
#include "app/DosSessionProcess.h"
#include "platform/text/Profile.h"

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

// Writes where it runs, its show command and its arguments into the file
// named by its first argument.
constexpr std::string_view kRecorder =
    "out=$1; shift\n"
    "{ echo \"dir=$PWD\"; echo \"show=$CORVANE_SHOW\"; for a in \"$@\"; do echo \"arg=$a\"; done; }"
    " > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";

// Flattens each launch to "command line | directory | show | result", so that a test can compare a
// launch as one string.
std::vector<std::string> Launches(const JsonValue& result) {
  std::vector<std::string> launches;
  for (const JsonValue& item : result.Find("launches")->Items()) {
    launches.push_back(item.Find("commandLine")->AsString() + " | " +
                       item.Find("directory")->AsString() + " | " +
                       std::to_string(static_cast<int>(item.Find("show")->AsNumber())) + " | " +
                       std::to_string(static_cast<int>(item.Find("result")->AsNumber())));
  }
  return launches;
}

// Keeps the strings that begin with _WIN, which covers the request variables and the answer and
// leaves out the rest of the environment.
std::vector<std::string> RequestStrings(const JsonValue& result) {
  std::vector<std::string> strings;
  for (const std::string& text : Strings(*result.Find("environment"))) {
    if (text.rfind("_WIN", 0) == 0) strings.push_back(text);
  }
  return strings;
}

class LaunchProgramTest : public ::testing::Test {
 protected:
  // Maps drive D to a folder of the test and NOTEPAD.EXE to the recorder script. The recording's
  // path is the script's first argument, which it shifts away; whatever the launch passes comes
  // after it and is written down. Both paths are quoted in the profile entry, so blanks in them
  // would not split them.
  LaunchProgramTest() {
    driveD_ = machine_.root() / "d";
    std::filesystem::create_directories(driveD_ / "DATA");
    const auto ini = machine_.machine().machineIni();
    EXPECT_TRUE(WritePrivateProfileString("Drives", "D", driveD_.string(), ini));
    AppMachine::WriteHostFile(machine_.root() / "rec.sh", std::string(kRecorder));
    EXPECT_TRUE(WritePrivateProfileString(
        "Programs", "NOTEPAD.EXE",
        "sh '" + (machine_.root() / "rec.sh").string() + "' '" + Recording().string() + "'", ini));
    machine_.WriteSetting("WXPriority", "1");
  }

  std::filesystem::path Recording() const { return machine_.root() / "launched"; }
  // Waits up to about ten seconds. The recorder writes to a .tmp file and then moves it, so a
  // recording that exists is complete. It is removed after reading, so that the next call waits
  // for the next program and does not read the old one.
  std::string Recorded() {
    for (int i = 0; i < 1000 && !std::filesystem::exists(Recording()); ++i)
      std::this_thread::sleep_for(10ms);
    std::string text = AppMachine::ReadHostFile(Recording());
    std::filesystem::remove(Recording());
    return text;
  }
  std::unique_ptr<CorvaneProcess> StartCorvane() {
    auto program =
        std::make_unique<CorvaneProcess>(machine_.BatchArguments(), machine_.ErrorFile());
    EXPECT_TRUE(program->Result()) << program->ErrorOutput();
    return program;
  }
  // Runs corvane-dos as a process of its own. It shares nothing with the running Corvane but the
  // machine folder, which is what these tests are about.
  DosRun Dos(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--machine", machine_.folder().string()});
    return RunDosTool(machine_.root(), arguments);
  }
  // The recorder reports a real host folder, so links in the path of the temporary folder are
  // resolved before the two are compared.
  std::string HostFolder(std::string_view relative) {
    return std::filesystem::canonical(machine_.machine().drives().at('C') / relative).string();
  }

  AppMachine machine_;
  std::filesystem::path driveD_;
};

TEST_F(LaunchProgramTest, RequestsFromADosSessionAreServedAsTheBridgeSays) {
  auto corvane = StartCorvane();
  const std::string d = std::filesystem::canonical(driveD_).string();
  struct Case {
    std::vector<std::string> options;
    std::string launch;  // command line | directory | show | result (r: a handle)
    std::string folder;  // where the host program ran
  };
  // The order of the rows matters, because all of them run against one Corvane. The --cwd rows
  // come last, and D:\DATA stays the current directory for the launches after the loop.
  const Case cases[] = {
      {{}, "NOTEPAD | C:\\PTH | 5", HostFolder("PTH")},
      {{"--show", "x"}, "NOTEPAD | C:\\PTH | 3", HostFolder("PTH")},
      {{"--show", "Hidden"}, "NOTEPAD | C:\\PTH | 0", HostFolder("PTH")},
      {{"--show", "Normal"}, "NOTEPAD | C:\\PTH | 7", HostFolder("PTH")},
      {{"--show", "Show"}, "NOTEPAD | C:\\PTH | 5", HostFolder("PTH")},
      // The directory of D changes; the current drive stays C.
      {{"--cwd", "d:\\data"}, "NOTEPAD | C:\\PTH | 5", HostFolder("PTH")},
      {{"--cwd", "D:\\DATA"}, "NOTEPAD | D:\\DATA | 5", d + "/DATA"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"winexec"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("NOTEPAD");
    SCOPED_TRACE(c.launch);
    const DosRun run = Dos(arguments);
    EXPECT_EQ(run.code, 0) << run.err;
    // corvane-dos prints the WinExec result. The handle differs from run to run, so it is read
    // here and used below to check that the block and the launch report hold the same number.
    const int handle = std::atoi(run.out.c_str());
    EXPECT_GE(handle, 32) << run.out;
    // The show number is the last word of the expected launch: "NOTEPAD | C:\PTH | 3" gives "3",
    // which the program must also have seen in CORVANE_SHOW.
    const std::string show = c.launch.substr(c.launch.rfind(' ') + 1);
    EXPECT_EQ(Recorded(), "dir=" + c.folder + "\nshow=" + show + "\n");
    // Of the four only the answer is left, and the run saw one program start.
    JsonValue result = corvane->Request(R"({"type":"timer"})");
    EXPECT_EQ(RequestStrings(result),
              std::vector<std::string>{"_WINEXRT=" + std::to_string(handle)});
    // The timer answer holds this case's launch alone, since each launch is reported once and the
    // previous case's request took its own.
    EXPECT_EQ(Launches(result),
              std::vector<std::string>{c.launch + " | " + std::to_string(handle)});
    EXPECT_TRUE(FieldText(result, "transcript").find("NOTEPAD") == std::string::npos);
  }
  // From D:\DATA a relative file is a path on D.
  const DosRun edit = Dos({"winexec", "NOTEPAD", "NOTES.TXT", "..\\README"});
  EXPECT_EQ(edit.code, 0) << edit.err;
  // The bare file name is passed as typed, since the program already runs in that folder.
  // ..\README is worked out from D:\DATA to D:\README and passed as its host path.
  EXPECT_EQ(Recorded(), "dir=" + d + "/DATA\nshow=5\narg=NOTES.TXT\narg=" + d + "/README\n");

  const DosRun missing = Dos({"winexec", "NOSUCH.EXE"});
  // The exit code 1 says that WinExec failed, and the printed 2 is its error: file not found.
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.out, "2\n");
  JsonValue result = corvane->Request(R"({"type":"timer"})");
  EXPECT_EQ(RequestStrings(result), std::vector<std::string>{"_WINEXRT=2"});
  // The last entry is checked because no request was made since the NOTES.TXT launch, so this
  // answer reports that launch as well.
  EXPECT_EQ(Launches(result).back(), "NOSUCH.EXE | D:\\DATA | 5 | 2");
  corvane->CloseInput();
  EXPECT_EQ(corvane->Wait(), 0);
}

TEST_F(LaunchProgramTest, ABatchTimerRequestServesARequestLeftInTheBlock) {
  // Replaces the value from the fixture's constructor, and has to be written before Corvane
  // starts.
  machine_.WriteSetting("WXPriority", "600");  // the real timer stays out of the way
  auto corvane = StartCorvane();
  // set stores the request variable and returns; unlike winexec it does not wait for an answer, so
  // the request stays in the block until the tick below.
  EXPECT_EQ(Dos({"set", "_WINEXEC=NOTEPAD /X"}).code, 0);
  JsonValue result = corvane->Request(R"({"type":"timer"})");
  ASSERT_EQ(Launches(result).size(), 1u);
  // The first 26 characters run up to and including the last " | ". The handle after them is left
  // out because it changes from run to run.
  EXPECT_EQ(Launches(result)[0].substr(0, 26), "NOTEPAD /X | C:\\PTH | 5 | ");
  EXPECT_EQ(Recorded(), "dir=" + HostFolder("PTH") + "\nshow=5\narg=/X\n");
  // Reported once.
  EXPECT_TRUE(Launches(corvane->Request(R"({"type":"timer"})")).empty());
  corvane->CloseInput();
  EXPECT_EQ(corvane->Wait(), 0);
}

// The editor the Open dialog's Edit starts is reported as the bridge's
// starts are, once.
TEST_F(LaunchProgramTest, TheEditorOfTheOpenDialogIsAmongTheLaunches) {
  auto corvane = StartCorvane();
  // Menu 1005 brings up the Open dialog, the file request fills in the name, and the click on 305
  // presses Edit. Each step needs the one before it.
  corvane->Request(R"({"type":"menu","id":1005})");
  corvane->Request(R"({"type":"file","name":"AUTOWIN.PTH"})");
  JsonValue edited = corvane->Request(R"({"type":"click","id":305})");
  const std::vector<std::string> launches = Launches(edited);
  ASSERT_EQ(launches.size(), 1u);
  // The number starts three characters after the last " | " begins, so the text before it can be
  // compared exactly and the handle by its range.
  const std::size_t handle = launches[0].rfind(" | ") + 3;
  EXPECT_EQ(launches[0].substr(0, handle), "NOTEPAD C:\\PTH\\AUTOWIN.PTH | C:\\PTH | 5 | ");
  EXPECT_GE(std::atoi(launches[0].substr(handle).c_str()), 32) << launches[0];
  // The editor is given the DOS name C:\PTH\AUTOWIN.PTH, but the program receives the host path
  // with the file's real lower-case name.
  EXPECT_EQ(Recorded(),
            "dir=" + HostFolder("PTH") + "\nshow=5\narg=" + HostFolder("PTH") + "/autowin.pth\n");
  EXPECT_TRUE(Launches(corvane->Request(R"({"type":"timer"})")).empty());
  corvane->CloseInput();
  EXPECT_EQ(corvane->Wait(), 0);
}

// A host program gets nothing that names a place outside the drives: a
// plain argument is held to a closed rule, and the launch answers 3 (path
// not found) with the reason in programs.log when it breaks it.
TEST_F(LaunchProgramTest, ArgumentsThatNameHostPlacesOutsideTheDrivesAreRefused) {
  const std::filesystem::path pth = machine_.machine().drives().at('C') / "PTH";
  // OUT looks like a plain name in PTH but leads to a host folder outside the drives, so a check
  // of the argument's letters alone would let it through.
  std::filesystem::create_symlink("/etc", pth / "OUT");
  auto corvane = StartCorvane();
  struct Case {
    std::string argument;
    std::string why;  // empty: passed as typed
  };
  // A single DOS switch such as /E:1024 passes, while -I/usr/include is refused for the '/' inside
  // it. For an argument with '=' the value is judged too: X=/NOLOGO passes as a switch,
  // --output=.. is refused for its '..', and --in=OUT is followed through the link.
  const Case cases[] = {
      {"../../../../../../etc/shadow", "a part of it is '..'"},
      {"..", "a part of it is '..'"},
      {"/etc/shadow", "it holds a '/' that is no DOS switch's"},
      {"/", "it holds a '/' that is no DOS switch's"},
      {"http://example.com/x", "it is a URL"},
      {"file:etc/shadow", "it is a URL"},
      {"FILE:shadow", "it is a URL"},
      {"-o../../../home/u/.bashrc", "a part of it is '..'"},
      {"-I/usr/include", "it holds a '/' that is no DOS switch's"},
      {"--output=/etc/shadow", "its value: it holds a '/' that is no DOS switch's"},
      {"--output=..", "its value: a part of it is '..'"},
      {"OUT", "it names a link that leads out of the drives"},
      {"--in=OUT", "it names a link that leads out of the drives"},
      {"/NOLOGO", ""},
      {"/E:1024", ""},
      {"X=/NOLOGO", ""},
      {"-o", ""},
      {"NOTES.TXT", ""},
      {"A=B", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    // The directory is set for every case, so that a bare OUT is looked up in PTH, where the link
    // is.
    const DosRun run = Dos({"winexec", "--cwd", "C:\\PTH", "NOTEPAD", c.argument});
    if (c.why.empty()) {
      EXPECT_EQ(run.code, 0) << run.out << run.err;
      // An accepted argument must arrive exactly as typed. Reading the recording also removes it,
      // which the check after the loop relies on.
      EXPECT_EQ(Recorded(), "dir=" + HostFolder("PTH") + "\nshow=5\narg=" + c.argument + "\n");
      continue;
    }
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_EQ(run.out, "3\n");
    // The log is read from its start each time, and the searched text holds the argument and the
    // reason, so an entry of another case does not match.
    const std::string log = AppMachine::ReadHostFile(machine_.folder() / "programs.log");
    EXPECT_NE(log.find("C:\\WINDOWS\\NOTEPAD.EXE not started: the argument '" + c.argument +
                       "' is refused (" + c.why + ")"),
              std::string::npos)
        << log;
  }
  // A DOS path through the link is on no drive either.
  EXPECT_EQ(Dos({"winexec", "--cwd", "C:\\PTH", "NOTEPAD", "C:\\PTH\\OUT\\passwd"}).out, "3\n");
  // A program started in spite of a refusal would need a moment to write its recording, so the
  // test waits briefly before checking that there is none.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(std::filesystem::exists(Recording()));
  corvane->CloseInput();
  EXPECT_EQ(corvane->Wait(), 0);
}

// The default machine's Notepad is the desktop's opener, run directly: where
// it can run it opens the file; where it cannot, the user's editor in a
// terminal emulator stands in, or WinExec fails with 2 and programs.log
// says why. The host programs are stand-ins on a PATH of the test's own.
class DesktopOpenerTest : public ::testing::Test {
 protected:
  DesktopOpenerTest() {
    std::filesystem::create_directories(Bin());
    machine_.WriteSetting("WXPriority", "1");
  }
  std::filesystem::path Bin() const { return machine_.root() / "bin"; }
  std::filesystem::path Recording() const { return machine_.root() / "opened"; }
  // A stand-in that writes its name and arguments into the recording.
  void StandIn(const std::string& name) {
    const std::filesystem::path file = Bin() / name;
    AppMachine::WriteHostFile(
        file, "#!/bin/sh\n{ echo \"" + name + "\"; for a in \"$@\"; do echo \"$a\"; done; } > '" +
                  Recording().string() + ".tmp' && /bin/mv '" + Recording().string() + ".tmp' '" +
                  Recording().string() + "'\n");
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  }
  std::string Recorded() {
    for (int i = 0; i < 500 && !std::filesystem::exists(Recording()); ++i)
      std::this_thread::sleep_for(10ms);
    std::string text = AppMachine::ReadHostFile(Recording());
    std::filesystem::remove(Recording());
    return text;
  }
  std::string Log() const { return AppMachine::ReadHostFile(machine_.folder() / "programs.log"); }
  std::unique_ptr<CorvaneProcess> StartCorvane(std::vector<std::string> environment) {
    environment.push_back("PATH=" + Bin().string());
    auto program = std::make_unique<CorvaneProcess>(machine_.BatchArguments(), machine_.ErrorFile(),
                                                    environment);
    EXPECT_TRUE(program->Result()) << program->ErrorOutput();
    return program;
  }
  DosRun Dos(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--machine", machine_.folder().string()});
    return RunDosTool(machine_.root(), arguments);
  }

  AppMachine machine_;
};

TEST_F(DesktopOpenerTest, NotepadOpensWhereItCanAndOtherwiseFailsWithFileNotFound) {
  // The opener is given a host path, so the expected name is the resolved one, in the file's own
  // lower-case spelling.
  const std::string file =
      std::filesystem::canonical(machine_.machine().drives().at('C') / "PTH" / "autowin.pth")
          .string();
  struct Case {
    std::string name;
    std::vector<std::string> standIns;
    std::vector<std::string> environment;
    std::string answer;  // "2", or "" for a handle
    std::string opened;  // what the stand-in was started with
    std::string logged;
  };
  // The environment of each row sets or empties the variables that decide, so that the desktop
  // running the tests has no say. With EDITOR=ed -p '*' the value is split into words and the
  // quotes are taken off, but the star stays a star and is not expanded to file names. The row
  // without a display fails although opener, terminal and editor are all there.
  const Case cases[] = {
      {"a display and the opener",
       {"xdg-open"},
       {"DISPLAY=:71", "VISUAL=", "EDITOR="},
       "",
       "xdg-open\n" + file + "\n",
       "C:\\WINDOWS\\NOTEPAD.EXE: opened with xdg-open " + file},
      {"no opener on the PATH",
       {},
       {"DISPLAY=:71", "VISUAL=", "EDITOR="},
       "2",
       "",
       "not started: xdg-open is not on the host PATH (package xdg-utils)"},
      {"no display",
       {"xdg-open", "xterm", "ed"},
       {"DISPLAY=", "WAYLAND_DISPLAY=", "EDITOR=ed"},
       "2",
       "",
       "not started: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
      {"the editor in a terminal",
       {"x-terminal-emulator", "ed"},
       {"WAYLAND_DISPLAY=wayland-9", "DISPLAY=", "VISUAL=", "EDITOR=ed -p '*'"},
       "",
       "x-terminal-emulator\n-e\ned\n-p\n*\n" + file + "\n",
       "xdg-open is not on the host PATH (package xdg-utils); opened with x-terminal-emulator -e "
       "ed -p * " +
           file},
      {"an editor that is not there",
       {"xterm"},
       {"DISPLAY=:71", "VISUAL=nosuch", "EDITOR=ed"},
       "2",
       "",
       "and no editor ($VISUAL or $EDITOR) in a terminal emulator"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Bin());
    std::filesystem::create_directories(Bin());
    for (const std::string& name : c.standIns) StandIn(name);
    // Corvane is started anew for each case because a process gets its environment when it starts.
    auto corvane = StartCorvane(c.environment);
    const DosRun run = Dos({"winexec", "NOTEPAD", "C:\\PTH\\AUTOWIN.PTH"});
    if (c.answer.empty()) {
      EXPECT_EQ(run.code, 0) << run.out << run.err;
      EXPECT_EQ(Recorded(), c.opened);
    } else {
      EXPECT_EQ(run.code, 1) << run.out << run.err;
      EXPECT_EQ(run.out, c.answer + "\n");
      EXPECT_FALSE(std::filesystem::exists(Recording()));
    }
    // A success is logged too, with the command that was used, so the log is checked in both
    // branches.
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    corvane->CloseInput();
    EXPECT_EQ(corvane->Wait(), 0);
  }
}

// A machine made before keeps its Notepad, a shell that execs the opener:
// the shell starts, its exec fails, and the status 127 it ends with at once
// is the start's failure; so is the Open dialog's Edit.
TEST_F(DesktopOpenerTest, AShellWhoseProgramCannotRunIsAFailedStart) {
  // Corvane's PATH holds just this folder, so the shell named in the profile entry needs a link
  // here. No xdg-open is put beside it, which is what makes the exec fail.
  std::filesystem::create_symlink("/bin/sh", Bin() / "sh");
  // The word after the script text, NOTEPAD, becomes the shell's $0, so the file to open arrives
  // as $1. The script reaches its exec when a display is set and a file is given.
  ASSERT_TRUE(WritePrivateProfileString(
      "Programs", "NOTEPAD.EXE",
      "sh -c 'if [ -n \"$DISPLAY$WAYLAND_DISPLAY\" ] && [ -n \"$1\" ]; then exec xdg-open \"$1\"; "
      "fi' NOTEPAD",
      machine_.machine().machineIni()));
  // The display must be set here. Without it the script's test would be false, and the shell would
  // end without trying the exec.
  auto corvane = StartCorvane({"DISPLAY=:71"});
  const DosRun run = Dos({"winexec", "NOTEPAD", "C:\\PTH\\AUTOWIN.PTH"});
  EXPECT_EQ(run.code, 1) << run.err;
  // The shell itself did start, so a check of the start alone would have given a handle. The
  // answer is 2 because its early end with 127 is counted as a failure.
  EXPECT_EQ(run.out, "2\n");
  EXPECT_NE(Log().find("NOTEPAD.EXE not started: sh: ended at once with status 127"),
            std::string::npos)
      << Log();

  corvane->Request(R"({"type":"menu","id":1005})");
  corvane->Request(R"({"type":"file","name":"AUTOWIN.PTH"})");
  JsonValue edited = corvane->Request(R"({"type":"click","id":305})");
  // The failed start is still listed as a launch, with 2 as its result. The one from corvane-dos
  // was reported with an earlier answer, so this list holds the Edit's alone.
  EXPECT_EQ(Launches(edited),
            std::vector<std::string>{"NOTEPAD C:\\PTH\\AUTOWIN.PTH | C:\\PTH | 5 | 2"});
  corvane->CloseInput();
  EXPECT_EQ(corvane->Wait(), 0);
}

// make run's word on a desktop without the opener names its package; where
// the opener is there, or there is no desktop, it says nothing.
TEST_F(DesktopOpenerTest, MakeRunNamesThePackageThatBringsTheOpener) {
  const std::string script =
      (std::filesystem::path(CORVANE_SOURCE_DIR) / "scripts" / "check-desktop-opener.sh").string();
  const std::string out = (machine_.root() / "make-run.txt").string();
  struct Case {
    std::string display;
    bool opener;
    bool said;
  };
  // The three rows are a desktop without the opener, a desktop with it, and no desktop at all.
  // Only the first should bring out the message.
  for (const Case& c :
       {Case{":71", false, true}, Case{":71", true, false}, Case{"", false, false}}) {
    std::filesystem::remove_all(Bin());
    std::filesystem::create_directories(Bin());
    if (c.opener) StandIn("xdg-open");
    // env -i drops the test's own environment, so the script sees DISPLAY and PATH as given here
    // and nothing else from the desktop. Its error output goes to a file, where the message is
    // looked for.
    const std::string command = "env -i DISPLAY='" + c.display + "' PATH='" + Bin().string() +
                                "' /bin/sh '" + script + "' 2>'" + out + "'";
    // The script ends with 0 even when it has something to say: a missing opener is worth a word,
    // but does not count as an error.
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::string said = AppMachine::ReadHostFile(out);
    EXPECT_EQ(said.find("the package xdg-utils") != std::string::npos, c.said) << said;
  }
}

TEST_F(LaunchProgramTest, WithoutCorvaneNoAnswerComesAndBadArgumentsAreRefused) {
  // No Corvane is running, so nothing serves the request. The short --wait keeps the test from
  // sitting through the default time, and exit code 3 sets "no answer" apart from the 1 of a
  // failed launch.
  const DosRun alone = Dos({"winexec", "--wait", "0.2", "NOTEPAD"});
  EXPECT_EQ(alone.code, 3);
  EXPECT_EQ(alone.out, "");
  EXPECT_NE(alone.err.find("no answer"), std::string::npos) << alone.err;
  // A second request waits for the first, which nobody serves.
  EXPECT_EQ(Dos({"winexec", "--wait", "0.1", "CLOCK"}).code, 3);
  // One row for each kind of wrong call: no program, a wait that is not a number, an option
  // without its value, a set without '=', a missing name, an argument too many and an unknown
  // command. All of them end with 2, not with the 3 of a request that waited in vain.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"winexec"},
                                             {"winexec", "--wait", "soon", "X"},
                                             {"winexec", "--show"},
                                             {"set", "NOEQUALS"},
                                             {"which"},
                                             {"env", "extra"},
                                             {"frobnicate"}}) {
    EXPECT_EQ(Dos(arguments).code, 2) << arguments[0];
  }
}

TEST_F(LaunchProgramTest, BothSidesSeeOneEnvironment) {
  auto corvane = StartCorvane();
  std::filesystem::create_directories(machine_.machine().drives().at('C') / "TOOLS");
  // An empty file is enough, because the search looks for names and does not run what it finds.
  // The name matches MEM.EXE in C:\DOS, so the two compete.
  AppMachine::WriteHostFile(machine_.machine().drives().at('C') / "TOOLS" / "MEM.COM", "");
  JsonValue added = corvane->Request("+C:\\TOOLS");
  ASSERT_NE(FieldText(added, "transcript").find("C:\\TOOLS"), std::string::npos);

  const DosRun env = Dos({"env"});
  EXPECT_EQ(env.code, 0) << env.err;
  // The new directory stands at the end of the PATH, after C:\DOS, and this order decides the
  // search below.
  EXPECT_NE(env.out.find("PATH=C:\\A;C:\\B;C:\\DOS;C:\\TOOLS\n"), std::string::npos) << env.out;
  const DosRun which = Dos({"which", "mem"});
  EXPECT_EQ(which.code, 0) << which.err;
  // C:\DOS comes before C:\TOOLS in the PATH, so its MEM.EXE wins over the MEM.COM; the order of
  // directories counts for more than the extension. The loser is listed as shadowed.
  EXPECT_EQ(which.out, "C:\\DOS\\MEM.EXE\nshadowed C:\\TOOLS\\MEM.COM\n");
  // The current directory is searched before the PATH, so the result turns round. MEM.COM is
  // listed once, although C:\TOOLS is on the PATH as well.
  EXPECT_EQ(Dos({"which", "--cwd", "C:\\TOOLS", "MEM"}).out,
            "C:\\TOOLS\\MEM.COM\nshadowed C:\\DOS\\MEM.EXE\n");
  EXPECT_EQ(Dos({"which", "nosuch"}).code, 1);

  ASSERT_EQ(Dos({"set", "lib=C:\\LIB"}).code, 0);
  // The change of mode brings back the environment list, here with the variable that corvane-dos
  // has just set from outside.
  JsonValue listed = corvane->Request(R"({"type":"mode"})");
  const std::vector<std::string> strings = Strings(*listed.Find("environment"));
  // The name was given as lib and is stored in upper case, at the end of the block.
  EXPECT_EQ(strings.back(), "LIB=C:\\LIB");
  // Setting a variable to nothing removes it, so the string before it, or another one, is last
  // again.
  ASSERT_EQ(Dos({"set", "LIB="}).code, 0);
  EXPECT_NE(Strings(*corvane->Request(R"({"type":"timer"})").Find("environment")).back(),
            "LIB=C:\\LIB");
  // Corvane has to be gone before the last check, which looks at the environment that a session
  // gets without it.
  corvane->CloseInput();
  EXPECT_EQ(corvane->Wait(), 0);
  // After Corvane a session gets WIN386's own copy again.
  EXPECT_EQ(Dos({"env"}).out.find("C:\\TOOLS"), std::string::npos);
}

}  // namespace
}  // namespace corvane::testing
