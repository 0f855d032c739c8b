#pragma once
// The built corvane program run as a child process: its standard input and
// output are pipes, its error output a file; batch results are read back one
// JSON line at a time.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/batch/Json.h"

extern char** environ;

namespace corvane::testing {

inline std::filesystem::path CorvaneBinary() {
  return std::filesystem::path(CORVANE_BINARY_DIR) / "apps" / "corvane";
}

class CorvaneProcess {
 public:
  // Starts corvane (the build's, unless programFile names a copy) with the
  // arguments; errorFile receives its error output; extraEnvironment's
  // NAME=value entries replace the test's own.
  CorvaneProcess(const std::vector<std::string>& arguments, const std::filesystem::path& errorFile,
                 const std::vector<std::string>& extraEnvironment = {},
                 const std::filesystem::path& programFile = CorvaneBinary()) {
    int in[2], out[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = programFile.string();
    std::vector<char*> argv;
    argv.push_back(program.data());
    std::vector<std::string> args = arguments;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    // An extra NAME=... takes the place of the test's own.
    for (const std::string& e : extraEnvironment) {
      const std::string name = e.substr(0, e.find('=') + 1);
      std::erase_if(envStrings, [&](const std::string& own) { return own.starts_with(name); });
      envStrings.push_back(e);
    }
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    int result = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(result, 0) << "cannot start " << program;
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
    errorFile_ = errorFile;
  }

  ~CorvaneProcess() {
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
    if (!exitCode_ && pid_ > 0) {
      kill(pid_, SIGKILL);
      int status;
      waitpid(pid_, &status, 0);
    }
  }
  CorvaneProcess(const CorvaneProcess&) = delete;
  CorvaneProcess& operator=(const CorvaneProcess&) = delete;

  pid_t pid() const { return pid_; }

  void Send(const std::string& line) {
    std::string text = line + "\n";
    ASSERT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void CloseInput() {
    close(input_);
    input_ = -1;
  }

  // The next result line, or none when the output ended (or nothing came in
  // time).
  std::optional<JsonValue> Result(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    for (;;) {
      std::size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        JsonParseResult parsed = ParseJson(line);
        EXPECT_TRUE(parsed.value) << parsed.error << ": " << line;
        return parsed.value;
      }
      struct pollfd fd = {output_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
      char chunk[65536];
      ssize_t got = read(output_, chunk, sizeof chunk);
      if (got <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // Reads the output until it holds marker; false when it ends first (or
  // nothing comes in time).
  bool ReadUntil(std::string_view marker,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    while (buffer_.find(marker) == std::string::npos) {
      struct pollfd fd = {output_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return false;
      char chunk[65536];
      ssize_t got = read(output_, chunk, sizeof chunk);
      if (got <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
  }

  // Sends a request and gives its result.
  JsonValue Request(const std::string& line) {
    Send(line);
    std::optional<JsonValue> result = Result();
    EXPECT_TRUE(result) << "no result for " << line;
    return result ? *result : JsonValue();
  }

  // Waits for the program to end; its exit code (128 + n for signal n).
  int Wait() {
    if (!exitCode_) {
      int status = 0;
      waitpid(pid_, &status, 0);
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return *exitCode_;
  }

  // Waits at most timeout for the program to end, reading its output
  // meanwhile so that it never waits for a reader; its exit code, or none.
  std::optional<int> WaitFor(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!exitCode_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      struct pollfd fd = {output_, POLLIN, 0};
      if (poll(&fd, 1, 10) > 0) {
        char chunk[65536];
        ssize_t got = read(output_, chunk, sizeof chunk);
        if (got > 0) buffer_.append(chunk, static_cast<std::size_t>(got));
      }
    }
    return exitCode_;
  }

  // What is left on the output after the end.
  std::string RestOfOutput() {
    char chunk[65536];
    ssize_t got;
    while ((got = read(output_, chunk, sizeof chunk)) > 0) buffer_.append(chunk, got);
    return buffer_;
  }

  std::string ErrorOutput() const {
    std::ifstream in(errorFile_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
  std::filesystem::path errorFile_;
  std::optional<int> exitCode_;
};

// Reads of a result.
inline std::vector<std::string> Strings(const JsonValue& array) {
  std::vector<std::string> texts;
  for (const JsonValue& item : array.Items()) texts.push_back(item.AsString());
  return texts;
}

inline std::string FieldText(const JsonValue& result, std::string_view name) {
  const JsonValue* field = result.Find(name);
  return field && field->IsString() ? field->AsString() : std::string();
}

}  // namespace corvane::testing
