#pragma once
// A private X server for tests that need real input: Xvfb started on a free
// display (it picks one and writes its number to a pipe: -displayfd), and
// the X tools (xdotool, xclip) run against it. A test asks SkipReason()
// first and skips with it when Xvfb or a tool is missing. The user's own
// DISPLAY is never used; the server ends with the session.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

// Whether an executable of that name is on PATH.
inline bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

class XvfbSession {
 public:
  // The tools the test will run besides Xvfb.
  explicit XvfbSession(std::vector<std::string> tools = {"xdotool"},
                       std::string screen = "1024x768x24") {
    for (const std::string& tool : tools)
      if (!HaveProgram(tool)) missing_ += (missing_.empty() ? "" : ", ") + tool;
    if (!HaveProgram("Xvfb")) missing_ = "Xvfb" + (missing_.empty() ? "" : ", " + missing_);
    if (!missing_.empty()) return;
    Start(screen);
  }
  ~XvfbSession() { Stop(); }
  // Ends the server before the session goes.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  XvfbSession(const XvfbSession&) = delete;
  XvfbSession& operator=(const XvfbSession&) = delete;

  // Why the session cannot run (a tool missing, the server not started);
  // none when it runs.
  std::optional<std::string> SkipReason() const {
    if (!missing_.empty()) return "not installed: " + missing_ + " (scripts/install-deps.sh)";
    if (display_.empty()) return "Xvfb did not start: " + failure_;
    return std::nullopt;
  }
  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }

  // Runs a tool against the server and waits for it: its exit status, and
  // what it wrote to standard output in *output when asked (else its output
  // goes nowhere, so that a tool that leaves a process behind, as xclip
  // does to serve the selection, is not waited for). Input, when given, is
  // written to its standard input.
  int Run(const std::vector<std::string>& argv, std::string* output = nullptr,
          const std::string& input = std::string()) const {
    int out[2] = {-1, -1};
    int in[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) return -1;
    pid_t child = ::fork();
    if (child == 0) {
      ::dup2(in[0], 0);
      if (output) {
        ::dup2(out[1], 1);
      } else {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
      }
      ::setenv("DISPLAY", display_.c_str(), 1);
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(in[0]);
    if (!input.empty()) {
      [[maybe_unused]] ssize_t written = ::write(in[1], input.data(), input.size());
    }
    ::close(in[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  void Start(const std::string& screen) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      failure_ = "no pipe";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      // -displayfd 3: the one descriptor kept open across exec.
      if (fds[1] == 3)
        ::fcntl(3, F_SETFD, 0);
      else
        ::dup2(fds[1], 3);
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd poll{fds[0], POLLIN, 0};
      if (::poll(&poll, 1, 200) <= 0) continue;
      char c = 0;
      ssize_t n = ::read(fds[0], &c, 1);
      if (n <= 0 || c == '\n') break;
      number.push_back(c);
    }
    ::close(fds[0]);
    if (number.empty()) {
      failure_ = "no display number within 20 seconds";
      return;
    }
    display_ = ":" + number;
  }

  std::string missing_;
  std::string failure_;
  std::string display_;
  pid_t pid_ = -1;
};

}  // namespace corvane::testing
