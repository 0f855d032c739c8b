#include "path/DirectoryRun.h"

#include <algorithm>
#include <new>

#include "path/PathInternal.h"

namespace corvane {

void DirectoryRun::Apply(std::string_view text) {
  if (op_ == DirectoryOperation::Add) {
    Add(text);
  } else {
    Remove(text);
  }
}

void DirectoryRun::Add(std::string_view text) {
  if (!tail_) tail_ = path_detail::LastLink(engine_.state);
  path_detail::AddAt(engine_, text, tail_, engine_.state.insertMode != 0);
}

void DirectoryRun::Remove(std::string_view text) {
  if (path_detail::IsWildcardText(text)) {
    // The pattern walks the list as it is.
    Sweep();
    index_.reset();
    PathRemove(engine_, text);
    return;
  }
  // One text is removed by a walk of the list; an index pays from the
  // second on. Without room for the index the removal walks the list too.
  if (!index_ && (!walkedOnce_ || !BuildIndex())) {
    walkedOnce_ = true;
    Sweep();
    path_detail::RemoveExact(engine_, text);
    return;
  }
  try {
    auto found = index_->find(text);
    if (found == index_->end()) {
      path_detail::ReportNotRemoved(engine_, text);
      return;
    }
    const std::size_t needed = removed_.size() + found->second.size();
    if (needed > removed_.capacity()) removed_.reserve(std::max(needed, 2 * removed_.capacity()));
    const std::vector<DirNode*> nodes = std::move(found->second);
    index_->erase(found);
    removed_.insert(removed_.end(), nodes.begin(), nodes.end());
    for (const DirNode* node : nodes) path_detail::ReportRemoved(engine_, node->text);
  } catch (const std::bad_alloc&) {
    ReportMemoryError(engine_);
  }
}

bool DirectoryRun::BuildIndex() {
  Sweep();
  try {
    auto index = std::make_unique<Index>();
    for (DirNode* node = engine_.state.dirList.get(); node; node = node->next.get())
      (*index)[node->text].push_back(node);
    index_ = std::move(index);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void DirectoryRun::Sweep() noexcept {
  if (removed_.empty()) return;
  std::sort(removed_.begin(), removed_.end());
  path_detail::Link link = &engine_.state.dirList;
  while (*link) {
    if (!std::binary_search(removed_.begin(), removed_.end(), link->get())) {
      link = &(*link)->next;
      continue;
    }
    path_detail::DropAt(engine_.state, link);
  }
  removed_.clear();
}

}  // namespace corvane
