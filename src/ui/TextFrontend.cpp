#include "ui/TextFrontend.h"

namespace corvane {

void TextFrontend::Append(std::string_view text) {
  transcript_.append(text);
  Appended(text);
}

void TextFrontend::Clear() {
  transcript_.clear();
  Cleared();
}

void TextFrontend::SetStatusField(int id, int value) {
  status_.Set(id, value);
}

}  // namespace corvane
