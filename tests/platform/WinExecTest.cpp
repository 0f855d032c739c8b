// WinExec on the machine: the search order and the errors, host programs of
// [Programs] run in the current DOS directory's host folder with their DOS
// path arguments turned into host paths, and the tasks they become, which
// go when the program ends, whoever notices it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "platform/HostTempFolder.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/exec/ProgramMap.h"
#include "platform/exec/WinExec.h"
#include "platform/machine/folder/DefaultMachine.h"
#include "platform/machine/guest/GuestTdb.h"
#include "platform/machine/kernel/MachineKernel.h"
#include "platform/machine/kernel/MachineTasks.h"
#include "platform/text/Format.h"
#include "platform/text/Profile.h"
#include "support/ScopedVariable.h"

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

const std::string kMz = "MZ stand-in";

// Writes what it was started with into the file named by its first argument.
constexpr std::string_view kRecorder =
    "out=$1; shift\n"
    "{ echo \"dir=$PWD\"; echo \"show=$CORVANE_SHOW\"; for a in \"$@\"; do echo \"arg=$a\"; done; }"
    " > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";

class WinExecTest : public ::testing::Test {
 protected:
  WinExecTest() {
    auto made = CreateDefaultMachine(temp_.path() / "machine");
    EXPECT_TRUE(made) << made.error();
    const auto folder = made.value().folder();
    ini_ = made.value().machineIni();
    driveC_ = made.value().drives().at('C');
    driveD_ = temp_.MakeFolder("d");
    std::filesystem::create_directories(driveD_ / "DATA");
    EXPECT_TRUE(WritePrivateProfileString("Drives", "D", driveD_.string(), ini_));
    for (const char* file : {"WORK/LOCAL.EXE", "WORK/DUP.EXE", "WINDOWS/DUP.EXE",
                             "WINDOWS/SYSTEM/SYS.EXE", "BIN/PATHED.EXE", "TOOLS/REC.EXE"}) {
      Write(driveC_ / file, kMz);
    }
    Write(driveC_ / "WORK/README.TXT", "text");
    Write(driveC_ / "WORK/FAKE.EXE", "no magic");
    Write(driveC_ / "WORK/BATCH.BAT", "@echo off");
    std::filesystem::create_directories(driveC_ / "NONE");
    Write(temp_.path() / "rec.sh", kRecorder);
    auto opened = MachineFolder::Open(folder);
    EXPECT_TRUE(opened) << opened.error();
    machine_.emplace(std::move(opened).value());
    dos_.emplace(machine_->drives());
    EXPECT_TRUE(dos_->ChangeDirectory("C:\\WORK"));
    launcher_.emplace(*machine_, *dos_, [this] { return path_; });
    kernel_.emplace(machine_->image());
  }
  ~WinExecTest() override {
    launcher_.reset();
    kernel_.reset();
  }

  static void Write(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
  }
  // Maps a program to the recorder, writing into the file tag.
  void MapToRecorder(std::string_view key, std::string_view tag) {
    Map(key,
        "sh '" + (temp_.path() / "rec.sh").string() + "' '" + (temp_.path() / tag).string() + "'");
  }
  void Map(std::string_view key, const std::string& command) {
    ASSERT_TRUE(WritePrivateProfileString(kProgramsSection, key, command, ini_));
  }
  // The recorder's file once it is there.
  std::string Recorded(std::string_view tag) {
    const auto file = temp_.path() / tag;
    for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i)
      std::this_thread::sleep_for(10ms);
    return HostTempFolder::ReadFile(file);
  }
  std::vector<std::string> TaskNames() {
    std::vector<std::string> names;
    for (auto tdb = static_cast<uint16_t>(kernel_->GetCurrentTask() >> 16);
         tdb != 0 && names.size() < 64; tdb = kernel_->ReadWord(tdb, TdbView::kNext).value_or(0)) {
      names.push_back(TdbView::At(*kernel_->Bytes(tdb, 0, TdbView::kSize), 0)->moduleName());
    }
    return names;
  }

  HostTempFolder temp_;
  std::filesystem::path ini_, driveC_, driveD_;
  std::optional<MachineFolder> machine_;
  std::optional<DosFileSystem> dos_;
  std::optional<Launcher> launcher_;
  std::optional<MachineKernel> kernel_;
  std::string path_ = "C:\\NONE;;C:\\BIN";
  const std::vector<std::string> bootTasks_ = {"PROGMAN", "CLOCK", "CORVANE"};
};

TEST_F(WinExecTest, SearchesAsWindowsDoesAndAnswersItsErrorNumbers) {
  // Each place a program can be found in starts a recorder of its own.
  const std::pair<const char*, const char*> places[] = {
      {"C:\\WORK\\LOCAL.EXE", "local"},    {"C:\\WORK\\DUP.EXE", "work-dup"},
      {"C:\\WINDOWS\\DUP.EXE", "win-dup"}, {"C:\\WINDOWS\\SYSTEM\\SYS.EXE", "sys"},
      {"C:\\BIN\\PATHED.EXE", "pathed"},   {"C:\\WORK\\BATCH.BAT", "batch"},
  };
  for (const auto& [key, tag] : places) MapToRecorder(key, tag);
  struct Case {
    std::string commandLine;
    int result;       // -1: started
    std::string tag;  // the recorder that ran
  };
  const Case cases[] = {
      {"local", -1, "local"},
      {"DUP /x", -1, "work-dup"},  // the current directory before the Windows directory
      {"SYS", -1, "sys"},
      {"pathed", -1, "pathed"},
      {"C:\\BIN\\PATHED", -1, "pathed"},  // ".EXE" added to a name with a path
      {"batch.bat", -1, "batch"},
      {"", WINEXEC_FILE_NOT_FOUND, ""},
      {"   ", WINEXEC_FILE_NOT_FOUND, ""},
      {"NOSUCH", WINEXEC_FILE_NOT_FOUND, ""},
      {"C:\\WORK\\NOSUCH.EXE", WINEXEC_FILE_NOT_FOUND, ""},
      {"C:\\WINDOWS\\LOCAL", WINEXEC_FILE_NOT_FOUND, ""},  // a path is looked in only there
      {"C:\\NODIR\\X.EXE", WINEXEC_PATH_NOT_FOUND, ""},
      {"Z:\\X.EXE", WINEXEC_PATH_NOT_FOUND, ""},
      {"README.TXT", WINEXEC_NOT_A_PROGRAM, ""},
      {"FAKE", WINEXEC_NOT_A_PROGRAM, ""},
  };
  for (const Case& c : cases) {
    const uint16_t result = launcher_->WinExec(c.commandLine, SW_SHOW);
    if (c.result >= 0) {
      EXPECT_EQ(result, c.result) << c.commandLine;
      continue;
    }
    EXPECT_GE(result, kWinExecFirstHandle) << c.commandLine;
    EXPECT_NE(Recorded(c.tag), "") << c.commandLine;
    std::filesystem::remove(temp_.path() / c.tag);
  }
}

TEST_F(WinExecTest, AMappedProgramRunsInTheCurrentFolderWithHostPathArguments) {
  MapToRecorder("REC.EXE", "rec");
  ASSERT_TRUE(dos_->ChangeDirectory("D:\\DATA"));
  dos_->SelectDisk(3);
  const uint16_t result = launcher_->WinExec(
      "C:\\TOOLS\\REC c:\\work\\readme.txt /X NEW.TXT d:new.txt ..\\data", SW_SHOWMAXIMIZED);
  ASSERT_GE(result, kWinExecFirstHandle) << launcher_->lastError();
  const std::string data = std::filesystem::canonical(driveD_ / "DATA").string();
  EXPECT_EQ(Recorded("rec"), "dir=" + data + "\nshow=3\narg=" +
                                 std::filesystem::canonical(driveC_ / "WORK/README.TXT").string() +
                                 "\narg=/X\narg=NEW.TXT\narg=" + data + "/NEW.TXT\narg=" + data +
                                 "\n");
}

TEST_F(WinExecTest, AnArgumentOutsideEveryDriveIsRefusedAndNothingRuns) {
  MapToRecorder("REC.EXE", "rec");
  for (const char* line : {"C:\\TOOLS\\REC C:\\..\\..\\etc", "C:\\TOOLS\\REC Q:\\FILE"}) {
    EXPECT_EQ(launcher_->WinExec(line, SW_SHOW), WINEXEC_PATH_NOT_FOUND) << line;
  }
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "rec"));
  EXPECT_EQ(TaskNames(), bootTasks_);
}

TEST_F(WinExecTest, AProgramWithoutHostCommandIsATaskOnlyForItsStart) {
  const uint16_t result = launcher_->WinExec("LOCAL C:\\WORK\\README.TXT", SW_SHOW);
  EXPECT_GE(result, kWinExecFirstHandle);
  EXPECT_EQ(TaskNames(), bootTasks_);
  EXPECT_FALSE(std::filesystem::exists(machine_->folder() / kProgramRecordsFolder / "x"));
}

TEST_F(WinExecTest, AHostCommandThatCannotStartFailsWithoutTask) {
  Map("LOCAL.EXE", "/nonexistent/program");
  EXPECT_EQ(launcher_->WinExec("LOCAL", SW_SHOW), WINEXEC_FILE_NOT_FOUND);
  Map("LOCAL.EXE", "'unclosed");
  EXPECT_EQ(launcher_->WinExec("LOCAL", SW_SHOW), WINEXEC_FILE_NOT_FOUND);
  EXPECT_EQ(TaskNames(), bootTasks_);
}

// A program that starts but ends at once with a shell's "cannot run" status
// (126, 127) has not started; any other quick end is a start.
TEST_F(WinExecTest, AnEndAtOnceWithStatus126Or127IsAFailedStart) {
  const std::pair<std::string, bool> cases[] = {
      {"no-such-program-anywhere", false},
      {"sh -c 'exec no-such-program-anywhere'", false},
      {"sh -c 'exit 126'", false},
      {"sh -c 'exit 127'", false},
      {"sh -c 'exit 3'", true},
      {"sh -c 'sleep 1; exit 127'", true},  // too late to tell
  };
  for (const auto& [command, starts] : cases) {
    Map("LOCAL.EXE", command);
    const uint16_t result = launcher_->WinExec("LOCAL", SW_SHOW);
    if (starts) {
      EXPECT_GE(result, kWinExecFirstHandle) << command << ": " << launcher_->lastError();
    } else {
      EXPECT_EQ(result, WINEXEC_FILE_NOT_FOUND) << command;
      EXPECT_NE(launcher_->lastError(), "") << command;
    }
  }
  const std::string log = HostTempFolder::ReadFile(machine_->folder() / kProgramsLogName);
  EXPECT_NE(log.find("corvane: C:\\WORK\\LOCAL.EXE not started: no-such-program-anywhere: not "
                     "found on the host PATH"),
            std::string::npos)
      << log;
}

// One that is over before the start is answered leaves nothing behind:
// no task, no record, no zombie.
TEST_F(WinExecTest, AProgramThatEndsWithinTheStartsCheckLeavesNothingBehind) {
  for (const char* command : {"true", "sh -c 'exit 3'"}) {
    Map("LOCAL.EXE", command);
    EXPECT_GE(launcher_->WinExec("LOCAL", SW_SHOW), kWinExecFirstHandle)
        << command << ": " << launcher_->lastError();
    EXPECT_EQ(TaskNames(), bootTasks_) << command;
    std::error_code error;
    EXPECT_TRUE(std::filesystem::is_empty(machine_->folder() / kProgramRecordsFolder, error) ||
                error)
        << command;
    siginfo_t ended{};
    EXPECT_FALSE(waitid(P_ALL, 0, &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid != 0)
        << command << ": a child was left to reap";
  }
}

TEST_F(WinExecTest, AnAtDosProgramWithoutDosBoxIsNotFoundAndTheLogNamesThePackage) {
  Write(driveC_ / "WORK/HELLO.BAT", "@ECHO hello\r\n");
  Map("HELLO.BAT", "@dos");
  {
    ScopedVariable path("PATH", "/nonexistent");
    EXPECT_EQ(launcher_->WinExec("HELLO.BAT", SW_HIDE), WINEXEC_FILE_NOT_FOUND);
  }
  EXPECT_EQ(TaskNames(), bootTasks_);
  EXPECT_EQ(HostTempFolder::ReadFile(machine_->folder() / kProgramsLogName),
            "corvane: C:\\WORK\\HELLO.BAT not started: DOSBox is not installed (install the "
            "Debian package dosbox)\n");
}

TEST_F(WinExecTest, ARunningProgramIsATaskUntilItEndsAndWritesOnlyToTheLog) {
  const auto stop = temp_.path() / "stop";
  Map("LOCAL.EXE", "sh -c 'echo started; cat; while [ ! -e \"$0\" ]; do sleep 0.01; done' '" +
                       stop.string() + "'");
  const uint16_t instance = launcher_->WinExec("LOCAL", SW_SHOW);
  ASSERT_GE(instance, kWinExecFirstHandle) << launcher_->lastError();
  EXPECT_EQ(TaskNames(), (std::vector<std::string>{"PROGMAN", "CLOCK", "CORVANE", "LOCAL"}));
  std::this_thread::sleep_for(50ms);
  launcher_->ReapChildren();
  EXPECT_EQ(TaskNames().size(), 4u) << "the task went while its program runs";

  Write(stop, "");
  for (int i = 0; i < 500 && TaskNames().size() > 3; ++i) {
    std::this_thread::sleep_for(10ms);
    launcher_->ReapChildren();
  }
  EXPECT_EQ(TaskNames(), bootTasks_);
  EXPECT_TRUE(std::filesystem::is_empty(machine_->folder() / kProgramRecordsFolder));
  // Its input was /dev/null (cat ended at once), its output the log.
  EXPECT_EQ(HostTempFolder::ReadFile(machine_->folder() / kProgramsLogName), "started\n");
}

TEST_F(WinExecTest, AnotherProcessesNextStartRemovesTheTaskOfAProgramThatEnded) {
  // Running past the start's check, so that it is recorded.
  Map("LOCAL.EXE", "sleep 0.4");
  ASSERT_GE(launcher_->WinExec("LOCAL", SW_SHOW), kWinExecFirstHandle);
  ASSERT_EQ(TaskNames().size(), 4u);
  // A second opening of the machine, as another process has it; its next
  // start notices the end before the starter does.
  auto other = MachineFolder::Open(machine_->folder());
  ASSERT_TRUE(other);
  DosFileSystem otherDos(other.value().drives());
  Launcher otherLauncher(other.value(), otherDos, [] { return std::string(); });
  for (int i = 0; i < 500 && TaskNames().size() > 3; ++i) {
    std::this_thread::sleep_for(10ms);
    otherLauncher.Sweep();
  }
  EXPECT_EQ(TaskNames(), bootTasks_);
  launcher_->ReapChildren();  // the starter finds nothing left to do
  EXPECT_EQ(TaskNames(), bootTasks_);
}

TEST_F(WinExecTest, ASweepEndsADosSessionPastItsTimeOutAndRemovesOnlyASessionsFolder) {
  // Stand-ins for DOSBox and for a starter that has gone.
  const SpawnResult late =
      SpawnHostProgram({"sleep", "100"}, temp_.path(), temp_.path() / "log", {});
  const SpawnResult onTime =
      SpawnHostProgram({"sleep", "100"}, temp_.path(), temp_.path() / "log", {});
  const SpawnResult gone = SpawnHostProgram({"true"}, temp_.path(), temp_.path() / "log", {});
  ASSERT_TRUE(late.program && onTime.program && gone.program);
  int status = 0;
  waitpid(gone.program->pid, &status, 0);
  auto sessionFolder = [&](const std::string& name, bool complete) {
    const auto folder = temp_.path() / name;
    std::filesystem::create_directories(folder / "drive");
    if (complete) Write(folder / "dosbox.conf", "[autoexec]\n");
    return folder;
  };
  struct Case {
    std::string module;
    SpawnedProgram program;
    int64_t deadlineFromNow;  // seconds; 0 none
    std::filesystem::path folder;
    bool stays;        // the task and the program
    bool folderStays;  // the private folder
  };
  const Case cases[] = {
      {"LATE", *late.program, -1, sessionFolder("corvane-dos-late", true), false, false},
      {"ONTIME", *onTime.program, 1000, sessionFolder("corvane-dos-ontime", true), true, true},
      // Ended, but what its record names is no session's folder.
      {"ODD", *gone.program, 0, sessionFolder("corvane-dos-odd", false), false, true},
  };
  std::filesystem::create_directories(machine_->folder() / kProgramRecordsFolder);
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  for (const Case& c : cases) {
    MemoryLock::Hold hold(machine_->memoryLock());
    auto task = AddTask(machine_->image(), c.module);
    ASSERT_TRUE(task);
    std::ofstream(machine_->folder() / kProgramRecordsFolder / HexText(task.value().tdb, 4))
        << c.program.pid << " " << c.program.startTime << "\n"
        << c.module << "\n"
        << "dosbox " << (c.deadlineFromNow ? now + c.deadlineFromNow : 0) << " "
        << gone.program->pid << " " << gone.program->startTime << " " << c.folder.string() << "\n";
  }
  launcher_->Sweep();
  const auto names = TaskNames();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    EXPECT_EQ(std::find(names.begin(), names.end(), c.module) != names.end(), c.stays);
    EXPECT_EQ(std::filesystem::exists(c.folder), c.folderStays);
  }
  pid_t ended = 0;  // the late one was killed
  for (int i = 0; i < 500 && ended == 0; ++i) {
    ended = waitpid(late.program->pid, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(ended, late.program->pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_TRUE(HostProgramRunning(*onTime.program));
  kill(onTime.program->pid, SIGKILL);
  waitpid(onTime.program->pid, &status, 0);
}

}  // namespace
}  // namespace corvane::testing
