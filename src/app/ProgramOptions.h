#pragma once
// The arguments of the corvane program.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

enum class FrontendKind { Console, Batch };

struct ProgramOptions {
  FrontendKind frontend = FrontendKind::Console;
  // --machine DIR; none for the default machine.
  std::optional<std::filesystem::path> machineFolder;
  // The WORDs after "--", joined by blanks: the program's own command line.
  std::string commandLine;
  // The program's own path (argv[0]), for the help file beside it.
  std::string programPath;
  bool help = false;
};

struct ParsedOptions {
  std::optional<ProgramOptions> options;
  std::string error;  // why there are none
};

ParsedOptions ParseProgramOptions(std::span<const char* const> arguments);

// The text of --help.
std::string ProgramHelp(std::string_view programName);

// Exit codes.
constexpr int kExitNormal = 0;
constexpr int kExitStartupFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitAlreadyRunning = 3;
constexpr int kExitInternalError = 70;

}  // namespace corvane
