#include "platform/io/SignalPipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace corvane {
namespace {

constexpr std::array<int, 11> kCaughtSignals = {SIGINT,    SIGQUIT, SIGTERM, SIGHUP,
                                                SIGPWR,    SIGUSR1, SIGUSR2, SIGALRM,
                                                SIGVTALRM, SIGPROF, SIGXCPU};
constexpr std::array<int, 2> kIgnoredSignals = {SIGPIPE, SIGXFSZ};

// The write end of the live pipe. A signal handler can reach nothing but
// such a slot; it is set and cleared only by SignalPipe.
std::atomic<int> liveWriteFd{-1};

extern "C" void OnSignal(int signalNumber) {
  int savedErrno = errno;
  int fd = liveWriteFd.load();
  if (fd < 0) {
    // The pipe has gone but the handler was left for the exit: the signal
    // does what it does by default.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signalNumber, &byDefault, nullptr);
    raise(signalNumber);
  } else {
    auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a signal to act on; dropping this one is fine.
    [[maybe_unused]] ssize_t written = write(fd, &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

static_assert(kCaughtSignals.size() == SignalPipe::kCaughtCount);
static_assert(kIgnoredSignals.size() == SignalPipe::kIgnoredCount);

SignalAction ActionOfSignal(int signalNumber) {
  return (signalNumber == SIGTERM || signalNumber == SIGHUP || signalNumber == SIGPWR)
             ? SignalAction::EndSession
             : SignalAction::Quit;
}

Result<std::unique_ptr<SignalPipe>> SignalPipe::Install() {
  if (liveWriteFd.load() >= 0) return Error{"the signals are already caught by another pipe"};
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
    return Error{std::string("no pipe can be had for the signals: ") + std::strerror(errno)};
  return std::unique_ptr<SignalPipe>(new SignalPipe(fds[0], fds[1]));
}

SignalPipe::SignalPipe(int readFd, int writeFd) : readFd_(readFd), writeFd_(writeFd) {
  liveWriteFd.store(writeFd_);

  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kCaughtSignals.size(); ++i)
    sigaction(kCaughtSignals[i], &action, &savedCaught_[i]);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (std::size_t i = 0; i < kIgnoredSignals.size(); ++i)
    sigaction(kIgnoredSignals[i], &ignore, &savedIgnored_[i]);
}

SignalPipe::~SignalPipe() {
  if (restoreHandlers_) {
    for (std::size_t i = 0; i < kCaughtSignals.size(); ++i)
      sigaction(kCaughtSignals[i], &savedCaught_[i], nullptr);
    for (std::size_t i = 0; i < kIgnoredSignals.size(); ++i)
      sigaction(kIgnoredSignals[i], &savedIgnored_[i], nullptr);
  }
  liveWriteFd.store(-1);
  close(readFd_);
  close(writeFd_);
}

bool SignalPipe::Pending() const {
  struct pollfd ready = {readFd_, POLLIN, 0};
  return poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0;
}

std::optional<int> SignalPipe::Take() {
  unsigned char byte;
  ssize_t got = read(readFd_, &byte, 1);
  if (got == 1) return static_cast<int>(byte);
  return std::nullopt;
}

}  // namespace corvane
