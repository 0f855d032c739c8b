#pragma once
// Menu mode: the menu bar of a top-level window worked by the keyboard (and
// the mouse), as state of the window layer rather than a loop of its own.
// While it is on, the keys and characters the user gives go here instead
// of to the control with the focus (UserInput routes them), and every front
// end shows the same state: the bar's highlighted item, whether its popup
// is open, and the popup's highlighted item.
//
// It starts with WM_SYSCOMMAND SC_KEYMENU (DefWindowProc's answer to Alt
// with a letter, to Alt alone and to F10) and sends what Windows sends
// while it runs: WM_INITMENU on entry, WM_MENUSELECT at each highlight,
// WM_INITMENUPOPUP before a popup opens, WM_MENUSELECT with 0xFFFF on
// leaving, then WM_COMMAND for the item chosen. Separators are passed over;
// grayed or disabled items can be highlighted but not chosen, as there.

#include <cstddef>

#include "ui/window/Menu.h"
#include "ui/window/WindowTypes.h"

namespace corvane {

class WindowSystem;

struct MenuState {
  HWND window = 0;    // the window whose bar is in menu mode; 0 when off
  int bar = -1;       // the highlighted item of the bar
  bool open = false;  // the bar is dropped: a popup item shows its popup
  int item = -1;      // the highlighted item of the open popup, -1 none
};

class MenuMode {
 public:
  explicit MenuMode(WindowSystem& windows) : windows_(windows) {}

  bool active() const { return state_.window != 0; }
  const MenuState& state() const { return state_; }
  // The popup showing: the bar's highlighted item when it is a popup and
  // the bar is dropped; null otherwise.
  const MenuItem* OpenPopup() const;

  // SC_KEYMENU at the window (or a child of it): letter 0 highlights the
  // bar's first item; a letter opens the bar item it is the mnemonic of
  // (chooses it, for a plain item), or beeps when none has it.
  void Begin(HWND window, char letter);
  // A key down while menu mode is on: arrows move, Enter opens or chooses,
  // Escape closes the popup and then leaves, Alt and F10 leave.
  void Key(WPARAM virtualKey);
  // A character while menu mode is on: the item it is the mnemonic of, in
  // the open popup or else on the bar.
  void Char(char c);
  // The mouse: a click on item index of the window's bar opens its popup
  // (closes it when it shows already; chooses a plain item), a click on
  // item index of the open popup chooses it.
  void ClickBar(HWND window, int index);
  void ClickItem(int index);
  // The mouse moving over the bar's item index while a menu is open opens
  // that one; over the open popup's item index, highlights it.
  void PointAtBar(HWND window, int index);
  void PointAtItem(int index);
  // Leaves menu mode without choosing.
  void Cancel();

  // Alt alone or F10 alone makes the bar's menu mode when the key comes up
  // (DefWindowProc's WM_SYSKEYDOWN and WM_SYSKEYUP); another key between
  // them disarms it.
  void Arm(bool armed) { armed_ = armed; }
  bool armed() const { return armed_; }

  // The window is going (or losing the activation): menu mode ends with it,
  // without messages to a window that is gone.
  void Forget(HWND window);

 private:
  const Menu* Bar() const;
  void Enter(HWND window);
  void HighlightBar(int index);
  void OpenHighlighted();
  void HighlightItem(int index);
  // The next item of the list from `from` in the direction, round it,
  // passing over separators; -1 when there is none.
  static int Step(const std::vector<MenuItem>& items, int from, int direction);
  void ChooseBarItem();
  void ChoosePopupItem();
  // Leaves, then sends the command.
  void Choose(int id);
  void Leave();
  void Changed();

  WindowSystem& windows_;
  MenuState state_;
  bool armed_ = false;
};

}  // namespace corvane
