// The working directory list of one command line and its engine record.

#include <utility>

#include "path/PathEngine.h"
#include "path/PathInternal.h"
#include "settings/SettingsStore.h"

namespace corvane {

PathEngine::PathEngine(EnvContext& context) : env(context) {
  state.pathStyle = env.settings.PathStyleValue();
}

PathEngine::~PathEngine() {
  ClearList(*this);
}

uint16_t ClearList(PathEngine& engine) {
  // Node by node, each going with its text as soon as the head has moved on.
  while (engine.state.dirList) path_detail::DropAt(engine.state, &engine.state.dirList);
  return 0;
}

std::size_t CountNodes(const PathEngine& engine) {
  std::size_t count = 0;
  for (const DirNode* node = engine.state.dirList.get(); node; node = node->next.get()) ++count;
  return count;
}

void ApplyDirectoryOperation(PathEngine& engine, DirectoryOperation op, std::string_view text) {
  path_detail::ApplyOperation(engine, op, text);
}

namespace path_detail {

bool IsWildcardText(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

Link LastLink(EngineState& state) {
  Link link = &state.dirList;
  while (*link) link = &(*link)->next;
  return link;
}

std::unique_ptr<DirNode> MakeNode(std::string_view text) {
  auto node = std::make_unique<DirNode>();
  node->text.assign(text);
  // A directory text comes from a block or a command of far fewer than
  // 65536 characters; a longer one would wrap here, and the store measures
  // the text itself.
  node->length = static_cast<uint16_t>(text.size() & 0xFFFF);
  return node;
}

void DropAt(EngineState& state, Link link) noexcept {
  ++state.listChanges;
  std::unique_ptr<DirNode> gone = std::move(*link);
  *link = std::move(gone->next);
  if (!state.retiredNodes) return;
  try {
    state.retiredNodes->push_back(std::move(gone));
  } catch (const std::bad_alloc&) {
    state.retiredNodes = nullptr;
  }
}

void LinkAt(EngineState& state, Link& link, std::unique_ptr<DirNode> node) noexcept {
  ++state.listChanges;
  node->next = std::move(*link);
  *link = std::move(node);
  link = &(*link)->next;
}

}  // namespace path_detail
}  // namespace corvane
