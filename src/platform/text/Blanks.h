#pragma once
// Spaces and tabs, the blanks a typed line's words are set apart by.

#include <string_view>

namespace corvane {

inline constexpr std::string_view kBlanks = " \t";

// The text without the blanks at either end.
inline std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

}  // namespace corvane
