#pragma once
// Host processes for the programs WinExec starts: without a terminal (input
// /dev/null, output and errors appended to a log), in a session of their own
// so that the starter's terminal signals do not reach them, with default
// signal handling and no descriptor of the starter but those three.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace corvane {

struct SpawnedProgram {
  pid_t pid = -1;
  uint64_t startTime = 0;  // the kernel's start time of the process, against reuse of its id
};

struct SpawnResult {
  std::optional<SpawnedProgram> program;
  std::string error;  // why it did not start
  // It has already ended (within kStartCheckMs, with another status than
  // 126 or 127): a zombie for the caller to reap, its start time unread.
  bool ended = false;
};

// How long a start waits for a program that ends at once with 126 or 127,
// the statuses of a shell (or an exec wrapper) whose program cannot run.
constexpr unsigned kStartCheckMs = 250;

// The executable file a program name names: a name with a slash as it is
// (relative to folder), any other the first executable regular file of that
// name in the directories of searchPath (colon-separated; an empty entry is
// folder), as execvp finds it; an error that names it when there is none.
Result<std::filesystem::path> FindHostProgram(const std::string& name,
                                              const std::string& searchPath,
                                              const std::filesystem::path& folder);

// The starter's PATH, or the system's default when it has none.
std::string HostSearchPath();

// words[0] is looked up in the host PATH first (a name found nowhere does
// not start); extraEnvironment ("NAME=value") is added to the starter's
// environment. A program whose exec fails (reported back through a
// close-on-exec pipe), or that ends within kStartCheckMs with status 126 or
// 127, has not started: the result says why.
SpawnResult SpawnHostProgram(const std::vector<std::string>& words,
                             const std::filesystem::path& folder, const std::filesystem::path& log,
                             const std::vector<std::string>& extraEnvironment);

// Whether the process is still running: false once it has ended (a zombie
// counts as ended and is reaped when it is the caller's child) or when its
// id now names another process.
bool HostProgramRunning(const SpawnedProgram& program);

// The start time of a process, none when it does not exist.
std::optional<uint64_t> ProcessStartTime(pid_t pid);

}  // namespace corvane
