#include "ui/window/Menu.h"

#include "ui/window/WindowConstants.h"

namespace corvane {
namespace {

const MenuItem* FindIn(const std::vector<MenuItem>& items, int id) {
  for (const MenuItem& item : items) {
    if (item.flags & MF_POPUP) {
      if (const MenuItem* found = FindIn(item.items, id)) return found;
    } else if (!(item.flags & MF_SEPARATOR) && item.id == id) {
      return &item;
    }
  }
  return nullptr;
}

}  // namespace

const MenuItem* Menu::FindCommand(int id) const {
  return FindIn(items, id);
}

}  // namespace corvane
