/*
 * Works a window's menu bar as a small state machine held in state_. Begin and ClickBar enter it,
 * the highlighting methods move through it and tell the window at each step, and Leave or Forget
 * resets it. SendMessage runs the window's own handler, which may end menu mode or change the
 * menu, so active(), Bar() or OpenPopup() is asked again after it.
 */
#include "ui/window/MenuMode.h"

#include "ui/window/WindowSystem.h"

namespace corvane {
namespace {

// MessageBeep(0): the beep of a letter no item has.
constexpr unsigned kMenuBeep = 0;

// WM_MENUSELECT's wParam and flags for an item of a menu.
WPARAM SelectParam(const MenuItem& item) {
  // A popup is told by its handle, a plain item by its command id; MF_POPUP in SelectFlags lets
  // the receiver tell which it got.
  return (item.flags & MF_POPUP) ? item.handle : static_cast<WPARAM>(item.id);
}
uint16_t SelectFlags(const MenuItem& item) {
  return static_cast<uint16_t>(MF_HILITE | (item.flags & (MF_POPUP | MF_GRAYED | MF_DISABLED)));
}

}  // namespace

// Looked up afresh at each call; state_ holds only the window and indices, no pointer into a menu.
const Menu* MenuMode::Bar() const {
  return state_.window ? windows_.GetMenu(state_.window) : nullptr;
}

// Null also while the bar is dropped over a plain item: open stays true, so moving on to a popup
// item shows its popup at once.
const MenuItem* MenuMode::OpenPopup() const {
  const Menu* bar = Bar();
  if (!bar || !state_.open || state_.bar < 0 || state_.bar >= static_cast<int>(bar->items.size()))
    return nullptr;
  const MenuItem& item = bar->items[static_cast<std::size_t>(state_.bar)];
  return (item.flags & MF_POPUP) ? &item : nullptr;
}

void MenuMode::Changed() {
  windows_.Notify(state_.window, WindowChange::Menu);
}

void MenuMode::Enter(HWND window) {
  if (active()) Cancel();
  // Set before WM_INITMENU goes out, so that the handler finds menu mode on and can cancel it.
  state_ = MenuState{window, -1, false, -1};
  windows_.SendMessage(window, WM_INITMENU, Bar() ? Bar()->handle : 0, 0);
}

void MenuMode::Begin(HWND window, char letter) {
  armed_ = false;
  window = windows_.TopLevelOf(window);
  const Menu* menu = windows_.GetMenu(window);
  if (!menu || menu->items.empty() || windows_.IsIconic(window) ||
      !windows_.IsWindowEnabled(window))
    return;
  Enter(window);
  // The WM_INITMENU handler may have removed the menu or ended menu mode; Forget then clears
  // whatever state is still this window's.
  if (!Bar()) return Forget(window);
  if (letter == 0) {
    HighlightBar(Step(Bar()->items, -1, 1));
    return;
  }
  std::optional<std::size_t> found = FindMnemonic(Bar()->items, letter);
  if (!found) {
    windows_.MessageBeep(kMenuBeep);
    state_ = MenuState{};
    return;
  }
  // Set before the highlight, so that HighlightBar opens the popup itself; ChooseBarItem then has
  // work left only for a plain item.
  state_.open = true;
  HighlightBar(static_cast<int>(*found));
  ChooseBarItem();
}

void MenuMode::HighlightBar(int index) {
  const Menu* bar = Bar();
  if (!bar || index < 0) return;
  state_.bar = index;
  // The old index belonged to the popup shown before and could lie outside the next one's list.
  state_.item = -1;
  const MenuItem& item = bar->items[static_cast<std::size_t>(index)];
  windows_.SendMessage(state_.window, WM_MENUSELECT, SelectParam(item),
                       MAKELPARAM(SelectFlags(item), bar->handle));
  if (!active()) return;
  Changed();
  if (state_.open) OpenHighlighted();
}

void MenuMode::OpenHighlighted() {
  const MenuItem* popup = OpenPopup();
  if (!popup) return;
  // Sent before an item is highlighted, so that the window can still change the popup's items. The
  // popup is therefore looked up again below.
  windows_.SendMessage(state_.window, WM_INITMENUPOPUP, popup->handle,
                       MAKELPARAM(static_cast<uint16_t>(state_.bar), 0));
  if (!active()) return;
  // Opened by the keyboard, its first item is highlighted.
  if (OpenPopup()) HighlightItem(Step(OpenPopup()->items, -1, 1));
  Changed();
}

// The caller keeps index below the popup's item count. A negative one, as Step gives when there is
// no item to stop at, changes nothing.
void MenuMode::HighlightItem(int index) {
  const MenuItem* popup = OpenPopup();
  if (!popup || index < 0) return;
  state_.item = index;
  const MenuItem& item = popup->items[static_cast<std::size_t>(index)];
  windows_.SendMessage(state_.window, WM_MENUSELECT, SelectParam(item),
                       MAKELPARAM(SelectFlags(item), popup->handle));
  if (active()) Changed();
}

int MenuMode::Step(const std::vector<MenuItem>& items, int from, int direction) {
  const int count = static_cast<int>(items.size());
  for (int i = 1; i <= count; ++i) {
    // Adding count keeps the remainder from being negative: of 3 items, one step back from 0 is -1
    // + 3 = 2. From -1 forward the first tried is 0. The last try is from itself, so a lone item
    // is found again.
    int index = ((from + direction * i) % count + count) % count;
    if (!IsSeparator(items[static_cast<std::size_t>(index)])) return index;
  }
  return -1;
}

void MenuMode::ChooseBarItem() {
  const Menu* bar = Bar();
  if (!bar || state_.bar < 0) return;
  const MenuItem& item = bar->items[static_cast<std::size_t>(state_.bar)];
  if (item.flags & MF_POPUP) {
    if (!OpenPopup()) {
      state_.open = true;
      OpenHighlighted();
    }
    return;
  }
  // A grayed or disabled plain item does nothing here, and menu mode stays on.
  if (IsChoosable(item)) Choose(item.id);
}

void MenuMode::ChoosePopupItem() {
  const MenuItem* popup = OpenPopup();
  if (!popup || state_.item < 0) return;
  const MenuItem& item = popup->items[static_cast<std::size_t>(state_.item)];
  // A grayed item stays highlighted and menu mode stays on.
  if (IsChoosable(item) && !(item.flags & MF_POPUP)) Choose(item.id);
}

void MenuMode::Choose(int id) {
  HWND window = state_.window;
  // Leaving clears state_, hence the copy of the window. It comes first so that the command's
  // handler runs with menu mode off; the window is checked again because a handler may destroy it
  // while leaving.
  Leave();
  if (windows_.IsWindow(window))
    windows_.SendMessage(window, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

void MenuMode::Key(WPARAM virtualKey) {
  const Menu* bar = Bar();
  if (!bar) return;
  const MenuItem* popup = OpenPopup();
  switch (virtualKey) {
    case VK_MENU:
    case VK_F10:
      Leave();
      return;
    case VK_ESCAPE:
      if (state_.open) {
        // Back to the bar, its item still highlighted.
        state_.open = false;
        // With open already false this only marks the bar item and drops the popup's highlight;
        // were open still true, the popup would open again.
        HighlightBar(state_.bar);
      } else {
        Leave();
      }
      return;
    case VK_LEFT:
    case VK_RIGHT:
      // open is not touched, so with the bar dropped the neighbour's popup opens, and otherwise
      // only the highlight moves.
      HighlightBar(Step(bar->items, state_.bar, virtualKey == VK_RIGHT ? 1 : -1));
      return;
    case VK_UP:
    case VK_DOWN:
      if (popup) {
        HighlightItem(Step(popup->items, state_.item, virtualKey == VK_DOWN ? 1 : -1));
      } else if (bar->items[static_cast<std::size_t>(state_.bar)].flags & MF_POPUP) {
        ChooseBarItem();
      }
      return;
    case VK_RETURN:
      if (popup) {
        ChoosePopupItem();
      } else {
        ChooseBarItem();
      }
      return;
    default:
      return;
  }
}

void MenuMode::Char(char c) {
  const Menu* bar = Bar();
  // Characters below 0x20, such as those of Enter and Escape, would otherwise beep as letters no
  // item has.
  if (!bar || static_cast<unsigned char>(c) < 0x20) return;
  if (const MenuItem* popup = OpenPopup()) {
    std::optional<std::size_t> found = FindMnemonic(popup->items, c);
    if (!found) return windows_.MessageBeep(kMenuBeep);
    HighlightItem(static_cast<int>(*found));
    if (active()) ChoosePopupItem();
    return;
  }
  std::optional<std::size_t> found = FindMnemonic(bar->items, c);
  if (!found) return windows_.MessageBeep(kMenuBeep);
  state_.open = true;
  HighlightBar(static_cast<int>(*found));
  if (active()) ChooseBarItem();
}

void MenuMode::ClickBar(HWND window, int index) {
  window = windows_.TopLevelOf(window);
  const Menu* menu = windows_.GetMenu(window);
  if (!menu || index < 0 || index >= static_cast<int>(menu->items.size()) ||
      IsSeparator(menu->items[static_cast<std::size_t>(index)]))
    return;
  if (active() && state_.window == window && state_.bar == index && OpenPopup()) {
    Leave();
    return;
  }
  // Going from one popup to another on the same bar does not enter again, so WM_INITMENU is sent
  // once for each stay in menu mode.
  if (!active() || state_.window != window) Enter(window);
  if (!active()) return;
  const MenuItem& item = menu->items[static_cast<std::size_t>(index)];
  // Set here instead of through HighlightBar, which would highlight the popup's first item and
  // send WM_MENUSELECT without MF_MOUSESELECT.
  state_.open = true;
  state_.bar = index;
  state_.item = -1;
  windows_.SendMessage(
      window, WM_MENUSELECT, SelectParam(item),
      MAKELPARAM(static_cast<uint16_t>(SelectFlags(item) | MF_MOUSESELECT), menu->handle));
  if (!active()) return;
  if (!(item.flags & MF_POPUP)) {
    if (IsChoosable(item)) return Choose(item.id);
    Changed();
    return;
  }
  // Opened by the mouse, nothing in it is highlighted yet.
  windows_.SendMessage(window, WM_INITMENUPOPUP, item.handle,
                       MAKELPARAM(static_cast<uint16_t>(index), 0));
  if (active()) Changed();
}

void MenuMode::ClickItem(int index) {
  const MenuItem* popup = OpenPopup();
  if (!popup || index < 0 || index >= static_cast<int>(popup->items.size())) return;
  if (IsSeparator(popup->items[static_cast<std::size_t>(index)])) return;
  HighlightItem(index);
  if (active()) ChoosePopupItem();
}

// Acts only once the bar is dropped, and not on the item already highlighted, so that a mouse
// moving within one item sends nothing more.
void MenuMode::PointAtBar(HWND window, int index) {
  const Menu* bar = Bar();
  if (!bar || state_.window != windows_.TopLevelOf(window) || !state_.open || index == state_.bar ||
      index < 0 || index >= static_cast<int>(bar->items.size()) ||
      IsSeparator(bar->items[static_cast<std::size_t>(index)]))
    return;
  HighlightBar(index);
}

void MenuMode::PointAtItem(int index) {
  const MenuItem* popup = OpenPopup();
  if (!popup || index == state_.item || index < 0 ||
      index >= static_cast<int>(popup->items.size()) ||
      IsSeparator(popup->items[static_cast<std::size_t>(index)]))
    return;
  HighlightItem(index);
}

void MenuMode::Cancel() {
  if (active()) Leave();
}

void MenuMode::Leave() {
  HWND window = state_.window;
  // Cleared before the messages go out: a handler that calls Cancel then finds menu mode off and
  // does not leave twice.
  state_ = MenuState{};
  armed_ = false;
  if (!windows_.IsWindow(window)) return;
  windows_.Notify(window, WindowChange::Menu);
  windows_.SendMessage(window, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
}

void MenuMode::Forget(HWND window) {
  // Another window's menu mode is left alone. Unlike Leave, this sends no WM_MENUSELECT and only
  // notifies the change, and that only while the window exists.
  if (state_.window != window) return;
  state_ = MenuState{};
  armed_ = false;
  if (windows_.IsWindow(window)) windows_.Notify(window, WindowChange::Menu);
}

}  // namespace corvane
