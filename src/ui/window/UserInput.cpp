#include "ui/window/UserInput.h"

#include <algorithm>

#include "ui/window/ComboBoxControl.h"
#include "ui/window/Dialog.h"
#include "ui/window/EditControl.h"
#include "ui/window/ListBoxControl.h"

namespace corvane {
namespace {

// The character a key makes, if any.
std::optional<char> CharOfKey(WPARAM key, KeyModifiers modifiers) {
  if (key >= 'A' && key <= 'Z') {
    if (modifiers.control) return static_cast<char>(key - 'A' + 1);
    return static_cast<char>(modifiers.shift ? key : key - 'A' + 'a');
  }
  if (key >= '0' && key <= '9') return modifiers.control ? std::nullopt : std::optional<char>(key);
  switch (key) {
    case VK_RETURN:
      return '\r';
    case VK_ESCAPE:
      return '\x1b';
    case VK_TAB:
      return '\t';
    case VK_BACK:
      return '\b';
    case VK_SPACE:
      return ' ';
    default:
      return std::nullopt;
  }
}

// A key message's lParam with Alt held: a repeat count of 1 and the
// context bit.
constexpr LPARAM kAltParam = static_cast<LPARAM>(0x20000001u);

}  // namespace

InputResult UserInput::CheckReachable(HWND control) const {
  if (!windows_.IsWindow(control)) return Error{"there is no such window"};
  std::string what = "control " + std::to_string(static_cast<int16_t>(windows_.GetId(control)));
  if (!windows_.IsWindowVisible(control)) return Error{what + " is hidden"};
  if (!windows_.IsWindowEnabled(control)) return Error{what + " is disabled"};
  if (!windows_.TakesInput(control)) {
    HWND top = windows_.TopLevelOf(control);
    if (!windows_.IsWindowEnabled(top)) return Error{what + " is covered by a modal dialog"};
    if (windows_.IsIconic(top)) return Error{what + " is in a minimized window"};
    return Error{what + " is in a disabled window"};
  }
  return Done{};
}

InputResult UserInput::SetText(HWND edit, std::string_view text) {
  windows_.menuMode().Cancel();
  if (InputResult given = CheckReachable(edit); !given) return given;
  auto* model = windows_.ModelOf<EditModel>(edit);
  if (!model) return Error{"the control is no edit control"};
  if (model->readOnly()) return Error{"the edit control is read-only"};
  if (text.size() > model->limit())
    return Error{"the text is longer than the " + std::to_string(model->limit()) +
                 " characters the edit control takes"};
  windows_.SetFocus(edit);
  windows_.SetWindowText(edit, text);
  return Done{};
}

InputResult UserInput::Char(HWND control, char c, bool alt) {
  if (windows_.menuMode().active()) {
    if (!windows_.IsWindow(control)) return Error{"there is no such window"};
    windows_.menuMode().Char(c);
    return Done{};
  }
  if (InputResult given = CheckReachable(control); !given) return given;
  if (windows_.GetFocus() != control) windows_.SetFocus(control);
  windows_.SendMessage(control, alt ? WM_SYSCHAR : WM_CHAR, static_cast<unsigned char>(c),
                       alt ? MAKELPARAM(1, 0x2000) : 1);
  return Done{};
}

InputResult UserInput::KeyDown(HWND control, WPARAM virtualKey, bool alt) {
  if (windows_.menuMode().active()) {
    if (!windows_.IsWindow(control)) return Error{"there is no such window"};
    windows_.menuMode().Key(virtualKey);
    return Done{};
  }
  if (InputResult given = CheckReachable(control); !given) return given;
  if (windows_.GetFocus() != control) windows_.SetFocus(control);
  bool system = alt || virtualKey == VK_MENU || virtualKey == VK_F10;
  // A key other than Alt and F10 between their down and up makes no menu.
  if (virtualKey != VK_MENU && virtualKey != VK_F10) windows_.menuMode().Arm(false);
  windows_.SendMessage(control, system ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey,
                       alt ? kAltParam : 1);
  return Done{};
}

InputResult UserInput::KeyUp(HWND control, WPARAM virtualKey, bool alt) {
  // Menu mode takes the keys going up without a word.
  if (windows_.menuMode().active()) return Done{};
  if (InputResult given = CheckReachable(control); !given) return given;
  bool system = alt || virtualKey == VK_MENU || virtualKey == VK_F10;
  HWND focus = windows_.GetFocus() ? windows_.GetFocus() : control;
  windows_.SendMessage(focus, system ? WM_SYSKEYUP : WM_KEYUP, virtualKey,
                       static_cast<LPARAM>(0xC0000001u | (alt ? kAltParam : 0)));
  return Done{};
}

InputResult UserInput::KeyStroke(HWND control, WPARAM virtualKey, KeyModifiers modifiers) {
  MenuMode& menu = windows_.menuMode();
  if (menu.active()) return KeyDown(control, virtualKey, modifiers.alt);
  if (InputResult given = CheckReachable(control); !given) return given;
  if (windows_.GetFocus() != control) windows_.SetFocus(control);
  // The keys go to the focus, which a control may pass on (a combo box to
  // its edit field).
  if (HWND focus = windows_.GetFocus(); focus && windows_.GetParent(focus) == control)
    control = focus;
  struct Held {
    WindowSystem& windows;
    Held(WindowSystem& w, KeyModifiers m) : windows(w) {
      windows.SetKeyHeld(VK_SHIFT, m.shift);
      windows.SetKeyHeld(VK_CONTROL, m.control);
      windows.SetKeyHeld(VK_MENU, m.alt);
    }
    ~Held() {
      windows.SetKeyHeld(VK_SHIFT, false);
      windows.SetKeyHeld(VK_CONTROL, false);
      windows.SetKeyHeld(VK_MENU, false);
    }
  } held(windows_, modifiers);
  if (!modifiers.alt && !modifiers.control && DialogKey(windows_, control, virtualKey))
    return Done{};
  const LPARAM context = modifiers.alt ? MAKELPARAM(1, 0x2000) : 1;
  // Alt and F10 are system keys of their own: DefWindowProc makes menu
  // mode of them when nothing came between their down and up.
  const bool system = modifiers.alt || virtualKey == VK_MENU || virtualKey == VK_F10;
  if (virtualKey != VK_MENU && virtualKey != VK_F10) menu.Arm(false);
  windows_.SendMessage(control, system ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, context);
  // The character goes to the window the key went down in, as
  // TranslateMessage posts it; once menu mode has begun it takes the rest.
  if (std::optional<char> c = CharOfKey(virtualKey, modifiers);
      c && !menu.active() && windows_.IsWindow(control))
    windows_.SendMessage(control, modifiers.alt ? WM_SYSCHAR : WM_CHAR,
                         static_cast<unsigned char>(*c), context);
  if (HWND focus = windows_.GetFocus(); focus && !menu.active())
    windows_.SendMessage(focus, system ? WM_SYSKEYUP : WM_KEYUP, virtualKey,
                         static_cast<LPARAM>(0xC0000001u));
  return Done{};
}

InputResult UserInput::Mouse(HWND control, UINT message, POINT point, WPARAM keys) {
  if (message != WM_LBUTTONDOWN && message != WM_LBUTTONUP && message != WM_LBUTTONDBLCLK &&
      message != WM_MOUSEMOVE)
    return Error{"no such mouse message"};
  if (message != WM_MOUSEMOVE) windows_.menuMode().Cancel();
  if (InputResult given = CheckReachable(control); !given) return given;
  windows_.SendMessage(control, message, keys,
                       MAKELPARAM(static_cast<uint16_t>(point.x), static_cast<uint16_t>(point.y)));
  return Done{};
}

InputResult UserInput::Click(HWND control) {
  windows_.menuMode().Cancel();
  if (InputResult given = CheckReachable(control); !given) return given;
  windows_.SendMessage(control, WM_LBUTTONDOWN, 0, 0);
  if (windows_.IsWindow(control)) windows_.SendMessage(control, WM_LBUTTONUP, 0, 0);
  return Done{};
}

InputResult UserInput::ChooseMenu(HWND window, int id) {
  windows_.menuMode().Cancel();
  if (!windows_.IsWindow(window)) return Error{"there is no such window"};
  const Menu* menu = windows_.GetMenu(window);
  const MenuItem* item = menu ? menu->FindCommand(id) : nullptr;
  if (!item) return Error{"the menu has no command " + std::to_string(id)};
  if (item->flags & (MF_GRAYED | MF_DISABLED)) return Error{"the menu command is disabled"};
  if (!windows_.IsWindowVisible(window)) return Error{"the window is hidden"};
  if (!windows_.IsWindowEnabled(window)) return Error{"the window is covered by a modal dialog"};
  windows_.SendMessage(window, WM_COMMAND, static_cast<WPARAM>(id), 0);
  return Done{};
}

InputResult UserInput::ScrollTo(HWND control, int line) {
  windows_.menuMode().Cancel();
  if (InputResult given = CheckReachable(control); !given) return given;
  if (!(windows_.GetStyle(control) & WS_VSCROLL)) return Error{"the control has no scroll bar"};
  windows_.SendMessage(control, WM_VSCROLL, SB_THUMBPOSITION,
                       MAKELPARAM(static_cast<uint16_t>(std::max(0, line)), 0));
  return Done{};
}

InputResult UserInput::ScrollAcross(HWND control, int position) {
  windows_.menuMode().Cancel();
  if (InputResult given = CheckReachable(control); !given) return given;
  if (!(windows_.GetStyle(control) & WS_HSCROLL)) return Error{"the control has no scroll bar"};
  windows_.SendMessage(control, WM_HSCROLL, SB_THUMBPOSITION,
                       MAKELPARAM(static_cast<uint16_t>(std::max(0, position)), 0));
  return Done{};
}

InputResult UserInput::Select(HWND list, int index) {
  windows_.menuMode().Cancel();
  if (InputResult given = CheckReachable(list); !given) return given;
  if (auto* combo = windows_.ModelOf<ComboBoxModel>(list)) {
    if (index < 0 || index >= static_cast<int>(combo->lines().size()))
      return Error{"the list has no line " + std::to_string(index)};
    auto click = [&](POINT point) {
      const LPARAM at = MAKELPARAM(static_cast<uint16_t>(point.x), static_cast<uint16_t>(point.y));
      windows_.SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
      if (windows_.IsWindow(list)) windows_.SendMessage(list, WM_LBUTTONUP, 0, at);
    };
    if (combo->type() != CBS_SIMPLE && !combo->dropped()) {
      const RECT client = windows_.GetClientRect(list);
      click(combo->type() == CBS_DROPDOWNLIST ? combo->FieldPoint() : POINT{client.right - 2, 2});
    }
    combo = windows_.ModelOf<ComboBoxModel>(list);
    if (!combo || (combo->type() != CBS_SIMPLE && !combo->dropped())) return Done{};
    // A line out of the list's view is scrolled into it first, as a user
    // drags the list's scroll bar.
    if (index < combo->topLine() || index >= combo->topLine() + combo->visibleLines())
      windows_.SendMessage(list, WM_VSCROLL, SB_THUMBPOSITION,
                           MAKELPARAM(static_cast<uint16_t>(index), 0));
    click(combo->LinePoint(index));
    return Done{};
  }
  auto* model = windows_.ModelOf<ListBoxModel>(list);
  if (!model) return Error{"the control is no list box"};
  if (index < 0 || index >= static_cast<int>(model->lines().size()))
    return Error{"the list has no line " + std::to_string(index)};
  auto y = static_cast<uint16_t>(index * model->itemHeight() + 1);
  windows_.SendMessage(list, WM_LBUTTONDOWN, 0, MAKELPARAM(1, y));
  if (windows_.IsWindow(list)) windows_.SendMessage(list, WM_LBUTTONUP, 0, MAKELPARAM(1, y));
  return Done{};
}

InputResult UserInput::DoubleClick(HWND list) {
  windows_.menuMode().Cancel();
  if (InputResult given = CheckReachable(list); !given) return given;
  auto* model = windows_.ModelOf<ListBoxModel>(list);
  if (!model) return Error{"the control is no list box"};
  int line = model->selected() >= 0 ? model->selected() : static_cast<int>(model->lines().size());
  LPARAM point = MAKELPARAM(1, static_cast<uint16_t>(line * model->itemHeight() + 1));
  for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) {
    if (!windows_.IsWindow(list)) break;
    windows_.SendMessage(list, message, 0, point);
  }
  return Done{};
}

InputResult UserInput::Activate(HWND window) {
  windows_.menuMode().Cancel();
  if (!windows_.IsWindow(window)) return Error{"there is no such window"};
  HWND top = windows_.TopLevelOf(window);
  if (!windows_.IsWindowEnabled(top)) return Error{"the window is covered by a modal dialog"};
  if (windows_.GetActiveWindow() == top) windows_.SetActiveWindow(0);
  windows_.SetActiveWindow(top, WA_ACTIVE);
  return Done{};
}

void UserInput::Deactivate() {
  windows_.menuMode().Cancel();
  windows_.SetActiveWindow(0);
}

InputResult UserInput::ClickMenuBar(HWND window, int index) {
  if (!windows_.IsWindow(window)) return Error{"there is no such window"};
  HWND top = windows_.TopLevelOf(window);
  if (!windows_.GetMenu(top)) return Error{"the window has no menu"};
  if (!windows_.TakesInput(top)) return Error{"the window is covered by a modal dialog"};
  windows_.menuMode().ClickBar(top, index);
  return Done{};
}

void UserInput::PointAtMenuBar(HWND window, int index) {
  windows_.menuMode().PointAtBar(window, index);
}

void UserInput::PointAtMenuItem(int index) {
  windows_.menuMode().PointAtItem(index);
}

void UserInput::CloseMenu() {
  windows_.menuMode().Cancel();
}

InputResult UserInput::ClickMenuItem(int index) {
  if (!windows_.menuMode().OpenPopup()) return Error{"no menu is open"};
  windows_.menuMode().ClickItem(index);
  return Done{};
}

}  // namespace corvane
