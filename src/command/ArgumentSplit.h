#pragma once
// Splitting of command texts: a command line or script line into an argument
// vector in place, and the directory list of an argument into its pieces.

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Splits text, up to its first zero byte, at every character of delimiters:
// each delimiter becomes a zero byte, and the start of every piece is
// appended to vector. Runs of delimiters give no empty pieces.
void SplitInPlace(std::string& text, std::string_view delimiters, std::vector<char*>& vector);

// Calls action with every non-empty piece of text split at delimiter.
template <typename Action>
void ForEachPiece(std::string_view text, char delimiter, Action&& action) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(delimiter, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) action(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace corvane
