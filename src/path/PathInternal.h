#pragma once
// Pieces the path engine's files share; not part of the engine's interface.

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "path/PathEngine.h"
#include "platform/dos/DosFileSystem.h"

namespace corvane::path_detail {

// A place in the list: dirList or some node's next.
using Link = std::unique_ptr<DirNode>*;

// A text holding '*' or '?' anywhere.
bool IsWildcardText(std::string_view text);

// The link behind the last node (dirList when the list is empty).
Link LastLink(EngineState& state);

// A new node for the text with both flags clear. Throws std::bad_alloc.
std::unique_ptr<DirNode> MakeNode(std::string_view text);

// Takes the node at *link out of the list (link then points at the one
// behind it) and frees it, or keeps it in the state's retired nodes while
// an edit is recorded. Never throws: without the room to keep it, the node
// is freed and the record is told so (retiredNodes becomes null).
void DropAt(EngineState& state, Link link) noexcept;

// Puts the node in at *link, in front of what stood there; link then points
// at the node's next, so further nodes follow it in order. Never throws.
void LinkAt(EngineState& state, Link& link, std::unique_ptr<DirNode> node) noexcept;

struct AddOutcome {
  std::size_t linked = 0;    // nodes put into the list
  bool outOfMemory = false;  // a memory error (reported) stopped the add
};

// The steps of PathAdd (wildcard expansion, verification, refusal, the
// messages), linking every directory made at link. insertWording picks
// "inserted" over "added".
AddOutcome AddAt(PathEngine& engine, std::string_view text, Link& link, bool insertWording);

// The steps of PathRemove for a text taken as it stands (no wildcard
// expansion): every node of exactly that text goes. 1 when any went.
uint16_t RemoveExact(PathEngine& engine, std::string_view text);

// The messages of a removal: one directory text removed, a text not found.
// Throw std::bad_alloc.
void ReportRemoved(PathEngine& engine, std::string_view text);
void ReportNotRemoved(PathEngine& engine, std::string_view text);

// A directory operation; false when a memory error (reported) stopped it.
bool ApplyOperation(PathEngine& engine, DirectoryOperation op, std::string_view text);

// The length of the drive and directory part of a wildcard text: up to and
// including the last backslash or slash, else the drive's colon, else 0.
std::size_t DirectoryPrefixLength(std::string_view wildcard);

// Calls each(text) for every directory that DOS Find First / Find Next give
// for the wildcard text, in their order, as prefix + the entry's name. Stops
// when each returns false. False when each stopped it or a memory error
// (reported) did.
template <class Each>
bool ForEachMatchingDirectory(PathEngine& engine, std::string_view wildcard, Each&& each) {
  DosFileSystem& dos = engine.env.dos;
  try {
    const std::size_t prefixLength = DirectoryPrefixLength(wildcard);
    FindState search;
    FindEntry entry;
    std::string found;
    for (bool ok = dos.FindFirst(wildcard, ATTR_DIRECTORY, search, entry); ok;
         ok = dos.FindNext(search, entry)) {
      if ((entry.attributes & ATTR_DIRECTORY) == 0) continue;
      // A DOS name never holds a wildcard; handing one on would expand again.
      if (IsWildcardText(entry.name)) continue;
      found.assign(wildcard.substr(0, prefixLength)).append(entry.name);
      if (!each(std::string_view(found))) return false;
    }
  } catch (const std::bad_alloc&) {
    ReportMemoryError(engine);
    return false;
  }
  return true;
}

}  // namespace corvane::path_detail
