// The edit operations on the working directory list: add, remove, insert
// before or after, replace, remove by drive.
//
// A node is made (and verified) in full before it is linked, and linking only
// moves pointers, so a memory error leaves the list as it was, or with every
// node linked so far in place.

#include <new>
#include <string>

#include "path/PathEngine.h"
#include "path/PathInternal.h"
#include "platform/ports/EnginePorts.h"
#include "platform/text/Format.h"

namespace corvane {
namespace {

constexpr std::string_view kAdded = "\r\n%s added to path.";
constexpr std::string_view kInserted = "\r\n%s inserted in path.";
constexpr std::string_view kNotAdded = "\r\n%s not added. %s";
constexpr std::string_view kNotInserted = "\r\n%s not inserted. %s";
constexpr std::string_view kRemoved = "\r\n%s removed from path.";
constexpr std::string_view kNotRemoved = "\r\n%s not removed. -->ERROR: Could not find in path.";
constexpr std::string_view kCouldNotFind = "\r\nERROR: Could not find %s in path.";
constexpr std::string_view kInsertedBefore = "\r\n%s inserted before %s.";
constexpr std::string_view kInsertedAfter = "\r\n%s inserted after %s.";
constexpr std::string_view kReplacedBy = "\r\n%s replaced by %s.";
constexpr std::string_view kDriveEntry = "\r\n%s\t";
constexpr std::string_view kRemovedMark = " *REMOVED*";

bool Informing(const EngineState& state) {
  return !state.batchQuiet && !state.quiet;
}

// The link that holds the first node of exactly that text, or the last link.
path_detail::Link FindLink(EngineState& state, std::string_view text) {
  path_detail::Link link = &state.dirList;
  while (*link && (*link)->text != text) link = &(*link)->next;
  return link;
}

void ReportNotFound(PathEngine& engine, std::string_view text) {
  if (!engine.state.batchQuiet) engine.env.frontend.AppendError(Wsprintf(kCouldNotFind, {text}));
}

}  // namespace

namespace path_detail {

AddOutcome AddAt(PathEngine& engine, std::string_view text, Link& link, bool insertWording) {
  AddOutcome outcome;
  const uint32_t errorsBefore = engine.memoryErrors;
  if (IsWildcardText(text)) {
    ForEachMatchingDirectory(engine, text, [&](std::string_view found) {
      const AddOutcome one = AddAt(engine, found, link, insertWording);
      outcome.linked += one.linked;
      return !one.outOfMemory;
    });
    outcome.outOfMemory = engine.memoryErrors != errorsBefore;
    return outcome;
  }
  EngineState& state = engine.state;
  EnginePorts& frontend = engine.env.frontend;
  try {
    std::unique_ptr<DirNode> node = MakeNode(text);
    VerifyDirNode(engine, *node);
    if (!state.loadMode && state.checkInvalid && node->invalid) {
      if (!state.batchQuiet)
        frontend.AppendError(
            Wsprintf(insertWording ? kNotInserted : kNotAdded, {node->text, node->reason}));
      return outcome;
    }
    LinkAt(state, link, std::move(node));
    ++outcome.linked;
    if (Informing(state)) frontend.Append(Wsprintf(insertWording ? kInserted : kAdded, {text}));
  } catch (const std::bad_alloc&) {
    ReportMemoryError(engine);
  }
  outcome.outOfMemory = engine.memoryErrors != errorsBefore;
  return outcome;
}

void ReportRemoved(PathEngine& engine, std::string_view text) {
  if (Informing(engine.state)) engine.env.frontend.Append(Wsprintf(kRemoved, {text}));
}

void ReportNotRemoved(PathEngine& engine, std::string_view text) {
  if (!engine.state.batchQuiet) engine.env.frontend.AppendError(Wsprintf(kNotRemoved, {text}));
}

uint16_t RemoveExact(PathEngine& engine, std::string_view text) {
  EngineState& state = engine.state;
  bool removed = false;
  try {
    // The text may be one of the nodes' own; keep it past their removal.
    const std::string wanted(text);
    Link link = &state.dirList;
    while (*link) {
      if ((*link)->text != wanted) {
        link = &(*link)->next;
        continue;
      }
      ReportRemoved(engine, wanted);
      DropAt(state, link);
      removed = true;
    }
    if (!removed) ReportNotRemoved(engine, wanted);
  } catch (const std::bad_alloc&) {
    ReportMemoryError(engine);
  }
  return removed ? 1 : 0;
}

bool ApplyOperation(PathEngine& engine, DirectoryOperation op, std::string_view text) {
  const uint32_t errorsBefore = engine.memoryErrors;
  if (op == DirectoryOperation::Add)
    PathAdd(engine, text);
  else
    PathRemove(engine, text);
  return engine.memoryErrors == errorsBefore;
}

}  // namespace path_detail

void ReportAdded(PathEngine& engine, std::string_view text, bool insertWording) {
  if (Informing(engine.state))
    engine.env.frontend.Append(Wsprintf(insertWording ? kInserted : kAdded, {text}));
}

void ReportRemovedFromPath(PathEngine& engine, std::string_view text) {
  path_detail::ReportRemoved(engine, text);
}

void ReportInsertedAfter(PathEngine& engine, std::string_view newText, std::string_view refText) {
  if (Informing(engine.state))
    engine.env.frontend.Append(Wsprintf(kInsertedAfter, {newText, refText}));
}

void ReportReplaced(PathEngine& engine, std::string_view oldText, std::string_view newText) {
  if (Informing(engine.state))
    engine.env.frontend.Append(Wsprintf(kReplacedBy, {oldText, newText}));
}

void PathAdd(PathEngine& engine, std::string_view text) {
  path_detail::Link link = path_detail::LastLink(engine.state);
  path_detail::AddAt(engine, text, link, engine.state.insertMode != 0);
}

uint16_t PathRemove(PathEngine& engine, std::string_view text) {
  if (path_detail::IsWildcardText(text)) {
    PathRemoveMatching(engine, text, DirectoryOperation::Remove);
    return 0;
  }
  return path_detail::RemoveExact(engine, text);
}

namespace {

enum class Side { Before, After };

// Inserts the new text beside the first directory equal to the reference.
// Inside the list the new text goes in as given, unverified; at the end the
// insertion reaches (in front of the first directory, behind the last) it
// goes in as an add would, with its verification, wildcard expansion and
// wording ("inserted" in front, "added" behind). When that links nothing
// (refused, or a wildcard that found nothing or whose finds were all
// refused), no insertion is claimed.
uint16_t InsertBeside(PathEngine& engine, std::string_view newText, std::string_view refText,
                      Side side) {
  EngineState& state = engine.state;
  try {
    std::unique_ptr<DirNode> node = path_detail::MakeNode(newText);
    path_detail::Link found = FindLink(state, refText);
    if (!*found) {
      node.reset();
      ReportNotFound(engine, refText);
      return 0;
    }
    const bool before = side == Side::Before;
    path_detail::Link link = before ? found : &(*found)->next;
    const bool atTheEnd = before ? link == &state.dirList : *link == nullptr;
    if (!atTheEnd) {
      path_detail::LinkAt(state, link, std::move(node));
    } else {
      node.reset();
      const path_detail::AddOutcome added = path_detail::AddAt(engine, newText, link, before);
      if (added.linked == 0 || added.outOfMemory) return 1;
    }
    if (Informing(state))
      engine.env.frontend.Append(
          Wsprintf(before ? kInsertedBefore : kInsertedAfter, {newText, refText}));
    return 1;
  } catch (const std::bad_alloc&) {
    ReportMemoryError(engine);
  }
  return 0;
}

}  // namespace

uint16_t PathInsertBefore(PathEngine& engine, std::string_view newText, std::string_view refText) {
  return InsertBeside(engine, newText, refText, Side::Before);
}

uint16_t PathInsertAfter(PathEngine& engine, std::string_view newText, std::string_view refText) {
  return InsertBeside(engine, newText, refText, Side::After);
}

uint16_t PathReplace(PathEngine& engine, std::string_view newText, std::string_view oldText) {
  EngineState& state = engine.state;
  try {
    std::unique_ptr<DirNode> node = path_detail::MakeNode(newText);
    path_detail::Link link = FindLink(state, oldText);
    if (!*link) {
      node.reset();
      ReportNotFound(engine, oldText);
      return 0;
    }
    // The old text may be the old node's own: the message comes first.
    if (Informing(state)) engine.env.frontend.Append(Wsprintf(kReplacedBy, {oldText, newText}));
    path_detail::DropAt(state, link);
    path_detail::LinkAt(state, link, std::move(node));
    return 1;
  } catch (const std::bad_alloc&) {
    ReportMemoryError(engine);
  }
  return 0;
}

void PathRemoveDrive(PathEngine& engine, char drive) {
  EngineState& state = engine.state;
  EnginePorts& frontend = engine.env.frontend;
  try {
    path_detail::Link link = &state.dirList;
    while (*link) {
      const std::string& text = (*link)->text;
      if (text.size() < 2 || text[0] != drive || text[1] != ':') {
        link = &(*link)->next;
        continue;
      }
      if (!state.quiet) frontend.Append(Wsprintf(kDriveEntry, {text}));
      path_detail::DropAt(state, link);
      if (!state.quiet) frontend.Append(kRemovedMark);
    }
  } catch (const std::bad_alloc&) {
    ReportMemoryError(engine);
  }
}

}  // namespace corvane
