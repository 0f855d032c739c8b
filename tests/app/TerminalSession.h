#pragma once
// The built corvane program at a terminal of its own: a pseudo-terminal
// whose other end the test types into and reads, as a person at a terminal
// would. The program gets a small environment of the test's making (its own
// HOME and XDG folders, an empty inputrc, TERM=xterm, no DISPLAY).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/CorvaneProcess.h"

namespace corvane::testing {

class TerminalSession {
 public:
  // program: the built corvane unless another copy is named.
  TerminalSession(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment,
                  const std::filesystem::path& programFile = CorvaneBinary()) {
    std::string program = programFile.string();
    std::vector<std::string> args = arguments;
    std::vector<char*> argv{program.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = environment;
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    struct winsize size = {24, 100, 0, 0};
    pid_ = forkpty(&terminal_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    EXPECT_GT(pid_, 0) << "cannot start " << program << " at a terminal";
  }
  ~TerminalSession() {
    if (!exitCode_ && pid_ > 0) {
      kill(pid_, SIGKILL);
      int status;
      waitpid(pid_, &status, 0);
    }
    if (terminal_ >= 0) close(terminal_);
  }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Keys as the terminal sends them.
  void Type(std::string_view keys) {
    ASSERT_EQ(write(terminal_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads until marker shows after what an earlier call found; false when
  // the output ends first or nothing comes in time.
  bool ReadUntil(std::string_view marker,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      std::size_t at = output_.find(marker, seen_);
      if (at != std::string::npos) {
        seen_ = at + marker.size();
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
    }
  }

  // Waits for the program to end, taking what it still writes; its exit
  // code (128 + n for signal n).
  int Wait() {
    while (ReadSome(20000)) {
    }
    if (!exitCode_) {
      int status = 0;
      waitpid(pid_, &status, 0);
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return *exitCode_;
  }

  // Everything the program wrote so far.
  const std::string& output() const { return output_; }
  // The last of the output, for a failure's message.
  std::string Tail(std::size_t count = 800) const {
    return output_.substr(output_.size() > count ? output_.size() - count : 0);
  }

 private:
  bool ReadSome(int timeoutMs) {
    struct pollfd fd = {terminal_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return false;
    char chunk[65536];
    ssize_t got = read(terminal_, chunk, sizeof chunk);
    // EIO: the program has gone and the terminal with it.
    if (got <= 0) return false;
    output_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int terminal_ = -1;
  std::string output_;
  std::size_t seen_ = 0;
  std::optional<int> exitCode_;
};

}  // namespace corvane::testing
