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

// Exit codes.
constexpr int kExitNormal = 0;
constexpr int kExitStartupFailed = 1;
constexpr int kExitUsage = 2;
// 3 is no longer given: it meant "another copy runs" before that copy was
// sent the command line.
// A second copy: "Could not initialize client!", "Could not locate server!",
// no answer in time (or the conversation lost), a command line over 127
// characters, no room in the running copy for another conversation.
constexpr int kExitForwardNoClient = 4;
constexpr int kExitForwardNoServer = 5;
constexpr int kExitForwardNoAnswer = 6;
constexpr int kExitForwardTooLong = 7;
constexpr int kExitForwardNoRoom = 8;
// A second copy in batch mode without WORDS: nothing it was given ran.
constexpr int kExitSecondCopyNoWords = 9;
constexpr int kExitInternalError = 70;

}  // namespace corvane
