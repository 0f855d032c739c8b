#include "settings/SettingsStore.h"

namespace corvane {
namespace {

constexpr std::string_view kOn = "ON";
constexpr int16_t kDefaultUndoLimit = 10;

}  // namespace

bool SettingsStore::LowerCaseOn() const {
  return EqualsIgnoringCase(lowerCase, kOn);
}
bool SettingsStore::InvalidOn() const {
  return EqualsIgnoringCase(invalid, kOn);
}
bool SettingsStore::RedundantOn() const {
  return EqualsIgnoringCase(redundant, kOn);
}

int16_t SettingsStore::PathStyleValue() const {
  return PathStyleValueFromText(pathStyle);
}

int16_t PathStyleValueFromText(std::string_view text) {
  if (EqualsIgnoringCase(text, "List")) return 1;
  if (EqualsIgnoringCase(text, "Col")) return 2;
  return 0;
}

int16_t UndoNumberFromText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Accumulated in 32 bits, wrapping as the run-time's conversion does.
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  if (negative) value = 0u - value;
  // The low 16 bits, read as a signed count.
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu));
}

int16_t UndoLimitFromText(std::string_view text) {
  const int16_t number = UndoNumberFromText(text);
  return number < 1 ? kDefaultUndoLimit : number;
}

}  // namespace corvane
