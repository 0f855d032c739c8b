#pragma once
// Signals as readable bytes: while a SignalPipe lives, the signals whose
// default is to end the program (SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPWR,
// SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU) are caught and each
// writes its number into a pipe that
// the input loop polls together with its input, so a signal that arrives
// while the program waits for a line is handled at once, and one that
// arrives while a command runs is handled as soon as the command is done.
// SIGPIPE and SIGXFSZ are ignored meanwhile: a reader that went away, or a
// file grown past the host's size limit, shows up as a failed write, which
// the program answers as it answers any failed write.

#include <signal.h>

#include <array>
#include <memory>
#include <optional>

#include "platform/Result.h"

namespace corvane {

// What the program does on a signal.
enum class SignalAction {
  EndSession,  // SIGTERM, SIGHUP, SIGPWR: the host session ends (as WM_QUERYENDSESSION)
  Quit,        // the others: quit as the exit command does, without the question
};

SignalAction ActionOfSignal(int signalNumber);

class SignalPipe {
 public:
  static constexpr std::size_t kCaughtCount = 11;
  static constexpr std::size_t kIgnoredCount = 2;

  // Installs the handlers. Only one SignalPipe may live at a time: the
  // handler reaches the pipe through the one process-wide slot a signal
  // handler can use; a second one is refused, as is one without a pipe.
  static Result<std::unique_ptr<SignalPipe>> Install();
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // The read end, for poll().
  int fd() const { return readFd_; }
  // The next signal caught, if any; never blocks.
  std::optional<int> Take();
  // Whether a caught signal waits to be taken; takes nothing, never blocks.
  bool Pending() const;
  // For a pipe that lives until the process exits: its going leaves the
  // handlers in place rather than putting the old dispositions back, which
  // the exit has no use for. A signal caught after it has gone does what
  // it does by default; SIGPIPE and SIGXFSZ stay ignored to the end.
  void KeepHandlersToExit() { restoreHandlers_ = false; }

 private:
  SignalPipe(int readFd, int writeFd);

  int readFd_ = -1;
  int writeFd_ = -1;
  // The dispositions the handlers replaced, put back on destruction.
  std::array<struct sigaction, kCaughtCount> savedCaught_{};
  std::array<struct sigaction, kIgnoredCount> savedIgnored_{};
  bool restoreHandlers_ = true;
};

}  // namespace corvane
