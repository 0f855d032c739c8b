/*
 * Takes a DOS environment apart and puts one together. Read walks the zero-ended strings up to the
 * empty one that closes them, then decides whether a count word stands before the program path;
 * Make lays down the same sequence. FileName and NamesWin386 work on the text of such a path.
 */
#include "platform/machine/guest/GuestEnvironment.h"

#include "platform/machine/guest/GuestBytes.h"
#include "platform/text/AsciiCase.h"

namespace corvane {

std::optional<GuestEnvironment> GuestEnvironment::Read(std::span<const uint8_t> area) {
  GuestEnvironment env;
  std::size_t at = 0;
  while (true) {
    if (at >= area.size()) return std::nullopt;
    if (area[at] == 0) break;  // the closing empty string
    std::size_t end = at;
    while (end < area.size() && area[end] != 0) ++end;
    if (end >= area.size()) return std::nullopt;
    env.strings_.emplace_back(reinterpret_cast<const char*>(area.data() + at), end - at);
    at = end + 1;
  }
  // For "A=B" and its closing zero, at is 4 here, so the marker is 3 and the strings end at 5;
  // with no strings the two are 0 and 1.
  env.endMarker_ = static_cast<uint32_t>(at == 0 ? 0 : at - 1);
  env.stringsEnd_ = static_cast<uint32_t>(at + 1);

  std::size_t path = at + 1;
  if (path + 2 <= area.size()) {
    const auto count = static_cast<int16_t>(Read16le(area, path));
    // The letters "C:" read as the word 0x3A43, far above 9, so a path without a count word keeps
    // its first two characters.
    if (count >= kMinCount && count <= kMaxCount) path += 2;
  }
  std::size_t end = path;
  while (end < area.size() && area[end] != 0) ++end;
  // A path that runs off the area is left out, but the strings are still returned.
  if (end < area.size()) {
    env.programPath_.emplace(reinterpret_cast<const char*>(area.data() + path), end - path);
  }
  return env;
}

std::vector<uint8_t> GuestEnvironment::Make(const std::vector<std::string>& strings,
                                            const std::optional<std::string>& programPath,
                                            uint16_t countWord) {
  std::vector<uint8_t> bytes;
  for (const auto& text : strings) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
  }
  bytes.push_back(0);
  if (programPath) {
    bytes.push_back(static_cast<uint8_t>(countWord & 0xFF));
    bytes.push_back(static_cast<uint8_t>(countWord >> 8));
    bytes.insert(bytes.end(), programPath->begin(), programPath->end());
    bytes.push_back(0);
  }
  return bytes;
}

std::string_view GuestEnvironment::FileName(std::string_view path) {
  const auto slash = path.find_last_of("\\/:");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Looked for only behind the last separator, so a dot in a directory name cuts nothing.
  const auto dot = name.find_last_of('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return name;
}

bool GuestEnvironment::NamesWin386(std::string_view text) {
  constexpr std::string_view kWin386 = "WIN386";
  return text.size() >= kWin386.size() &&
         EqualsIgnoringCase(text.substr(0, kWin386.size()), kWin386);
}

}  // namespace corvane
