#include "settings/SettingsStore.h"

namespace corvane {
namespace {

constexpr std::string_view kOn = "ON";
constexpr std::string_view kHelpFileName = "Corvane.hlp";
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

int16_t UndoLimitFromText(std::string_view text) {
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
  auto limit = static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu));
  return limit < 1 ? kDefaultUndoLimit : limit;
}

// The program's path here is a host path, so either separator ends its
// directory part; without one the help file is taken from the current
// directory.
std::string HelpFilePathFor(std::string_view programPath) {
  std::size_t cut = programPath.find_last_of("/\\");
  std::string path(cut == std::string_view::npos ? std::string_view()
                                                 : programPath.substr(0, cut + 1));
  path.append(kHelpFileName);
  return path;
}

}  // namespace corvane
