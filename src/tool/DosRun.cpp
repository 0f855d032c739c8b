/*
 * Runs one DOS program to its end in a DOSBox session and turns the outcome into an exit code. The
 * options and the program's arguments are checked first, then the session's own search finds the
 * file, and a plan of drives, environment, directory and window goes to the launcher under the
 * memory lock. The wait that follows polls without the lock and ends DOSBox on a time-out or a
 * noted signal. Only then are the environment's losses, the output and the errorlevel read from
 * the session, which therefore has to outlive the wait.
 */
#include "tool/DosRun.h"

#include <signal.h>
#include <sys/wait.h>

#include <charconv>
#include <cmath>
#include <ostream>
#include <thread>

#include "platform/dos/DosFileSystem.h"
#include "platform/dosbox/DosBoxSession.h"
#include "platform/dosbox/XDisplay.h"
#include "platform/exec/WinExec.h"
#include "platform/text/AsciiCase.h"
#include "tool/DosSession.h"

namespace corvane {

namespace {

constexpr std::string_view kProgram = "corvane-dos: ";
constexpr std::string_view kNotFoundText = ": program not found";
constexpr std::string_view kNoResultText =
    "the DOS session failed: DOSBox left no result (its messages are in the machine's "
    "programs.log)";
constexpr std::string_view kAliasWarning =
    "warning: %s names the 8.3 alias %s of the long host name %s; DOSBox numbers such aliases "
    "in its own order and may run another file";
constexpr std::string_view kBatchExtension = ".BAT";
// One day in seconds. The bound also keeps the conversion to milliseconds small: 86400 gives
// 86,400,000.
constexpr double kLongestTimeout = 86400;
// Between two looks at DOSBox: short against its 0.7 s start.
constexpr std::chrono::milliseconds kPollInterval{10};

// A signal that would end this process while DOSBox runs: DOSBox, in a
// session of its own, would not get it, so the wait ends DOSBox first.
volatile sig_atomic_t endingSignal = 0;
// Stores the number and nothing else, since a handler may interrupt the process anywhere; the wait
// loop does the real work at its next look.
void NoteEndingSignal(int number) {
  endingSignal = number;
}
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Catches the ending signals for as long as an object lives and puts the earlier dispositions back
// in the destructor. Index i in previous_ belongs to index i in kEndingSignals, so both loops must
// walk the same array. A copy would restore them a second time, hence no copying.
class EndingSignalsNoted {
 public:
  EndingSignalsNoted() {
    struct sigaction action {};
    action.sa_handler = NoteEndingSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &action, &previous_[i]);
    }
  }
  ~EndingSignalsNoted() {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &previous_[i], nullptr);
    }
  }
  EndingSignalsNoted(const EndingSignalsNoted&) = delete;
  EndingSignalsNoted& operator=(const EndingSignalsNoted&) = delete;

 private:
  struct sigaction previous_[std::size(kEndingSignals)]{};
};

// Returns 125, which a program may also give as its errorlevel; the prefixed line on standard
// error tells the two apart.
int Refused(std::ostream& err, const std::string& problem) {
  err << kProgram << problem << "\n";
  return kRunCannotRun;
}

// Fills the "%s" places from left to right, so the parts must come in the format's order. With
// parts A and B, "%s names %s" becomes "A names B". Once the parts run out, a further "%s" is
// copied as text.
std::string Replaced(std::string_view format, std::initializer_list<std::string> parts) {
  std::string text;
  auto part = parts.begin();
  for (std::size_t at = 0; at < format.size(); ++at) {
    if (format.substr(at, 2) == "%s" && part != parts.end()) {
      text += *part++;
      ++at;
    } else {
      text += format[at];
    }
  }
  return text;
}

// The components of a DOS path that are aliases of long host names, each
// with its host name.
std::vector<std::pair<std::string, std::string>> AliasesIn(DosFileSystem& dos,
                                                           const std::string& dosPath) {
  std::vector<std::pair<std::string, std::string>> aliases;
  const auto host = dos.HostPath(dosPath);
  if (!host || dosPath.size() < 3) return aliases;
  std::vector<std::string> components;
  // Starts behind the drive's "C:\": C:\LONGNA~1\APP.EXE gives LONGNA~1 and APP.EXE.
  for (std::size_t at = 3; at < dosPath.size();) {
    const auto end = std::min(dosPath.find('\\', at), dosPath.size());
    components.push_back(dosPath.substr(at, end - at));
    at = end + 1;
  }
  std::filesystem::path hostPart = *host;
  // The two paths share their tail but not their root, so they are matched from the last component
  // back. If the host path ends in Longname.dir/app.exe, APP.EXE equals the upper-cased name and
  // is no alias, while LONGNA~1 differs and is reported.
  for (auto component = components.rbegin(); component != components.rend(); ++component) {
    const std::string name = hostPart.filename().string();
    if (UpperAscii(name) != *component) aliases.emplace_back(*component, name);
    hostPart = hostPart.parent_path();
  }
  return aliases;
}

}  // namespace

int RunDosProgram(DosSession& session, const std::vector<std::string>& args, std::ostream& out,
                  std::ostream& err) {
  std::optional<std::string> directory;
  std::optional<std::string> show;
  std::optional<double> timeoutSeconds;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    // The first word that is no option is the program; whatever follows belongs to it, even a word
    // such as --show.
    if (arg != "--cwd" && arg != "--show" && arg != "--timeout") break;
    if (i + 1 >= args.size()) return Refused(err, arg + " needs a value");
    const std::string& value = args[++i];
    if (arg == "--cwd") {
      directory = value;
    } else if (arg == "--show") {
      show = value;
    } else {
      double seconds = -1;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      // The whole value must be a number, so "5s" is refused. The negated comparison also refuses
      // a NaN, which compares false with everything.
      if (error != std::errc{} || end != value.data() + value.size() || !(seconds >= 0) ||
          seconds > kLongestTimeout) {
        return Refused(err, "--timeout " + value + ": not a number of seconds");
      }
      timeoutSeconds = seconds;
    }
  }
  if (i >= args.size()) return Refused(err, "run needs a PROGRAM");
  const std::string& program = args[i];
  const std::vector<std::string> arguments(args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                           args.end());
  // Starts at i, so that the program's name is checked as well as its arguments.
  for (std::size_t n = i; n < args.size(); ++n) {
    if (!IsPlainDosArgument(args[n])) {
      return Refused(err, args[n] + ": DOSBox's shell would read % | < > or a line end in it");
    }
  }

  if (!HostProgramInstalled(kDosBoxProgram)) return Refused(err, std::string(kDosBoxMissingText));
  auto found = session.Which(program, directory);
  if (!found) return Refused(err, found.error());
  if (found.value().empty()) {
    err << kProgram << program << kNotFoundText << "\n";
    return kRunNotFound;
  }
  const std::string& file = found.value().front();

  MachineFolder& machine = session.machine();
  // Which worked on a file system of its own, so the directory and the drive have to be set again
  // on this one, which the launcher uses too.
  DosFileSystem dos(machine.drives(), FolderListingCache::Watching::Never);
  const std::string start = directory.value_or("C:\\");
  dos.ChangeDirectory(start);
  dos.SelectDisk(UpperAscii(start.front()) - 'A');
  for (const auto& [alias, hostName] : AliasesIn(dos, file)) {
    err << kProgram << Replaced(kAliasWarning, {file, alias, hostName}) << "\n";
  }

  auto environment = session.Environment();
  if (!environment) return Refused(err, environment.error());
  DosBoxPlan plan;
  plan.drives = machine.drives();
  plan.environment = std::move(environment).value();
  plan.directory = dos.CurrentDirectory().value_or("C:\\");
  plan.program = program;
  plan.arguments = arguments;
  // Without a dot rfind gives npos, which the minimum turns into the length: the extension is then
  // empty and the kind is Program.
  plan.kind = UpperAscii(file.substr(std::min(file.rfind('.'), file.size()))) == kBatchExtension
                  ? DosProgramKind::Batch
                  : DosProgramKind::Program;
  const bool hidden = !show || show->empty() || show->front() == 'h' || show->front() == 'H';
  // A display that cannot be reached leaves the descriptor empty, and the session then runs
  // headless as if hidden.
  UniqueFd display = hidden ? UniqueFd() : ConnectDisplayOfEnvironment();
  plan.window = static_cast<bool>(display);
  std::optional<std::chrono::milliseconds> timeout;
  // An explicit 0 leaves the time-out unset, which means no limit; only a missing option lets a
  // headless session fall back to the default. 1.5 becomes 1500 ms.
  if (timeoutSeconds) {
    if (*timeoutSeconds > 0)
      timeout = std::chrono::milliseconds(std::llround(*timeoutSeconds * 1000));
  } else if (!plan.window) {
    timeout = kHiddenSessionTimeout;
  }

  // C:\DOS\MEM.EXE gives MEM.
  std::string name = file.substr(file.rfind('\\') + 1);
  name = name.substr(0, name.find('.'));
  Launcher launcher(machine, dos, [] { return std::string(); });
  DosSessionStart started;
  {
    // Held for the start alone; the wait below may be long and must not keep others from the
    // machine's memory.
    MemoryLock::Hold hold(machine.memoryLock());
    // The record's deadline, for a sweep when this process is gone, in
    // whole seconds, never before this process's own.
    std::optional<std::chrono::seconds> recorded;
    // Rounded up: 1500 ms is recorded as 2 s.
    if (timeout) recorded = std::chrono::ceil<std::chrono::seconds>(*timeout);
    started = launcher.StartDosSession(plan, name, recorded);
  }
  if (started.result < kWinExecFirstHandle) return Refused(err, launcher.lastError());
  started.session->HoldDisplay(std::move(display));

  // The zero stands in when there is no time-out; the loop tests timeout first and so never
  // compares with it.
  const auto deadline =
      std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds::zero());
  bool timedOut = false;
  int signal = 0;
  {
    // The scope closes before the signal is raised below, so that the earlier disposition is back
    // by then.
    EndingSignalsNoted noted;
    while (HostProgramRunning(started.program)) {
      const bool late = timeout && std::chrono::steady_clock::now() >= deadline;
      if (late || endingSignal != 0) {
        Launcher::EndDosBox(started.program);
        // Waits until the ended DOSBox is really gone, so that nothing writes to the session's
        // files while they are read or removed.
        int status = 0;
        ::waitpid(started.program.pid, &status, 0);
        timedOut = late;
        signal = endingSignal;
        break;
      }
      std::this_thread::sleep_for(kPollInterval);
    }
  }
  launcher.ReapChildren();  // its task goes
  if (signal != 0) {
    // Ended as the signal would have ended it, the session's files gone first.
    started.session.reset();
    ::raise(signal);
  }

  const DosBoxSession& dosbox = *started.session;
  if (const auto losses = dosbox.Compare()) {
    for (const EnvironmentLoss& loss : *losses) {
      err << kProgram << "DOSBox: " << loss.name << " " << loss.what << "\n";
    }
  }
  out << dosbox.Output();
  out.flush();
  // Tested before the errorlevel, because an ended DOSBox may have left none and would be reported
  // as a failed session.
  if (timedOut) {
    err << kProgram << program << " did not end within its time-out; DOSBox was ended\n";
    return kRunTimedOut;
  }
  const auto level = dosbox.Errorlevel();
  if (!level) return Refused(err, std::string(kNoResultText));
  return *level;
}

}  // namespace corvane
