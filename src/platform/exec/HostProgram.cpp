#include "platform/exec/HostProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/UniqueFd.h"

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

constexpr std::string_view kDefaultSearchPath = "/usr/local/bin:/usr/bin:/bin";
constexpr auto kStartCheckStep = std::chrono::milliseconds(2);

// The child's side of a start: no terminal, a session of its own, default
// signal handling, only its three streams; errno goes back through report
// when the exec fails. Only system calls, as a vfork child may make: it
// shares the parent's memory until it execs or ends.
[[noreturn]] void ExecChild(const std::string& program, const std::string& folder,
                            const std::string& log, char* const* argv, char* const* envp,
                            int report) {
  auto fail = [report] {
    const int error = errno;
    [[maybe_unused]] ssize_t put = ::write(report, &error, sizeof error);
    ::_exit(127);
  };
  ::setsid();
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int input = ::open("/dev/null", O_RDONLY);
  const int output = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0600);
  if (input < 0 || output < 0) fail();
  if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 ||
      ::dup2(output, STDERR_FILENO) < 0)
    fail();
  // The report pipe is close-on-exec; every other descriptor goes now.
  for (int fd : {input, output})
    if (fd > STDERR_FILENO && fd != report) ::close(fd);
  if (report > STDERR_FILENO + 1)
    ::close_range(STDERR_FILENO + 1, static_cast<unsigned>(report - 1), 0);
  ::close_range(static_cast<unsigned>(report + 1), ~0U, 0);
  if (::chdir(folder.c_str()) != 0) fail();
  ::execve(program.c_str(), argv, envp);
  fail();
  ::_exit(127);
}

// The exit status of a child that ends within kStartCheckMs, left to be
// reaped by whoever watches it; none while it runs.
std::optional<int> EndedAtOnce(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartCheckMs);
  // Woken the moment the child ends where the kernel gives a descriptor for
  // it; looked at every few milliseconds where it does not.
  const UniqueFd process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid)
      return info.si_code == CLD_EXITED ? std::optional<int>(info.si_status)
                                        : std::optional<int>(-1);
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return std::nullopt;
    if (process.get() >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
      pollfd ended = {process.get(), POLLIN, 0};
      ::poll(&ended, 1, static_cast<int>(left.count()));
    } else {
      std::this_thread::sleep_for(kStartCheckStep);
    }
  }
}

}  // namespace

std::optional<uint64_t> ProcessStartTime(pid_t pid) {
  const auto stat = ReadStat(pid);
  if (!stat) return std::nullopt;
  return stat->startTime;
}

std::string HostSearchPath() {
  const char* path = std::getenv("PATH");
  return path ? std::string(path) : std::string(kDefaultSearchPath);
}

Result<std::filesystem::path> FindHostProgram(const std::string& name,
                                              const std::string& searchPath,
                                              const std::filesystem::path& folder) {
  auto runnable = [](const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::faccessat(AT_FDCWD, file.c_str(), X_OK, AT_EACCESS) == 0;
  };
  if (name.empty()) return Error("no host program named");
  if (name.find('/') != std::string::npos) {
    const std::filesystem::path file = folder / name;  // an absolute name stays as it is
    if (runnable(file)) return file;
    return Error(name + ": no such program, or it may not be run");
  }
  std::size_t at = 0;
  while (at <= searchPath.size()) {
    const auto end = std::min(searchPath.find(':', at), searchPath.size());
    const std::string directory = searchPath.substr(at, end - at);
    const std::filesystem::path file =
        (directory.empty() ? folder : std::filesystem::path(directory)) / name;
    if (runnable(file)) return file;
    at = end + 1;
  }
  return Error(name + ": not found on the host PATH");
}

SpawnResult SpawnHostProgram(const std::vector<std::string>& words,
                             const std::filesystem::path& folder, const std::filesystem::path& log,
                             const std::vector<std::string>& extraEnvironment) {
  if (words.empty()) return {std::nullopt, "no host command"};
  const Result<std::filesystem::path> program = FindHostProgram(words[0], HostSearchPath(), folder);
  if (!program) return {std::nullopt, program.error()};

  // Everything the child needs is made before the vfork: after it, the
  // child makes system calls only.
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
  const std::string programPath = program.value().string();
  const std::string folderPath = folder.string();
  const std::string logPath = log.string();

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0)
    return {std::nullopt, std::string("pipe: ") + std::strerror(errno)};
  // vfork: the child borrows this process's memory until its exec, instead
  // of copying the page tables of a process that maps the machine's image.
  // Every signal is held meanwhile, so no handler of ours runs in the child
  // before it has put the defaults back.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = ::vfork();
  if (pid == 0) ExecChild(programPath, folderPath, logPath, argv.data(), envp.data(), report[1]);
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return {std::nullopt, std::string("vfork: ") + std::strerror(forkError)};
  }
  ::close(report[1]);
  // The pipe closes on a successful exec, unread; a failed one writes errno.
  int childError = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &childError, sizeof childError);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == sizeof childError) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {std::nullopt, words[0] + ": " + std::strerror(childError)};
  }
  const std::optional<int> status = EndedAtOnce(pid);
  if (status && (*status == 126 || *status == 127)) {
    int reaped = 0;
    ::waitpid(pid, &reaped, 0);
    return {std::nullopt,
            words[0] + ": ended at once with status " + std::to_string(*status) +
                " (its program cannot be run; what it said is above in " + log.filename().string() +
                ")",
            false};
  }
  if (status) return {SpawnedProgram{pid, 0}, {}, true};
  SpawnedProgram spawned{pid, ProcessStartTime(pid).value_or(0)};
  return {spawned, {}, false};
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
