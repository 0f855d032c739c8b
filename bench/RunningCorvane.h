#pragma once
// corvane --batch of the same build on a machine, for the benchmarks that
// need a running copy: its input kept open until the end (it quits at the
// end of its input, Quit), its output discarded.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace corvane {

struct RunningCorvane {
  pid_t pid = -1;
  int input = -1;

  // Ends the copy: the end of its input, then its exit.
  void Quit() const {
    close(input);
    int status = 0;
    waitpid(pid, &status, 0);
  }
};

// Starts the copy and waits until ready() holds (its service answers, the
// machine is switched); none when it cannot be started or never is ready.
inline std::optional<RunningCorvane> StartCorvane(const std::filesystem::path& corvane,
                                                  const std::filesystem::path& machine,
                                                  const std::function<bool()>& ready) {
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {corvane.string(), "--batch", "--machine", machine.string()};
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  RunningCorvane running;
  const int spawned = posix_spawn(&running.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  running.input = in[1];
  if (spawned != 0 || !ready()) {
    close(running.input);
    return std::nullopt;
  }
  return running;
}

}  // namespace corvane
