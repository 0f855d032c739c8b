#include "platform/exec/HostProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace corvane {

namespace {

// The fields of /proc/PID/stat behind the command name: the state, and the
// start time (field 22 of the whole line).
struct ProcessStat {
  char state = 0;
  uint64_t startTime = 0;
};

std::optional<ProcessStat> ReadStat(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // The command name may hold blanks and parentheses: the fields start
  // behind its last ')'.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  ProcessStat stat;
  fields >> stat.state;
  std::string skipped;
  for (int field = 4; field < 22; ++field) fields >> skipped;
  fields >> stat.startTime;
  if (!fields) return std::nullopt;
  return stat;
}

}  // namespace

std::optional<uint64_t> ProcessStartTime(pid_t pid) {
  const auto stat = ReadStat(pid);
  if (!stat) return std::nullopt;
  return stat->startTime;
}

SpawnResult SpawnHostProgram(const std::vector<std::string>& words,
                             const std::filesystem::path& folder, const std::filesystem::path& log,
                             const std::vector<std::string>& extraEnvironment) {
  if (words.empty()) return {std::nullopt, "no host command"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_APPEND | O_CREAT, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> arguments = words;
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (auto& word : arguments) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  for (const auto& extra : extraEnvironment) {
    const auto name = extra.substr(0, extra.find('=') + 1);
    std::erase_if(environment, [&](const std::string& e) { return e.starts_with(name); });
    environment.push_back(extra);
  }
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return {std::nullopt, words[0] + ": " + std::strerror(error)};
  SpawnedProgram program{pid, ProcessStartTime(pid).value_or(0)};
  return {program, {}};
}

bool HostProgramRunning(const SpawnedProgram& program) {
  const auto stat = ReadStat(program.pid);
  if (!stat || stat->startTime != program.startTime) return false;
  if (stat->state == 'Z' || stat->state == 'X') {
    int status = 0;
    ::waitpid(program.pid, &status, WNOHANG);  // reaped when it is ours
    return false;
  }
  return true;
}

}  // namespace corvane
