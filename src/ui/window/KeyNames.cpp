/*
 * Turns a key's name into its virtual-key code in three tries: the table, then a single letter or
 * digit, then F with a number. A name that none of them takes gives nullopt.
 */
#include "ui/window/KeyNames.h"

#include <array>

#include "ui/window/WindowConstants.h"

namespace corvane {
namespace {

struct KeyName {
  std::string_view name;
  WPARAM key;
};

constexpr std::array<KeyName, 16> kKeys = {{
    {"RETURN", VK_RETURN},
    {"ESCAPE", VK_ESCAPE},
    {"TAB", VK_TAB},
    {"UP", VK_UP},
    {"DOWN", VK_DOWN},
    {"LEFT", VK_LEFT},
    {"RIGHT", VK_RIGHT},
    {"HOME", VK_HOME},
    {"END", VK_END},
    {"PRIOR", VK_PRIOR},
    {"NEXT", VK_NEXT},
    {"DELETE", VK_DELETE},
    {"BACK", VK_BACK},
    {"INSERT", VK_INSERT},
    {"SPACE", VK_SPACE},
    {"MENU", VK_MENU},
}};

}  // namespace

std::optional<WPARAM> VirtualKeyNamed(std::string_view name) {
  for (const KeyName& key : kKeys)
    if (key.name == name) return key.key;
  // A letter or digit is its own key.
  if (name.size() == 1 &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
    return static_cast<WPARAM>(name[0]);
  // "F" alone has already been returned as a letter, so one or two characters follow here: "F10"
  // gives 10, and so VK_F1 + 9.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int number = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + (c - '0');
    }
    // The test of name[1] refuses a leading zero, so "F01" names no key.
    if (number >= 1 && number <= 12 && name[1] != '0')
      return static_cast<WPARAM>(VK_F1 + number - 1);
  }
  return std::nullopt;
}

}  // namespace corvane
