#pragma once
// The running program as a front end's renderer reads it besides the
// windows: the fields of the batch results and of the console's listings.
// The application implements it. Reading changes nothing, but for the two
// marks of what a result has reported: the DDE transactions are taken, the
// launches forgotten.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/main/Mode.h"

namespace corvane {

class MemoryLock;

// One entry of the undo history: the command applied and the command that
// undoes it.
struct UndoEntry {
  std::string command;
  std::string inverse;
};

// A program the launch bridge started (or tried to start).
struct LaunchedProgram {
  std::string commandLine;
  std::string directory;  // the current DOS directory it started in
  uint16_t show = 0;      // the show command
  int16_t result = 0;     // WinExec's answer as _WINEXRT shows it
};

// One DDE transaction the program served: its type ("connect", "request",
// "execute"), topic, item (requests) or data (executes, as they came), and
// its answer.
struct DdeTransaction {
  std::string type;
  std::string topic;
  std::string item;
  std::string data;
  std::string answer;
};

// What a second copy did with its command line: none (this copy runs),
// forwarded, not forwarded (it could not be), or nothing to forward (a
// batch copy without WORDS).
enum class ForwardState { None, Forwarded, NotForwarded, NothingToForward };

// What a second copy says of the machine's running copy and its own
// command line; batch adds that its input is not run (it reads none).
std::string SecondCopyNotice(ForwardState state, std::optional<long> runningPid, bool batch);

class RunView {
 public:
  virtual ~RunView() = default;

  virtual Mode CurrentMode() const = 0;
  // The strings of the master block in block order (none before it is known).
  virtual std::vector<std::string> EnvironmentStrings() const = 0;
  // The undo history, newest first.
  virtual std::vector<UndoEntry> UndoEntries() const = 0;
  // Whether the program has ended.
  virtual bool Exited() const = 0;
  // Why start-up ended the program, if it did; empty otherwise.
  virtual std::string StartupError() const = 0;
  // Whether this copy forwarded its command line to one running already.
  virtual ForwardState Forwarding() const { return ForwardState::None; }
  // A second copy: the process id of the copy that runs on the machine,
  // none when it is not known.
  virtual std::optional<long> RunningCopyPid() const { return std::nullopt; }
  // The machine's memory lock, which a front end holds across a request and
  // the reading of its result, so that the result shows the machine as the
  // request left it and both are one hold (none without a machine).
  virtual MemoryLock* MachineMemoryLock() const { return nullptr; }

  // The DDE transactions served since the last call (the last ones, and how
  // many older ones were left out).
  virtual std::vector<DdeTransaction> TakeDdeTransactions(std::size_t& leftOut) {
    leftOut = 0;
    return {};
  }
  // The programs the launch bridge started since ForgetLaunches.
  virtual std::vector<LaunchedProgram> Launches() const { return {}; }
  virtual void ForgetLaunches() {}
  // The changes of the master environment since start-up and the
  // difference from the start-up environment, as text.
  virtual std::string ChangesReport() { return ""; }
  // Which file the DOS command name runs with the current PATH and current
  // directory, then the files of that name it shadows (full DOS paths).
  virtual std::vector<std::string> Which(std::string_view /*name*/) { return {}; }
  // Every program name more than one PATH directory holds, as text.
  virtual std::string ShadowsReport() { return ""; }
};

}  // namespace corvane
