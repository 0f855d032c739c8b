#include "ui/StatusFields.h"

namespace corvane {
namespace {

int IndexOf(int id) {
  for (std::size_t i = 0; i < kStatusFields.size(); ++i)
    if (kStatusFields[i].id == id) return static_cast<int>(i);
  return -1;
}

}  // namespace

StatusTexts::StatusTexts() {
  for (std::size_t i = 0; i < kStatusFields.size(); ++i)
    texts_[i] = std::string(kStatusFields[i].initialText);
}

void StatusTexts::Set(int id, int value) {
  int index = IndexOf(id);
  if (index >= 0) texts_[static_cast<std::size_t>(index)] = std::to_string(value);
}

std::string_view StatusTexts::Text(int id) const {
  int index = IndexOf(id);
  return index < 0 ? std::string_view() : std::string_view(texts_[static_cast<std::size_t>(index)]);
}

}  // namespace corvane
