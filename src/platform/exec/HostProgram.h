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

namespace corvane {

struct SpawnedProgram {
  pid_t pid = -1;
  uint64_t startTime = 0;  // the kernel's start time of the process, against reuse of its id
};

struct SpawnResult {
  std::optional<SpawnedProgram> program;
  std::string error;  // why it did not start
};

// words[0] is looked up in the host PATH; extraEnvironment ("NAME=value")
// is added to the starter's environment.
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
