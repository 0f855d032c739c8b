#pragma once
// Host processes: whether one whose id a file or a table entry keeps has
// ended, and the name it runs as.

#include <errno.h>
#include <signal.h>

#include <fstream>
#include <string>

namespace corvane {

// True only when no process has the id; one of another user (EPERM) lives.
inline bool HostProcessGone(long pid) {
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The program name a host process runs as (/proc/PID/comm); empty when unknown.
inline std::string HostProcessName(long pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace corvane
