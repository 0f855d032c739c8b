#include "env/EnvironmentBlock.h"

#include <algorithm>
#include <cstring>

#include "settings/SettingsStore.h"

namespace corvane {
namespace {

constexpr std::size_t kMaxCapacity = 0xFFFF;
constexpr std::string_view kPathPrefix = "PATH=";

// A string of the block: its offset and its length up to its zero byte, or up
// to the capacity when the capacity cuts it.
struct Found {
  std::size_t offset;
  std::size_t length;
};

struct ScanResult {
  std::optional<Found> found;
  // Offset of the closing empty string; the capacity when the block has none
  // inside it. Only set when the scan ran to the end.
  std::size_t closing = 0;
};

std::size_t LengthAt(std::span<const uint8_t> area, std::size_t offset) {
  const uint8_t* start = area.data() + offset;
  const void* zero = std::memchr(start, 0, area.size() - offset);
  return zero ? static_cast<std::size_t>(static_cast<const uint8_t*>(zero) - start)
              : area.size() - offset;
}

// Visits the strings from `from` (which must start a string) in block order.
// With toEnd false the scan stops at the first match.
template <class Match>
ScanResult Scan(std::span<const uint8_t> area, Match match, bool toEnd, std::size_t from = 0) {
  ScanResult result;
  const std::size_t capacity = area.size();
  std::size_t offset = from;
  while (offset < capacity && area[offset] != 0) {
    std::size_t length = LengthAt(area, offset);
    if (!result.found && match(offset, length)) {
      result.found = Found{offset, length};
      if (!toEnd) return result;
    }
    offset += length + 1;  // past the capacity when the string was cut
  }
  result.closing = std::min(offset, capacity);
  return result;
}

ScanResult ScanAll(std::span<const uint8_t> area) {
  return Scan(
      area, [](std::size_t, std::size_t) { return false; }, true);
}

std::size_t EndMarkerOf(std::size_t closing, std::size_t capacity) {
  if (closing >= capacity) return capacity;  // no closing zero inside the area
  return closing == 0 ? 0 : closing - 1;
}

// The length of a zero-terminated text held in a std::string.
std::size_t TextLength(const std::string& text) {
  return std::strlen(text.c_str());
}

// Matches a string that begins with the n bytes of `prefix`; with
// equalsAfter, the byte right after them must also be '=' (a name and its
// separator).
auto PrefixMatch(std::span<const uint8_t> area, const char* prefix, std::size_t n,
                 bool equalsAfter) {
  return [area, prefix, n, equalsAfter](std::size_t offset, std::size_t length) {
    if (equalsAfter) {
      if (length <= n || area[offset + n] != '=') return false;
    } else if (length < n) {
      return false;
    }
    // Names are short: a plain loop beats a call per string.
    const uint8_t* bytes = area.data() + offset;
    for (std::size_t i = 0; i < n; ++i)
      if (bytes[i] != static_cast<uint8_t>(prefix[i])) return false;
    return true;
  };
}

// Takes the string `found` out of the block; the strings behind it move down
// over it, in order. Returns the new offset of the closing empty string.
std::size_t RemoveAt(std::span<uint8_t> area, Found found, std::size_t closing) {
  const std::size_t capacity = area.size();
  const std::size_t from = found.offset + found.length + 1;
  if (closing < capacity) {
    // Everything up to and including the closing zero moves down by m + 1,
    // and one more zero follows the moved closing zero.
    std::memmove(area.data() + found.offset, area.data() + from, closing + 1 - from);
    std::size_t newClosing = closing - (found.length + 1);
    area[newClosing + 1] = 0;
    return newClosing;
  }
  // A block without its closing zero inside the capacity: move what lies
  // behind the string up to the capacity, then end the block with two zeros
  // where room allows, so that it is whole again.
  std::size_t count = from < capacity ? capacity - from : 0;
  if (count > 0) std::memmove(area.data() + found.offset, area.data() + from, count);
  std::size_t end = found.offset + count;
  for (std::size_t i = end; i < capacity && i < end + 2; ++i) area[i] = 0;
  // The strings in front of the removed one are unchanged: scan from there.
  return Scan(
             area, [](std::size_t, std::size_t) { return false; }, true, found.offset)
      .closing;
}

}  // namespace

EnvironmentBlock::EnvironmentBlock(std::span<uint8_t> area, const SettingsStore& settings)
    : area_(area.first(std::min(area.size(), kMaxCapacity))), settings_(settings) {}

uint16_t EnvironmentBlock::Capacity() const {
  return static_cast<uint16_t>(area_.size());
}

std::optional<uint16_t> EnvironmentBlock::FindVariable(std::string& name) const {
  if (!settings_.LowerCaseOn()) UpperCaseAscii(name);
  // The empty name matches a string that begins with '=' (its bytes, none,
  // and the '=' behind them), so that such a string can be removed at all.
  std::size_t n = TextLength(name);
  ScanResult result = Scan(area_, PrefixMatch(area_, name.c_str(), n, true), false);
  if (!result.found) return std::nullopt;
  return static_cast<uint16_t>(result.found->offset);
}

uint16_t EnvironmentBlock::SetVariable(std::string& text) {
  const std::size_t length = TextLength(text);
  std::size_t separator = length < 2 ? std::string::npos : text.find('=', 1);
  if (separator == std::string::npos || separator >= length) return ENV_BAD_SYNTAX;
  const std::size_t k = separator + 1;  // the name and its '='
  if (!settings_.LowerCaseOn()) UpperCaseAscii(text, k);

  ScanResult result = Scan(area_, PrefixMatch(area_, text.c_str(), k, false), true);
  const std::size_t capacity = area_.size();
  const auto freeSpace = static_cast<int64_t>(capacity - EndMarkerOf(result.closing, capacity));
  const auto textLength = static_cast<int64_t>(length);
  const bool empty = capacity > 0 && result.closing == 0;
  bool fits;
  if (result.found)
    fits = freeSpace + static_cast<int64_t>(result.found->length) - textLength >= 2;
  else if (empty)
    fits = freeSpace - textLength >= 2;
  else
    fits = freeSpace - textLength >= 3;
  if (!fits) return ENV_NO_ROOM;

  std::size_t closing = result.closing;
  if (result.found) closing = RemoveAt(area_, *result.found, closing);
  // The new string goes over the old closing zero (at offset 0 in an empty
  // block), followed by its zero and the new closing zero.
  const std::size_t at = closing;
  if (at + length + 2 > capacity) return ENV_NO_ROOM;  // cannot happen after the room test
  std::memcpy(area_.data() + at, text.data(), length);
  area_[at + length] = 0;
  area_[at + length + 1] = 0;
  return ENV_DONE;
}

uint16_t EnvironmentBlock::RemoveVariable(std::string& name) {
  if (!settings_.LowerCaseOn()) UpperCaseAscii(name);
  std::size_t n = TextLength(name);
  ScanResult result = Scan(area_, PrefixMatch(area_, name.c_str(), n, true), true);
  if (!result.found) return ENV_NO_ROOM;
  RemoveAt(area_, *result.found, result.closing);
  return ENV_DONE;
}

uint16_t EnvironmentBlock::FreeSpace() const {
  return static_cast<uint16_t>(area_.size() - EndMarker());
}

uint16_t EnvironmentBlock::EndMarker() const {
  return static_cast<uint16_t>(EndMarkerOf(ScanAll(area_).closing, area_.size()));
}

uint16_t EnvironmentBlock::FindPathString() const {
  ScanResult result =
      Scan(area_, PrefixMatch(area_, kPathPrefix.data(), kPathPrefix.size(), false), true);
  return static_cast<uint16_t>(result.found ? result.found->offset : result.closing);
}

std::string_view EnvironmentBlock::StringAt(uint16_t offset) const {
  if (offset >= area_.size()) return {};
  return {reinterpret_cast<const char*>(area_.data() + offset), LengthAt(area_, offset)};
}

std::optional<std::string_view> EnvironmentBlock::ValueOf(std::string& name) const {
  std::optional<uint16_t> offset = FindVariable(name);
  if (!offset) return std::nullopt;
  return StringAt(*offset).substr(TextLength(name) + 1);
}

std::vector<std::string> EnvironmentBlock::Strings() const {
  std::vector<std::string> strings;
  Scan(
      area_,
      [&](std::size_t offset, std::size_t length) {
        strings.emplace_back(reinterpret_cast<const char*>(area_.data() + offset), length);
        return false;
      },
      true);
  return strings;
}

void EnvironmentBlock::Clear() {
  for (std::size_t i = 0; i < area_.size() && i < 2; ++i) area_[i] = 0;
}

namespace {

void CopyBlock(std::span<uint8_t> to, std::span<const uint8_t> from) {
  std::size_t count = std::min(to.size(), from.size());
  if (count > 0) std::memmove(to.data(), from.data(), count);
}

}  // namespace

void SaveStartupEnvironment(const EnvironmentBlock& master, EnvironmentBlock& snapshot) {
  CopyBlock(snapshot.Bytes(), master.Bytes());
}

void AdoptWindowsEnvironment(EnvironmentBlock& master, const EnvironmentBlock& windowsEnv) {
  CopyBlock(master.Bytes(), windowsEnv.Bytes());
}

void RestoreStartupEnvironment(EnvironmentBlock& master, const EnvironmentBlock& snapshot) {
  CopyBlock(master.Bytes(), snapshot.Bytes());
}

}  // namespace corvane
