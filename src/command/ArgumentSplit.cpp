#include "command/ArgumentSplit.h"

namespace corvane {

void SplitInPlace(std::string& text, std::string_view delimiters, std::vector<char*>& vector) {
  bool inPiece = false;
  for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
    if (delimiters.find(text[i]) != std::string_view::npos) {
      text[i] = '\0';
      inPiece = false;
    } else if (!inPiece) {
      vector.push_back(text.data() + i);
      inPiece = true;
    }
  }
}

}  // namespace corvane
