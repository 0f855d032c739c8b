#pragma once
// The built corvane-dos program run once as a child process, with a home and
// XDG folders of the test's own and no display; its output, errors and exit
// code.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace corvane::testing {

inline std::filesystem::path DosToolBinary() {
  return std::filesystem::path(CORVANE_BINARY_DIR) / "apps" / "corvane-dos";
}

struct DosRun {
  int code = -1;
  std::string out;
  std::string err;
};

// The test's environment for a child: its own home and XDG folders under
// root, no display.
inline std::vector<std::string> ChildEnvironment(const std::filesystem::path& root) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    for (const char* name : {"HOME=", "XDG_", "DISPLAY=", "WAYLAND_DISPLAY="}) {
      if (text.rfind(name, 0) == 0) text.clear();
    }
    if (!text.empty()) environment.push_back(text);
  }
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"}) {
    environment.push_back(std::string(name) + "=" + (root / "home").string());
  }
  return environment;
}

// One of the built programs, run once as a child with the test's environment
// and the variables of extra ("NAME=value") in place of the test's own.
inline DosRun RunToolProgram(const std::filesystem::path& binary, const std::filesystem::path& root,
                             std::vector<std::string> arguments,
                             const std::vector<std::string>& extra = {}) {
  std::filesystem::create_directories(root / "home");
  // Files of their own, so that children may run at once.
  static std::atomic<int> runs{0};
  const std::string stem = binary.filename().string() + "-" + std::to_string(runs++);
  const auto outFile = root / (stem + ".out");
  const auto errFile = root / (stem + ".err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string program = binary.string();
  std::vector<char*> argv{program.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = ChildEnvironment(root);
  for (const std::string& variable : extra) {
    const std::string name = variable.substr(0, variable.find('=') + 1);
    std::erase_if(environment, [&](const std::string& text) { return text.starts_with(name); });
    environment.push_back(variable);
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  DosRun run;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  auto read = [](const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  run.out = read(outFile);
  run.err = read(errFile);
  std::filesystem::remove(outFile);
  std::filesystem::remove(errFile);
  return run;
}

inline DosRun RunDosTool(const std::filesystem::path& root, std::vector<std::string> arguments,
                         const std::vector<std::string>& extra = {}) {
  return RunToolProgram(DosToolBinary(), root, std::move(arguments), extra);
}

}  // namespace corvane::testing
