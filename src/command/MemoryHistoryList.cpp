#include "command/MemoryHistoryList.h"

namespace corvane {

void MemoryHistoryList::InsertTop(std::string_view text) {
  entries_.emplace_front(text);
}

bool MemoryHistoryList::Delete(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return false;
  entries_.erase(entries_.begin() + index);
  return true;
}

std::optional<std::string> MemoryHistoryList::Read(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return std::nullopt;
  return entries_[static_cast<std::size_t>(index)];
}

}  // namespace corvane
