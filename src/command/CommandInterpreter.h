#pragma once
// The interpreter of the path command language: splits a command line into
// arguments, frames it with the load and store of the target variable, and
// runs every argument through one dispatch table; also runs script files of
// such command lines.
//
// An argument vector is a count and pointers to zero-terminated texts owned by
// the caller; element 0 is never read. The interpreter upper-cases the texts
// in place (TokenizeCommand also puts zero bytes between the arguments of the
// command buffer) but never frees them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct DirNode;
struct PathEngine;
class UndoHistory;

// How deep scripts may run scripts (a script that runs itself stops here).
constexpr int kScriptDepthLimit = 16;
// How many script lines one command line may run in all, at every depth: a
// script that runs itself several times grows as a power of its calls, and
// this bound ends it within seconds.
constexpr std::size_t kScriptLineLimit = 1'000'000;

// Errors of cases the command language leaves without an answer, or would
// answer by overwriting another variable.
constexpr std::string_view kTargetNameTooLong =
    "\r\nERROR: Variable name too long (at most 39 characters): %s";
constexpr std::string_view kTargetNameHoldsEquals = "\r\nERROR: Variable name holds '=': %s";
constexpr std::string_view kFileNameTooLong =
    "\r\nERROR: File name too long (at most 127 characters): %s";
constexpr std::string_view kInsertTextsMissing =
    "\r\nERROR: %s needs two directories separated by a comma.";
constexpr std::string_view kNoEnvSaveFile =
    "\r\nERROR: No file specified to save the environment to.";
constexpr std::string_view kScriptsTooDeep =
    "\r\nERROR: Scripts nested too deeply (at most 16 levels).";
constexpr std::string_view kScriptInterrupted =
    "\r\nERROR: Script interrupted; the rest of the command line was not run.";
constexpr std::string_view kScriptWorkTooLong =
    "\r\nERROR: Scripts stopped: one command line may run at most %ld script lines.";

// What a replace argument says once it has replaced the list.
constexpr std::string_view kPathReplacedMessage = "\r\nPath Replaced.";

struct CommandInterpreter {
  CommandInterpreter(PathEngine& engine, UndoHistory& history);
  CommandInterpreter(const CommandInterpreter&) = delete;
  CommandInterpreter& operator=(const CommandInterpreter&) = delete;

  // Splits the command buffer at blanks, in place, and runs the pieces as
  // one command line. The text ends at its first zero byte.
  void TokenizeCommand(std::string& commandBuffer);
  // Runs one command line of count - 1 arguments (elements 1 to count - 1 of
  // vector; count is bounded by the vector's size). Result 0.
  uint16_t RunCommandLine(std::size_t count, std::span<char* const> vector);
  // Runs elements 1 to count - 1 of vector on the current list.
  void Dispatch(std::size_t count, std::span<char* const> vector);
  // Runs every line of a script file through Dispatch.
  void RunScript(std::string_view fileName);

  PathEngine& engine;
  UndoHistory& history;
  // Scripts running at this moment, one inside the other.
  int scriptDepth = 0;
  // Asked before each line of a script: true (an interrupt from the user, a
  // signal the program must act on) stops the command line there, with an
  // error; what ran so far is stored as after any command line. May be
  // empty.
  std::function<bool()> interruptRequested;
  // The bound on script lines per command line (kScriptLineLimit).
  std::size_t scriptLineLimit = kScriptLineLimit;

 private:
  // The undo record of an argument that edits the list.
  class ListEditRecord;

  void DispatchArgument(char* argument);
  void AddOrRemove(std::string_view argument);
  void Insert(std::string_view argument);
  void InsertTwoTexts(std::string_view argument);
  void Replace(std::string_view argument);
  void Switch(std::string_view argument);
  void RemovePathOrDrive(std::string_view argument);
  void EnvFile(std::string_view argument);
  // Reads a path list file into the emptied list; true when it was read whole.
  bool FileReplace();
  // fileName becomes name; false (after the error) when it has no room.
  bool TakeFileName(std::string_view name);
  void InvalidSwitch(std::string_view argument);
  // Before a script line: true once the command line has been stopped.
  bool Interrupted();
  // Stops the command line with an error: none of its arguments or script
  // lines runs any more.
  void Stop(std::string_view error);

  // Script lines run by the current command line.
  std::size_t scriptLines_ = 0;
  // The command line has been stopped.
  bool stopped_ = false;

  // The target's value in the block now; none when it is absent.
  std::optional<std::string> TargetValue() const;
  // The list loaded again from the block, after an argument changed the
  // target there directly.
  void ReloadList();

  // Records an argument whose inverse puts the target's value back (and
  // PATH's, when pathToo and the target is another variable).
  void RecordValue(std::string_view argument, bool pathToo = false);

  // The list and the value of the target as the line loaded them.
  std::vector<std::string> loadedTexts_;
  std::optional<std::string> loadedValue_;
  // The list's nodes as the last edit record left them, while listChanges
  // was listNodesAt_.
  std::vector<const DirNode*> listNodes_;
  uint32_t listNodesAt_ = 0;
  bool listNodesKnown_ = false;
};

}  // namespace corvane
