#pragma once
// The launch bridge: a DOS session leaves a request in the master block
// (_WINEXEC the command line, _WINXCWD the directory, _WINXSHW the show
// mode), and every tick of the launch timer looks for it, starts the
// program with WinExec and answers with _WINEXRT. The master block is the
// bridge's only memory between ticks. Nothing goes into the Transcript and
// nothing is refreshed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exec/LaunchVariables.h"
#include "ui/frontend/RunView.h"

namespace corvane {

class DosFileSystem;
class EnvironmentBlock;
class Launcher;

// The launch timer: id 1 of the main window.
constexpr unsigned kLaunchTimerId = 1;

class LaunchBridge {
 public:
  LaunchBridge(EnvironmentBlock& master, DosFileSystem& dos, Launcher& launcher);

  // The main window's WM_TIMER handling; returns 0.
  uint16_t PollLaunchRequest();

  // The show command of a _WINXSHW value (by its first character).
  static uint16_t ShowCommandOf(std::optional<std::string_view> value);

  // The programs started since ForgetLaunches: the bridge's, and the
  // run's own starts recorded here (the editor of the Open dialog's Edit).
  const std::vector<LaunchedProgram>& launches() const { return launches_; }
  // A start with WinExec's answer, from the current DOS directory.
  void RecordLaunch(std::string_view commandLine, uint16_t show, uint16_t result);
  void ForgetLaunches() { launches_.clear(); }

 private:
  EnvironmentBlock& master_;
  DosFileSystem& dos_;
  Launcher& launcher_;
  std::vector<LaunchedProgram> launches_;
};

}  // namespace corvane
