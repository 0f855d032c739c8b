#pragma once
// A menu as a resource of the program: items with their texts, command ids
// and flags, popups holding items of their own. A window's copy of a menu
// has handles (the bar's and each popup's), as the menu messages pass them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

using HMENU = uint16_t;

struct MenuItem {
  std::string text;             // with its '&' mnemonic; empty for a separator
  int id = 0;                   // the command of a plain item
  uint16_t flags = 0;           // MF_POPUP, MF_SEPARATOR, MF_HELP, MF_GRAYED, MF_DISABLED
  std::vector<MenuItem> items;  // a popup's items
  HMENU handle = 0;             // a popup's, in a window's copy
};

struct Menu {
  std::string name;
  std::vector<MenuItem> items;
  HMENU handle = 0;  // the bar's, in a window's copy

  // The plain item that sends the command, searched through the popups.
  const MenuItem* FindCommand(int id) const;
};

// The letter after the item's '&' ("&&" is a plain '&'), if it has one.
std::optional<char> MnemonicOf(const MenuItem& item);
// The first item whose mnemonic is the letter (compared without case); none for a separator.
std::optional<std::size_t> FindMnemonic(const std::vector<MenuItem>& items, char letter);
// Whether the item can be chosen: no separator, neither grayed nor disabled.
bool IsChoosable(const MenuItem& item);
bool IsSeparator(const MenuItem& item);

}  // namespace corvane
