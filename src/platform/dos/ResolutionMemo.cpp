#include "platform/dos/ResolutionMemo.h"

#include <utility>

namespace corvane {

const ResolutionMemo::Resolution* ResolutionMemo::Find(const std::string& root,
                                                       const std::vector<std::string>& components,
                                                       uint64_t changes) {
  // No host path holds a zero byte, and no DOS name a backslash.
  key_.assign(root);
  key_.push_back('\0');
  for (const std::string& name : components) {
    key_ += name;
    key_.push_back('\\');
  }
  if (changes != changes_) {
    resolutions_.clear();
    changes_ = changes;
    return nullptr;
  }
  auto found = resolutions_.find(key_);
  return found == resolutions_.end() ? nullptr : &found->second;
}

void ResolutionMemo::Keep(uint64_t changes, Resolution resolution) {
  if (changes != changes_ || resolutions_.size() >= kPathLimit) {
    resolutions_.clear();
    changes_ = changes;
  }
  resolutions_.insert_or_assign(key_, std::move(resolution));
}

}  // namespace corvane
