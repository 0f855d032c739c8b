#pragma once
// The arguments of the corvane program.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Automatic: the window where a display can be used, else the console.
enum class FrontendKind { Automatic, Window, Console, Batch };

struct ProgramOptions {
  FrontendKind frontend = FrontendKind::Automatic;
  // --machine DIR; none for the default machine.
  std::optional<std::filesystem::path> machineFolder;
  // The WORDs after "--": the program's own command line.
  std::vector<std::string> commandWords;
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  std::optional<ProgramOptions> options;
  std::string error;  // why there are none
};

ParsedOptions ParseProgramOptions(std::span<const char* const> arguments);

// The text of --help.
std::string ProgramHelp(std::string_view programName);

}  // namespace corvane
