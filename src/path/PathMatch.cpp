// Wildcard forms of add and remove, and the engine's own loose pattern test.

#include <new>
#include <string>
#include <vector>

#include "path/PathEngine.h"
#include "path/PathInternal.h"
#include "platform/text/AsciiCase.h"

namespace corvane {
namespace {

// Removes every directory the pattern matches, each by its exact text. A
// directory text that is itself a wildcard text (one a replace put in) is
// removed as it stands: handing it to PathRemove would match it again and
// again without end.
bool RemoveEveryMatch(PathEngine& engine, std::string_view pattern) {
  std::string taken;
  DirNode* node = engine.state.dirList.get();
  while (node) {
    if (!PathMatch(pattern, node->text)) {
      node = node->next.get();
      continue;
    }
    taken = node->text;  // the node and its text go with the removal
    // The removal takes every node of that text and no other, so the first
    // later node of another text stays in the list and the walk goes on there.
    DirNode* after = node->next.get();
    while (after && after->text == taken) after = after->next.get();
    const uint32_t errorsBefore = engine.memoryErrors;
    path_detail::RemoveExact(engine, taken);
    if (engine.memoryErrors != errorsBefore) return false;
    node = after;
  }
  return true;
}

// Adds every directory the pattern matches. Each add appends a node that the
// pattern matches again, so only the nodes there before the walk are taken.
bool AddEveryMatch(PathEngine& engine, std::string_view pattern) {
  std::vector<std::string> texts;
  for (const DirNode* node = engine.state.dirList.get(); node; node = node->next.get())
    if (PathMatch(pattern, node->text)) texts.push_back(node->text);
  for (const std::string& text : texts)
    if (!path_detail::ApplyOperation(engine, DirectoryOperation::Add, text)) return false;
  return true;
}

}  // namespace

uint16_t PathMatch(std::string_view pattern, std::string_view text) {
  // The text counts one ";" longer when it is shorter than the pattern, so
  // that a trailing '*' or '?' can still be reached.
  const std::size_t textLength = text.size() < pattern.size() ? text.size() + 1 : text.size();
  std::size_t position = 0;
  for (std::size_t i = 0; i < textLength; ++i) {
    const char c = i < text.size() ? UpperAscii(text[i]) : ';';
    if (position >= pattern.size()) continue;  // passed over
    const char p = UpperAscii(pattern[position]);
    if (p == '*') return position + 1 == pattern.size() ? 1 : 0;
    if (p == '?' || p == c) ++position;
    // any other character is passed over and the position stays
  }
  return position == pattern.size() ? 1 : 0;
}

void PathAddMatching(PathEngine& engine, std::string_view wildcard, DirectoryOperation op) {
  path_detail::ForEachMatchingDirectory(engine, wildcard, [&](std::string_view found) {
    return path_detail::ApplyOperation(engine, op, found);
  });
}

void PathRemoveMatching(PathEngine& engine, std::string_view pattern, DirectoryOperation op) {
  try {
    if (op == DirectoryOperation::Remove)
      RemoveEveryMatch(engine, pattern);
    else
      AddEveryMatch(engine, pattern);
  } catch (const std::bad_alloc&) {
    ReportMemoryError(engine);
  }
}

namespace path_detail {

std::size_t DirectoryPrefixLength(std::string_view wildcard) {
  const std::size_t separator = wildcard.find_last_of("\\/");
  if (separator != std::string_view::npos) return separator + 1;
  if (wildcard.size() >= 2 && wildcard[1] == ':') return 2;
  return 0;
}

}  // namespace path_detail
}  // namespace corvane
