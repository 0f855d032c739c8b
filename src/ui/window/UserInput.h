#pragma once
// What a user does, as the messages Windows makes of it: text put into an
// edit control, characters and key strokes (key down, the character, key
// up; the dialog manager's keys first in a dialog), clicks on buttons,
// choosing a menu command, selecting and double-clicking in a list, and the
// activation of a top-level window. Each refuses, with a message and
// without changing anything, input that a user could not give: to a
// control that is gone, hidden, disabled or covered by a modal dialog, text
// longer than an edit control takes, a line a list does not have.
//
// While menu mode is on (MenuMode), keys and characters go to the menu,
// whatever control they are given at, and any other input leaves menu
// mode first, as a click outside an open menu closes it.
//
// The front ends and the Qt renderer inject input only through here.

#include <optional>
#include <string>
#include <string_view>

#include "platform/Result.h"
#include "ui/window/WindowSystem.h"

namespace corvane {

// Done when the input was given; why it was refused otherwise. A refusal may
// be let go unread (keys a script gives one after another), so unlike other
// Results it need not be looked at.
struct InputResult : Result<Done> {
  using Result<Done>::Result;
};

// The shift keys held during a key stroke.
struct KeyModifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
};

class UserInput {
 public:
  explicit UserInput(WindowSystem& windows) : windows_(windows) {}

  // The control can take input: done, or why not.
  InputResult CheckReachable(HWND control) const;

  // The user puts the text into the edit control (WM_SETTEXT); refused when
  // it is longer than the control takes (EM_LIMITTEXT) or read-only.
  InputResult SetText(HWND edit, std::string_view text);
  // One character as WM_CHAR (WM_SYSCHAR with Alt) to the control, which
  // gets the focus first.
  InputResult Char(HWND control, char c, bool alt);
  // A whole key stroke to the control: WM_KEYDOWN and the character it
  // makes go to it, WM_KEYUP to the window that has the focus then; with
  // Alt (and for Alt itself, VK_MENU, and F10) WM_SYSKEYDOWN, WM_SYSCHAR
  // and WM_SYSKEYUP. The shift keys are held meanwhile
  // (WindowSystem::IsKeyHeld); Ctrl with a letter makes its control
  // character.
  InputResult KeyStroke(HWND control, WPARAM virtualKey, KeyModifiers modifiers = {});
  // A key going down, or up, alone (a keyboard's Alt, held and let go):
  // WM_SYSKEYDOWN and WM_SYSKEYUP with Alt or for F10, else WM_KEYDOWN and
  // WM_KEYUP.
  InputResult KeyDown(HWND control, WPARAM virtualKey, bool alt);
  InputResult KeyUp(HWND control, WPARAM virtualKey, bool alt);
  // The mouse on a menu bar: a click on item index of the top-level
  // window's bar, and on item index of the popup that is open.
  InputResult ClickMenuBar(HWND window, int index);
  InputResult ClickMenuItem(int index);
  // The mouse over item index of the window's bar, and of the open popup.
  void PointAtMenuBar(HWND window, int index);
  void PointAtMenuItem(int index);
  // A click beside the open menu: menu mode ends, nothing chosen.
  void CloseMenu();
  // The mouse at a point of the control's client area: WM_LBUTTONDOWN,
  // WM_MOUSEMOVE, WM_LBUTTONUP or WM_LBUTTONDBLCLK, with the keys held
  // (MK_LBUTTON, MK_SHIFT, MK_CONTROL).
  InputResult Mouse(HWND control, UINT message, POINT point, WPARAM keys);
  // A click at 0,0 of the control: WM_LBUTTONDOWN, WM_LBUTTONUP.
  InputResult Click(HWND control);
  // The menu command of the top-level window.
  InputResult ChooseMenu(HWND window, int id);
  // The control's vertical scroll bar dragged to a line (WM_VSCROLL).
  InputResult ScrollTo(HWND control, int line);
  // Its horizontal scroll bar dragged to a position (WM_HSCROLL).
  InputResult ScrollAcross(HWND control, int position);
  // A click on line index of the list box (which notifies its parent); in a
  // combo box a click that drops its list down and one on the line.
  InputResult Select(HWND list, int index);
  // A double click on the list's selected line, or below its last line
  // when none is selected.
  InputResult DoubleClick(HWND list);
  // The top-level window becomes active (another window was): when it is
  // active already it loses the activation first.
  InputResult Activate(HWND window);
  // The program's windows lose the activation to another program's.
  void Deactivate();

 private:
  WindowSystem& windows_;
};

}  // namespace corvane
