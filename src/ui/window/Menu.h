#pragma once
// A menu as a resource of the program: items with their texts, command ids
// and flags, popups holding items of their own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct MenuItem {
  std::string text;             // with its '&' mnemonic; empty for a separator
  int id = 0;                   // the command of a plain item
  uint16_t flags = 0;           // MF_POPUP, MF_SEPARATOR, MF_HELP, MF_GRAYED, MF_DISABLED
  std::vector<MenuItem> items;  // a popup's items
};

struct Menu {
  std::string name;
  std::vector<MenuItem> items;

  // The plain item that sends the command, searched through the popups.
  const MenuItem* FindCommand(int id) const;
};

}  // namespace corvane
