#include "tool/DosTool.h"

#include <charconv>
#include <cmath>
#include <ostream>

#include "env/EnvironmentBlock.h"
#include "platform/Version.h"
#include "tool/DosRun.h"
#include "tool/DosSession.h"

namespace corvane {

const std::string_view kDosToolHelp =
    "Usage: corvane-dos [--machine DIR] COMMAND ...\n"
    "A DOS session on a simulated Windows 3.1 machine (the default machine\n"
    "unless --machine names another).\n"
    "\n"
    "Commands:\n"
    "  env\n"
    "      print the environment a DOS session started now gets, one string a line\n"
    "  set NAME=VALUE\n"
    "      set a variable of the master environment (an empty VALUE removes it)\n"
    "  winexec [--cwd DIR] [--show TEXT] [--wait SECONDS] COMMAND...\n"
    "      ask Corvane to start a Windows program (_WINXCWD, _WINXSHW, _WINEXEC)\n"
    "      and print its answer, _WINEXRT; --wait bounds the wait (default 10)\n"
    "  run [--cwd DIR] [--show TEXT] [--timeout SECONDS] PROGRAM [ARGS...]\n"
    "      run PROGRAM in a DOSBox session as a DOS session started now would:\n"
    "      every drive of the machine mounted, the environment of env (what\n"
    "      DOSBox cannot carry named on standard error), the current directory\n"
    "      DIR (the root of C: by default), PROGRAM found as which finds it, its\n"
    "      input NUL, its output copied to standard output. --show as winexec's;\n"
    "      hidden (the default) or without a reachable X display the session is\n"
    "      headless. --timeout ends DOSBox after SECONDS (default 60 headless,\n"
    "      none with a window; 0 none). DOSBox's own messages go to the\n"
    "      machine's programs.log\n"
    "  which [--cwd DIR] NAME\n"
    "      the file a DOS session runs for NAME (.COM, .EXE, .BAT in the current\n"
    "      directory, the root of C: by default, then each PATH directory), then\n"
    "      the later matches it shadows, each as \"shadowed FILE\"\n"
    "  --help, --version\n"
    "      show this text, or the version\n"
    "\n"
    "Exit status: 0 done (winexec: the program started), 1 failed (winexec:\n"
    "WinExec failed; set: no room; which: not found; a bad machine), 2 bad\n"
    "arguments, 3 winexec had no answer in time, 74 the machine's memory image\n"
    "was cut short by another program while in use.\n"
    "run exits as env(1) and timeout(1) do: the program's errorlevel (0-255; a\n"
    ".BAT gives 0 when it ran, since DOSBox 0.74 loses a batch file's\n"
    "errorlevel), 125 the session could not run (DOSBox is not installed:\n"
    "install the Debian package dosbox; DOSBox could not start or left no\n"
    "result; bad arguments or a bad machine), 126 the time-out passed and\n"
    "DOSBox was ended, 127 PROGRAM was not found. Each of run's own failures\n"
    "says so on standard error, beginning \"corvane-dos: \".\n";

namespace {

constexpr std::string_view kProgram = "corvane-dos: ";
constexpr int kFirstHandle = 32;

int Usage(std::ostream& err, const std::string& problem) {
  err << kProgram << problem << "\n"
      << "Try 'corvane-dos --help'.\n";
  return kDosToolUsage;
}

int Failed(std::ostream& err, const std::string& problem) {
  err << kProgram << problem << "\n";
  return kDosToolFailed;
}

std::string Joined(const std::vector<std::string>& args, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < args.size(); ++i) {
    if (i > from) text += ' ';
    text += args[i];
  }
  return text;
}

int Env(DosSession& session, std::ostream& out, std::ostream& err) {
  auto strings = session.Environment();
  if (!strings) return Failed(err, strings.error());
  for (const std::string& text : strings.value()) out << text << "\n";
  return kDosToolOk;
}

int Set(DosSession& session, const std::vector<std::string>& args, std::ostream& err) {
  if (args.size() < 2) return Usage(err, "set needs NAME=VALUE");
  auto result = session.Set(Joined(args, 1));
  if (!result) return Failed(err, result.error());
  switch (result.value()) {
    case ENV_DONE:
      return kDosToolOk;
    case ENV_BAD_SYNTAX:
      return Usage(err, "set needs NAME=VALUE");
    default:
      return Failed(err, std::string(kOutOfEnvironmentSpace));
  }
}

int WinExec(DosSession& session, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err) {
  LaunchRequest request;
  std::size_t i = 1;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg != "--cwd" && arg != "--show" && arg != "--wait") break;
    if (i + 1 >= args.size()) return Usage(err, arg + " needs a value");
    const std::string& value = args[++i];
    if (arg == "--cwd") {
      request.directory = value;
    } else if (arg == "--show") {
      request.show = value;
    } else {
      double seconds = -1;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      if (error != std::errc{} || end != value.data() + value.size() || !(seconds >= 0) ||
          seconds > 86400) {
        return Usage(err, "--wait " + value + ": not a number of seconds");
      }
      request.wait = std::chrono::milliseconds(std::llround(seconds * 1000));
    }
  }
  request.commandLine = Joined(args, i);
  if (request.commandLine.empty()) return Usage(err, "winexec needs a command line");
  auto answer = session.RequestLaunch(request);
  if (!answer) return Failed(err, answer.error());
  switch (answer.value().outcome) {
    case LaunchAnswer::Outcome::Answered: {
      const std::string& value = answer.value().value;
      out << value << "\n";
      int number = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
      const bool started =
          error == std::errc{} && end == value.data() + value.size() && number >= kFirstHandle;
      return started ? kDosToolOk : kDosToolFailed;
    }
    case LaunchAnswer::Outcome::NoRoom:
      return Failed(err, std::string(kOutOfEnvironmentSpace));
    case LaunchAnswer::Outcome::Busy:
      err << kProgram << "another request is still waiting to be served\n";
      return kDosToolNoAnswer;
    case LaunchAnswer::Outcome::NoAnswer:
      err << kProgram << "no answer came (is Corvane running on this machine?)\n";
      return kDosToolNoAnswer;
  }
  return kDosToolNoAnswer;
}

int Which(DosSession& session, const std::vector<std::string>& args, std::ostream& out,
          std::ostream& err) {
  std::optional<std::string> directory;
  std::size_t i = 1;
  if (i < args.size() && args[i] == "--cwd") {
    if (i + 1 >= args.size()) return Usage(err, "--cwd needs a directory");
    directory = args[i + 1];
    i += 2;
  }
  if (i + 1 != args.size()) return Usage(err, "which needs one NAME");
  auto found = session.Which(args[i], directory);
  if (!found) return Failed(err, found.error());
  if (found.value().empty()) return Failed(err, args[i] + ": not found");
  for (std::size_t n = 0; n < found.value().size(); ++n) {
    out << (n == 0 ? "" : "shadowed ") << found.value()[n] << "\n";
  }
  return kDosToolOk;
}

}  // namespace

int RunDosTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<std::string> machine;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      out << kDosToolHelp;
      return kDosToolOk;
    }
    if (args[i] == "--version") {
      out << "corvane-dos " << kProgramVersion << "\n";
      return kDosToolOk;
    }
    if (args[i] != "--machine") break;
    if (i + 1 >= args.size()) return Usage(err, "--machine needs a folder");
    machine = args[++i];
  }
  if (i >= args.size()) return Usage(err, "no command given");
  const std::vector<std::string> command(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  const std::string& name = command[0];
  if (name != "env" && name != "set" && name != "winexec" && name != "which" && name != "run") {
    return Usage(err, "unknown command " + name);
  }
  if (name == "run") {
    auto session = machine ? DosSession::Open(*machine) : DosSession::OpenDefault();
    if (!session) {
      err << kProgram << session.error() << "\n";
      return kRunCannotRun;
    }
    return RunDosProgram(session.value(), {command.begin() + 1, command.end()}, out, err);
  }
  if (name == "env" && command.size() > 1) return Usage(err, "env takes no arguments");
  auto session = machine ? DosSession::Open(*machine) : DosSession::OpenDefault();
  if (!session) return Failed(err, session.error());
  if (name == "env") return Env(session.value(), out, err);
  if (name == "set") return Set(session.value(), command, err);
  if (name == "winexec") return WinExec(session.value(), command, out, err);
  return Which(session.value(), command, out, err);
}

}  // namespace corvane
