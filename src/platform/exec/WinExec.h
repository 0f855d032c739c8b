#pragma once
// WinExec on the simulated machine, as Windows 3.1 answers it.
//
// The program is the command line's first word; ".EXE" is added when its
// name has no extension. A name with a path is looked for only there; any
// other in the current directory, the Windows directory, the Windows system
// directory and then the directories of PATH, in that order. Results: 2 the
// file is not found, 3 the path is not found, 11 the file is no program
// (not .EXE, .COM, .BAT or .PIF, or an .EXE without "MZ"), 0 the task list
// cannot take the task (out of memory); otherwise the instance handle, 32
// or more.
//
// A program that starts becomes a task of the machine (MachineTasks.h). Its
// host command ([Programs] of machine.ini, ProgramMap.h) gets the DOS
// command line's arguments behind its own words; an argument that is a DOS
// path (it has a drive letter or a backslash) is passed as its host path,
// and one that no drive holds refuses the start (3); any other passes only
// as HostArguments.h allows (else 3), and not when it names a link in the
// program's folder that leads out of the drives (3). A host command of the
// desktop opener chooses what runs (DesktopOpener.h); one that cannot start
// (not on the host PATH, its exec failing, or ending at once with 126 or
// 127) answers 2. programs.log says why a mapped program did not start, and
// what the opener chose. The host program runs
// in the host folder of the current DOS directory, with no terminal (its
// input /dev/null, its output appended to programs.log in the machine
// folder) and the show command in its environment as CORVANE_SHOW. Each
// running one is recorded in the machine folder (programs/TTTT, by its
// task handle: its process id and start time and the command line), so that
// whoever notices its end first (the starter, the starter's quit, the next
// start from any process) removes its task. A program without a host
// command ends as soon as it has started: its task is made and removed; so
// is the task of one that has ended within the start's check, unrecorded.
//
// Every change of the task list holds the machine's memory lock.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosbox/DosBoxSession.h"
#include "platform/exec/HostProgram.h"
#include "platform/ports/ShowCommands.h"

namespace corvane {

class DosFileSystem;
class MachineFolder;

// WinExec's errors.
constexpr uint16_t WINEXEC_OUT_OF_MEMORY = 0;
constexpr uint16_t WINEXEC_FILE_NOT_FOUND = 2;
constexpr uint16_t WINEXEC_PATH_NOT_FOUND = 3;
constexpr uint16_t WINEXEC_NOT_A_PROGRAM = 11;
constexpr uint16_t kWinExecFirstHandle = 32;

constexpr std::string_view kProgramsLogName = "programs.log";
constexpr std::string_view kProgramRecordsFolder = "programs";
constexpr std::string_view kShowVariable = "CORVANE_SHOW";
constexpr std::chrono::seconds kHiddenSessionTimeout{60};

// A DOS session started in DOSBox as a task of the machine.
struct DosSessionStart {
  uint16_t result = 0;  // WinExec's answer: the instance handle (32 or more) or an error
  uint16_t tdb = 0;
  SpawnedProgram program;
  std::shared_ptr<DosBoxSession> session;  // its files, readable after the end
};

class Launcher {
 public:
  // searchPath gives the PATH to search, as the caller's environment holds
  // it; sessionEnvironment the strings a DOS session started now gets.
  Launcher(MachineFolder& machine, DosFileSystem& dos, std::function<std::string()> searchPath,
           std::function<std::vector<std::string>()> sessionEnvironment = {});

  uint16_t WinExec(std::string_view commandLine, uint16_t show);

  // Starts a DOS session in DOSBox as the task moduleName; a session still
  // running at its time-out is ended by the next ReapChildren or Sweep.
  // The caller holds the memory lock. On failure lastError() says why.
  DosSessionStart StartDosSession(const DosBoxPlan& plan, std::string_view moduleName,
                                  std::optional<std::chrono::seconds> timeout);
  // Ends a session's DOSBox at once; its task goes with the next reap.
  static void EndDosBox(const SpawnedProgram& program);

  // The programs this starter started that have ended since: their tasks
  // go. Cheap when nothing has ended (no lock is taken).
  void ReapChildren();
  // Every recorded program that has ended, whoever started it: its task goes.
  void Sweep();

  // Why the last start that failed after the search failed (for a log).
  const std::string& lastError() const { return lastError_; }

 private:
  struct Found {
    uint16_t error = 0;
    std::string dosPath;  // full
  };
  Found Search(std::string_view program);
  // A line of the launcher's own in programs.log.
  void Log(const std::string& text) const;
  bool IsProgram(const std::string& dosPath);
  void EndProgram(uint16_t tdb);
  void LogSession(const DosBoxSession& session, bool timedOut);
  std::filesystem::path RecordFile(uint16_t tdb) const;

  MachineFolder& machine_;
  DosFileSystem& dos_;
  std::function<std::string()> searchPath_;
  std::function<std::vector<std::string>()> sessionEnvironment_;
  struct Child {
    uint16_t tdb;
    SpawnedProgram program;
    std::shared_ptr<DosBoxSession> session;  // a DOS session's files
    std::optional<std::chrono::steady_clock::time_point> deadline;
    bool logResults = false;  // a session WinExec started: its output into the log
  };
  std::vector<Child> children_;
  std::string lastError_;
};

}  // namespace corvane
