#include "ui/window/Menu.h"

#include "platform/text/AsciiCase.h"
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

std::optional<char> MnemonicOf(const MenuItem& item) {
  const std::string& text = item.text;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return text[i + 1];
    ++i;
  }
  return std::nullopt;
}

bool IsSeparator(const MenuItem& item) {
  return (item.flags & MF_SEPARATOR) || item.text.empty();
}

bool IsChoosable(const MenuItem& item) {
  return !IsSeparator(item) && !(item.flags & (MF_GRAYED | MF_DISABLED));
}

std::optional<std::size_t> FindMnemonic(const std::vector<MenuItem>& items, char letter) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (IsSeparator(items[i])) continue;
    std::optional<char> mnemonic = MnemonicOf(items[i]);
    if (mnemonic && LowerAscii(*mnemonic) == LowerAscii(letter)) return i;
  }
  return std::nullopt;
}

}  // namespace corvane
