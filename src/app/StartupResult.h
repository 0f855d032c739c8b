#pragma once
// The result of a step of start-up (the single-copy lock, the version
// check, the recovery journal): done, or an error that carries the message
// for the user and how the start ends.

#include <string>

#include "platform/machine/folder/MachineResult.h"

namespace corvane {

struct StartupError {
  enum class Ending {
    Failed,          // after its message box: exit code 1
    AlreadyRunning,  // another copy holds the machine: the command line goes to it
  };
  std::string message;
  Ending ending = Ending::Failed;
  bool shown = false;  // the step has shown its box (and beep) itself
};

template <typename T>
using StartupResult = MachineResult<T, StartupError>;

}  // namespace corvane
