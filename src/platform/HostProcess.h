#pragma once
// Whether a host process whose id a file or a table entry keeps has ended.

#include <errno.h>
#include <signal.h>

namespace corvane {

// True only when no process has the id; one of another user (EPERM) lives.
inline bool HostProcessGone(long pid) {
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace corvane
