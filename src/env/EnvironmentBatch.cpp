#include "env/EnvironmentBatch.h"

#include <cstring>

#include "settings/SettingsStore.h"

namespace corvane {
namespace {

// The name with its '=' of a string: up to the first '=' from its second
// character on; none for a string without one.
std::optional<std::string_view> KeyOf(std::string_view text) {
  const std::size_t separator = text.size() < 2 ? std::string_view::npos : text.find('=', 1);
  if (separator == std::string_view::npos) return std::nullopt;
  return text.substr(0, separator + 1);
}

}  // namespace

void EnvironmentBatch::Forget() {
  known_ = false;
  offsets_.clear();
}

bool EnvironmentBatch::Know() {
  if (known_) return plain_;
  known_ = true;
  plain_ = false;
  const std::span<uint8_t> area = block_.Bytes();
  const std::size_t capacity = area.size();
  std::size_t offset = 0;
  while (offset < capacity && area[offset] != 0) {
    const std::string_view text = block_.StringAt(static_cast<uint16_t>(offset));
    // A string cut by the capacity: the block is damaged.
    if (offset + text.size() >= capacity) return false;
    if (std::optional<std::string_view> key = KeyOf(text)) {
      if (!offsets_.emplace(std::string(*key), offset).second) return false;
    }
    offset += text.size() + 1;
  }
  if (offset >= capacity) return false;
  closing_ = offset;
  plain_ = true;
  return true;
}

void EnvironmentBatch::RemoveAt(std::size_t offset, std::size_t length, const std::string& key) {
  uint8_t* bytes = block_.Bytes().data();
  const std::size_t from = offset + length + 1;
  // Everything up to and including the closing zero moves down over the
  // string, and one more zero follows the moved closing zero.
  std::memmove(bytes + offset, bytes + from, closing_ + 1 - from);
  closing_ -= length + 1;
  bytes[closing_ + 1] = 0;
  offsets_.erase(key);
  for (auto& [name, at] : offsets_)
    if (at > offset) at -= length + 1;
}

uint16_t EnvironmentBatch::SetVariable(std::string& text) {
  if (!Know()) return block_.SetVariable(text);
  const std::size_t length = std::strlen(text.c_str());
  const std::size_t separator = length < 2 ? std::string::npos : text.find('=', 1);
  if (separator == std::string::npos || separator >= length) return ENV_BAD_SYNTAX;
  const std::size_t k = separator + 1;
  if (!block_.settings().LowerCaseOn()) UpperCaseAscii(text, k);
  const std::string key = text.substr(0, k);

  const std::size_t capacity = block_.Bytes().size();
  const std::size_t endMarker = closing_ == 0 ? 0 : closing_ - 1;
  const auto freeSpace = static_cast<int64_t>(capacity - endMarker);
  const auto textLength = static_cast<int64_t>(length);
  const auto found = offsets_.find(key);
  std::size_t foundLength = 0;
  if (found != offsets_.end())
    foundLength = block_.StringAt(static_cast<uint16_t>(found->second)).size();
  bool fits;
  if (found != offsets_.end())
    fits = freeSpace + static_cast<int64_t>(foundLength) - textLength >= 2;
  else if (closing_ == 0)
    fits = freeSpace - textLength >= 2;
  else
    fits = freeSpace - textLength >= 3;
  if (!fits) return ENV_NO_ROOM;

  if (found != offsets_.end()) RemoveAt(found->second, foundLength, key);
  if (closing_ + length + 2 > capacity) return ENV_NO_ROOM;  // cannot happen after the room test
  uint8_t* bytes = block_.Bytes().data();
  std::memcpy(bytes + closing_, text.data(), length);
  bytes[closing_ + length] = 0;
  bytes[closing_ + length + 1] = 0;
  offsets_.emplace(key, closing_);
  closing_ += length + 1;
  return ENV_DONE;
}

uint16_t EnvironmentBatch::RemoveVariable(std::string& name) {
  if (!Know()) return block_.RemoveVariable(name);
  if (!block_.settings().LowerCaseOn()) UpperCaseAscii(name);
  const std::size_t n = std::strlen(name.c_str());
  if (n == 0 || name.find('=', 1) < n) {
    // The empty name (it matches the first string that begins with '='), and
    // a name with '=' inside, are matched by no string's own name; the block
    // answers them, and what it changed is read afresh.
    Forget();
    return block_.RemoveVariable(name);
  }
  const std::string key = name.substr(0, n) + "=";
  const auto found = offsets_.find(key);
  if (found == offsets_.end()) return ENV_NO_ROOM;
  RemoveAt(found->second, block_.StringAt(static_cast<uint16_t>(found->second)).size(), key);
  return ENV_DONE;
}

}  // namespace corvane
