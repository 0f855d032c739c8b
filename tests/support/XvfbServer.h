/*
 * Starts Xvfb as a child process and reads the display number it reports through a pipe. The
 * constructor blocks until the number's line ends, the pipe closes or 10 seconds pass without a
 * byte, so a test must check display() for empty before using it.
 */
#pragma once
// An X server of a test's own: Xvfb on a free display it picks itself
// (-displayfd), without TCP, ended with the object.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace corvane::testing {

class XvfbServer {
 public:
  XvfbServer() {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string program = "Xvfb", flag = "-displayfd", fd = std::to_string(pipeFds[1]);
    std::string noListen = "-nolisten", tcp = "tcp";
    char* argv[] = {program.data(), flag.data(), fd.data(), noListen.data(), tcp.data(), nullptr};
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy closed, a child that exits early ends the read below at once instead
    // of after the timeout.
    close(pipeFds[1]);
    char c = 0;
    pollfd wait{pipeFds[0], POLLIN, 0};
    while (pid_ > 0 && poll(&wait, 1, 10000) == 1 && read(pipeFds[0], &c, 1) == 1 && c != '\n') {
      number_ += c;
    }
    close(pipeFds[0]);
  }
  ~XvfbServer() { Stop(); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N", empty when the server did not start.
  std::string display() const { return number_.empty() ? std::string() : ":" + number_; }
  void Stop() {
    // Lets a test stop the server early and the destructor call this again; pid_ is -1 after the
    // first time.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Waits for the exit, so no zombie process is left.
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string number_;
};

}  // namespace corvane::testing
