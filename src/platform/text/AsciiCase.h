#pragma once
// Letter case as DOS and Windows fold it: only the ASCII letters a to z and
// A to Z; every other byte, 80h to FFh included, is left as it is.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

constexpr char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// An upper-cased copy of a text.
inline std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

// A lower-cased copy of a text.
inline std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

// Upper-cases the first count characters of a text in place.
inline void UpperCaseAscii(std::string& text, std::size_t count = std::string::npos) {
  const std::size_t n = count < text.size() ? count : text.size();
  for (std::size_t i = 0; i < n; ++i) text[i] = UpperAscii(text[i]);
}

// Equality of two texts with the letters compared without regard to case.
inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

}  // namespace corvane
