// Directory verification: existence with its reason, redundancy, the
// removals on request and the problem summary after a listing.

#include <new>
#include <string>
#include <unordered_set>

#include "env/EnvironmentBlock.h"
#include "path/PathEngine.h"
#include "path/PathInternal.h"
#include "platform/dos/DosErrors.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/ports/EnginePorts.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Format.h"

namespace corvane {
namespace {

constexpr std::string_view kReasonPrefix = "-->ERROR:";
// A text that names an existing file: the attribute query succeeds and sets
// no error number of its own, so the run-time's number would be that of some
// older, unrelated failure. It gets this number of ours and its own text.
constexpr int kNotADirectoryNumber = -1;
constexpr std::string_view kNotADirectoryText = "Not a directory";

constexpr std::string_view kRedundantRemoved = "\r\nRedundant : %s";
constexpr std::string_view kInvalidRemoved = "\r\nInvalid   : %s";
constexpr std::string_view kRemovedMark = " *REMOVED*";
constexpr std::string_view kRedundantLine = "\r\n%s\tRedundant :";
constexpr std::string_view kInvalidLine = "\r\n%s\tInvalid   : %s";
constexpr std::string_view kProblemsEnd = "\r\n\r\n";
constexpr std::string_view kInvalidHint = "Use /c to remove invalid directories. ";
constexpr std::string_view kRedundantHint = "Use /d to remove redundant directories.";
constexpr std::string_view kLineEnd = "\r\n";

// 'C:', 'C:\' or 'C:.': a drive's root, whose attribute query fails on DOS.
bool IsRootForm(std::string_view text) {
  if (text.size() == 2) return text[1] == ':';
  return text.size() == 3 && text[1] == ':' && (text[2] == '\\' || text[2] == '.');
}

// The free-space query of a root form's drive ('A' is drive 1). A first
// character outside A to Z names no drive; in particular '@' would make
// drive number 0, which DOS takes as the current drive.
bool RootAnswers(DosFileSystem& dos, std::string_view root) {
  const int drive = static_cast<unsigned char>(root[0]) - 64;
  if (drive < 1 || drive > 26) return false;
  return dos.GetDiskFree(drive).has_value();
}

// Every later occurrence of a text, letters compared without regard to case.
void MarkPairwise(DirNode* head) {
  for (DirNode* a = head; a; a = a->next.get())
    for (DirNode* b = a->next.get(); b; b = b->next.get())
      if (EqualsIgnoringCase(a->text, b->text)) b->redundant = 1;
}

// Walks the list and removes every node whose mark is set, with its two
// message pieces unless quiet.
void RemoveMarked(PathEngine& engine, uint16_t DirNode::*mark, std::string_view message) {
  EngineState& state = engine.state;
  EnginePorts& frontend = engine.env.frontend;
  try {
    path_detail::Link link = &state.dirList;
    while (*link) {
      if (!((**link).*mark)) {
        link = &(*link)->next;
        continue;
      }
      if (!state.quiet) frontend.Append(Wsprintf(message, {(*link)->text}));
      path_detail::DropAt(state, link);
      if (!state.quiet) frontend.Append(kRemovedMark);
    }
  } catch (const std::bad_alloc&) {
    ReportMemoryError(engine);
  }
}

}  // namespace

uint16_t VerifyDirNode(PathEngine& engine, DirNode& node) {
  DosFileSystem& dos = engine.env.dos;
  const std::optional<uint8_t> attributes = dos.GetFileAttributes(node.text);
  if (attributes.value_or(0) & ATTR_DIRECTORY) {
    node.invalid = 0;
    return 1;
  }
  engine.savedErrorNumber = attributes ? kNotADirectoryNumber : dos.lastError();
  UpperCaseAscii(node.text);
  if (IsRootForm(node.text) && RootAnswers(dos, node.text)) {
    node.invalid = 0;
    return 1;
  }
  FormatReason(engine, node);
  node.invalid = 1;
  return 0;
}

uint16_t DirectoryExists(DosFileSystem& dos, std::string& text) {
  if (dos.GetFileAttributes(text).value_or(0) & ATTR_DIRECTORY) return 1;
  UpperCaseAscii(text);
  return IsRootForm(text) && RootAnswers(dos, text) ? 1 : 0;
}

uint16_t FormatReason(PathEngine& engine, DirNode& node) {
  const std::string_view text = engine.savedErrorNumber == kNotADirectoryNumber
                                    ? kNotADirectoryText
                                    : DosErrorText(engine.savedErrorNumber);
  engine.savedErrorNumber = 0;
  node.reason.assign(kReasonPrefix).append(text);
  if (node.reason.size() > kReasonRoom) node.reason.resize(kReasonRoom);
  return 0;
}

void MarkRedundant(PathEngine& engine) {
  DirNode* head = engine.state.dirList.get();
  try {
    // One pass with the texts seen so far, in place of comparing every pair.
    std::unordered_set<std::string> seen;
    seen.reserve(CountNodes(engine));
    std::string folded;
    for (DirNode* node = head; node; node = node->next.get()) {
      folded = node->text;
      UpperCaseAscii(folded);
      if (!seen.insert(folded).second) node->redundant = 1;
    }
  } catch (const std::bad_alloc&) {
    MarkPairwise(head);  // needs no memory of its own
  }
}

void RemoveRedundant(PathEngine& engine) {
  RemoveMarked(engine, &DirNode::redundant, kRedundantRemoved);
}

void RemoveInvalid(PathEngine& engine) {
  RemoveMarked(engine, &DirNode::invalid, kInvalidRemoved);
}

void ReportProblems(PathEngine& engine) {
  const EngineState& state = engine.state;
  EnginePorts& frontend = engine.env.frontend;
  try {
    bool anyRedundant = false;
    bool anyInvalid = false;
    for (const DirNode* node = state.dirList.get(); node; node = node->next.get()) {
      if (state.checkRedundant && node->redundant) {
        frontend.Append(Wsprintf(kRedundantLine, {node->text}));
        anyRedundant = true;
      }
      if (state.checkInvalid && node->invalid) {
        frontend.Append(Wsprintf(kInvalidLine, {node->text, node->reason}));
        anyInvalid = true;
      }
    }
    if (anyRedundant || anyInvalid) frontend.Append(kProblemsEnd);
    if (anyInvalid) frontend.Append(kInvalidHint);
    if (anyRedundant) frontend.Append(kRedundantHint);
    if (anyRedundant || anyInvalid) frontend.Append(kLineEnd);
  } catch (const std::bad_alloc&) {
    ReportMemoryError(engine);
  }
}

}  // namespace corvane
