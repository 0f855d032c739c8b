#include "app/ProgramOptions.h"

namespace corvane {

ParsedOptions ParseProgramOptions(std::span<const char* const> arguments) {
  ParsedOptions parsed;
  ProgramOptions options;
  bool frontendGiven = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (argument == "--") {
      for (std::size_t w = i + 1; w < arguments.size(); ++w)
        options.commandWords.emplace_back(arguments[w] ? arguments[w] : "");
      break;
    }
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--batch" || argument == "--console" || argument == "--window") {
      FrontendKind kind = argument == "--batch"     ? FrontendKind::Batch
                          : argument == "--console" ? FrontendKind::Console
                                                    : FrontendKind::Window;
      if (frontendGiven && kind != options.frontend) {
        parsed.error = "--window, --console and --batch exclude each other";
        return parsed;
      }
      options.frontend = kind;
      frontendGiven = true;
    } else if (argument == "--machine" || argument.starts_with("--machine=")) {
      std::string_view folder;
      if (argument == "--machine") {
        if (i + 1 >= arguments.size()) {
          parsed.error = "--machine needs a folder";
          return parsed;
        }
        folder = arguments[++i];
      } else {
        folder = argument.substr(std::string_view("--machine=").size());
      }
      if (folder.empty()) {
        parsed.error = "--machine needs a folder";
        return parsed;
      }
      options.machineFolder = std::filesystem::path(folder);
    } else {
      parsed.error = "unknown argument '" + std::string(argument) +
                     "' (the command line for Corvane goes after --)";
      return parsed;
    }
  }
  parsed.options = std::move(options);
  return parsed;
}

std::string ProgramHelp(std::string_view programName) {
  std::string name(programName.empty() ? "corvane" : programName);
  return "Usage: " + name + " [--window | --console | --batch] [--machine DIR] [-- WORD...]\n" +
         "\n"
         "Corvane, the path and environment manager for Windows 3.1, on a simulated\n"
         "Windows 3.1 PC kept in a folder (a machine). It shares one DOS master\n"
         "environment between DOS, Windows and every task while it runs, runs the\n"
         "start-up path file autowin.pth and the WORDs given after --, and puts the\n"
         "start-up environment back when it quits.\n"
         "\n"
         "  --machine DIR  the machine to manage; without it the default machine,\n"
         "                 made on first use under $XDG_DATA_HOME/corvane/machines/default\n"
         "                 (~/.local/share/... when XDG_DATA_HOME is unset)\n"
         "  --window       the main window (the default where DISPLAY or WAYLAND_DISPLAY\n"
         "                 names a display that can be reached; without one plain corvane\n"
         "                 starts the console and says so, and --window ends with exit 2)\n"
         "  --console      the interactive terminal front end\n"
         "  --batch        JSON Lines in, JSON Lines out, for scripts and tests; see\n"
         "                 docs/frontends.md for the protocol\n"
         "  --help         this text\n"
         "  --version      the version\n"
         "  -- WORD...     the program's own command line, run after autowin.pth\n"
         "\n"
         "Only one copy runs on a machine at a time: a second one hands its WORDs to\n"
         "the running copy over DDE (on the topic PATH, at most 127 characters) and\n"
         "ends without touching the machine; '-- /UNHIDE' brings back the window of a\n"
         "copy started hidden. A second --batch copy writes one result (the running\n"
         "copy's pid, whether its WORDS were forwarded) and runs none of its input;\n"
         "without WORDS it forwards nothing. Copies started together: one runs, the\n"
         "others forward to it; one that finds the running copy gone runs itself.\n"
         "Other programs reach the running copy through the DDE service Corvane (see\n"
         "corvane-dde).\n"
         "SIGTERM and SIGHUP end the session as a shut-down of Windows does (the\n"
         "RestoreOnExit setting decides what stays); SIGINT quits without the exit\n"
         "question.\n"
         "\n"
         "A --machine DIR that holds no machine is refused; corvane-machine new DIR\n"
         "makes one. A machine left switched by a run that was killed is put back at\n"
         "the next start from its recovery journal, or by corvane-machine reboot.\n"
         "\n"
         "Exit codes:\n"
         "  0 after a quit, the end of the session or a command line forwarded (a\n"
         "    second --batch copy: its -- WORDS forwarded)\n"
         "  1 start-up failed (after its message)\n"
         "  2 bad arguments\n"
         "  4 a second copy could not initialize the DDE client\n"
         "  5 a second copy could not locate the running copy\n"
         "  6 a second copy had no answer within 3000 ms\n"
         "  7 a second copy's command line is over 127 characters\n"
         "  8 a second copy found no room for another DDE conversation\n"
         "  9 a second --batch copy had no -- WORDS: nothing it was given ran\n"
         "  70 internal error (the machine is put back first)\n"
         "  74 the machine's memory image was cut short by another program\n";
}

}  // namespace corvane
