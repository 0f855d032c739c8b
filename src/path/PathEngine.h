#pragma once
// The path engine: the working directory list of one command line, the
// engine's shared flags and buffers, and the operations on them (edit,
// verification, reports, load and store).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "env/EnvContext.h"

namespace corvane {

// Rooms of the EngineState text fields, in characters.
constexpr std::size_t kTargetNameRoom = 39;
constexpr std::size_t kStartCwdRoom = 255;
constexpr std::size_t kFileNameRoom = 127;
constexpr std::size_t kReasonRoom = 127;

struct DirNode {
  std::string text;
  uint16_t length = 0;
  uint16_t redundant = 0;
  uint16_t invalid = 0;
  std::string reason;  // at most kReasonRoom characters
  std::unique_ptr<DirNode> next;

  DirNode() = default;
  DirNode(DirNode&&) = default;
  DirNode& operator=(DirNode&&) = default;
  // Frees the nodes behind this one one at a time, so that dropping a long
  // list (or a detached part of one) never recurses node by node.
  ~DirNode() {
    std::unique_ptr<DirNode> rest = std::move(next);
    while (rest) rest = std::move(rest->next);
  }
};

struct EngineState {
  std::unique_ptr<DirNode> dirList;
  std::string targetName = "PATH";
  uint16_t maxLength = 0;
  uint16_t quiet = 0;
  uint16_t batchQuiet = 0;
  uint16_t loadMode = 0;
  uint16_t insertMode = 0;
  uint16_t checkInvalid = 0;
  uint16_t checkRedundant = 1;
  int16_t pathStyle = 0;
  std::string startCwd;
  std::string fileName;
  // While the edit of one argument is recorded for undo, the nodes it takes
  // out of the list are kept here instead of freed, so that the record can
  // still compare and name them; null otherwise.
  std::vector<std::unique_ptr<DirNode>>* retiredNodes = nullptr;
  // Counts the changes of the list's links (a node linked or dropped, the
  // list moved aside or back), so that a view of the nodes taken earlier
  // can tell whether it still holds.
  uint32_t listChanges = 0;
};

struct PathEngine {
  // pathStyle starts from the settings' path style value.
  explicit PathEngine(EnvContext& env);
  PathEngine(const PathEngine&) = delete;
  PathEngine& operator=(const PathEngine&) = delete;
  ~PathEngine();

  EnvContext& env;
  EngineState state;
  // The run-time error number right after the last failing attribute query
  // of VerifyDirNode; FormatReason consumes it.
  int savedErrorNumber = 0;
  // Memory errors reported by the engine's operations so far; a caller that
  // must stop after one compares the count before and after a call.
  uint32_t memoryErrors = 0;
  // Set when a memory error cut LoadList short: the list then lacks
  // directories of the variable, so StoreList leaves the variable as it is.
  bool loadIncomplete = false;
};

// An operation that takes one directory text: PathAdd or PathRemove.
enum class DirectoryOperation { Add, Remove };
void ApplyDirectoryOperation(PathEngine& engine, DirectoryOperation op, std::string_view text);

// Directory list.
uint16_t ClearList(PathEngine& engine);
std::size_t CountNodes(const PathEngine& engine);

// Edit operations.
void PathAdd(PathEngine& engine, std::string_view text);
uint16_t PathRemove(PathEngine& engine, std::string_view text);
uint16_t PathInsertBefore(PathEngine& engine, std::string_view newText, std::string_view refText);
uint16_t PathInsertAfter(PathEngine& engine, std::string_view newText, std::string_view refText);
uint16_t PathReplace(PathEngine& engine, std::string_view newText, std::string_view oldText);
void PathRemoveDrive(PathEngine& engine, char drive);
// The messages the edit operations give when they succeed, for an edit
// that is put back without running them (the undo of a list edit).
void ReportAdded(PathEngine& engine, std::string_view text, bool insertWording);
void ReportRemovedFromPath(PathEngine& engine, std::string_view text);
void ReportInsertedAfter(PathEngine& engine, std::string_view newText, std::string_view refText);
void ReportReplaced(PathEngine& engine, std::string_view oldText, std::string_view newText);
void PathAddMatching(PathEngine& engine, std::string_view wildcard, DirectoryOperation op);
void PathRemoveMatching(PathEngine& engine, std::string_view pattern, DirectoryOperation op);
uint16_t PathMatch(std::string_view pattern, std::string_view text);

// Verification. VerifyDirNode, DirectoryExists and FormatReason let an
// exhausted heap (std::bad_alloc) through to their caller; PathAdd reports it.
// A text that names an existing file is invalid with the reason
// "-->ERROR:Not a directory".
uint16_t VerifyDirNode(PathEngine& engine, DirNode& node);
uint16_t DirectoryExists(DosFileSystem& dos, std::string& text);
uint16_t FormatReason(PathEngine& engine, DirNode& node);
void MarkRedundant(PathEngine& engine);
void RemoveRedundant(PathEngine& engine);
void RemoveInvalid(PathEngine& engine);
void ReportProblems(PathEngine& engine);

// Reports and status figures.
void ReportMemoryError(EnginePorts& frontend);
// The same, counted in engine.memoryErrors; the engine's own operations use it.
void ReportMemoryError(PathEngine& engine);
void ShowPathDos(PathEngine& engine);
void ShowPathColumns(PathEngine& engine);
void ShowPathLines(PathEngine& engine);
void ShowStatusFigures(PathEngine& engine);

// Load and store. Without the variable LoadList sets maxLength to the free
// space, so a variable named anew can be created as far as the block has room.
uint16_t LoadList(PathEngine& engine);
void StoreList(PathEngine& engine);
// Shows the target variable as StoreList shows it after writing it (its
// listing in the path style, or that it is absent, and the status figures)
// without writing anything.
void ShowVariable(PathEngine& engine);

}  // namespace corvane
