#pragma once
// What a front end drives: the running program seen from outside the
// window, as a user (or a script) reaches it. The application implements
// it; the batch and console front ends call it. What a user does inside the
// main window goes to the window itself (Window(), UserInput); these are
// the actions that also work while the window is hidden, and the run's own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class DialogCommands;
class MainWindow;
class MemoryLock;
class DosFileSystem;

// PATH mode (at start) or SET mode.
enum class Mode { Path, Set };

// The text of the mode label: "PATH" or "SET".
std::string_view ModeName(Mode mode);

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

class FrontendHost {
 public:
  virtual ~FrontendHost() = default;

  // Text put into the command edit box, then Enter (main window command 1
  // in the current mode). Refused, with why, when the edit box cannot take
  // the text (longer than its 1023 characters).
  virtual std::optional<std::string> EnterCommand(std::string_view text) = 0;
  // A click on the Mode button.
  virtual void ClickMode() = 0;
  // The exit command: WM_CLOSE with Captive and the exit question.
  virtual void Exit() = 0;
  // Windows shuts down: WM_QUERYENDSESSION; unless refused (another program
  // objected), the session ends and the program with it, at once.
  virtual void EndSession(bool refused) = 0;
  // The program is told to end by its host (end of input, an interrupt): it
  // quits as the exit command does, without Captive and without the question.
  virtual void QuitWithoutQuestion() = 0;
  // After a piece of input has been handled, what the message loop does
  // before it waits again: the windows that were invalidated paint, and a
  // run whose window has closed ends.
  virtual void Settle() {}

  // The main window while it exists (none in tests of a front end alone).
  virtual MainWindow* Window() { return nullptr; }
  // The dialogs of the main window while it exists.
  virtual DialogCommands* Dialogs() { return nullptr; }
  virtual Mode CurrentMode() const = 0;
  // The strings of the master block in block order (none before it is known).
  virtual std::vector<std::string> EnvironmentStrings() const = 0;
  // The undo history, newest first.
  virtual std::vector<UndoEntry> UndoEntries() const = 0;
  // Whether the program has ended.
  virtual bool Exited() const = 0;
  // The machine's memory lock, which a front end holds across a request and
  // the reading of its result, so that the result shows the machine as the
  // request left it and both are one hold (none without a machine).
  virtual MemoryLock* MachineMemoryLock() { return nullptr; }
  // Why start-up ended the program, if it did; empty otherwise.
  virtual std::string StartupError() const = 0;
  // The DDE transactions served since the last call (the last ones, and how
  // many older ones were left out).
  virtual std::vector<DdeTransaction> TakeDdeTransactions(std::size_t& leftOut) {
    leftOut = 0;
    return {};
  }
  // Whether this copy forwarded its command line to one running already.
  virtual ForwardState Forwarding() const { return ForwardState::None; }
  // A second copy: the process id of the copy that runs on the machine,
  // none when it is not known.
  virtual std::optional<long> RunningCopyPid() const { return std::nullopt; }
  // The program's DOS drives with their current directories, for the
  // completion of paths; none before start-up has made them.
  virtual DosFileSystem* DosFiles() { return nullptr; }

  // One tick of the launch timer now (WM_TIMER), besides those of the timer.
  virtual void TimerTick() {}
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

  // A signal from the host ends the program: SIGTERM and SIGHUP as the end
  // of the Windows session, the others as QuitWithoutQuestion.
  void EndBySignal(int signalNumber);
};

}  // namespace corvane
