#include "ui/window/ButtonControl.h"

namespace corvane {

ButtonModel::ButtonModel(uint32_t /*style*/) {}

uint32_t ButtonModel::type(const WindowSystem& windows, HWND window) const {
  return windows.GetStyle(window) & BS_TYPEMASK;
}

void ButtonModel::SetCheck(WindowSystem& windows, HWND window, int check) {
  uint32_t kind = type(windows, window);
  if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_GROUPBOX) return;
  if (checked_ == check) return;
  checked_ = check;
  windows.Notify(window, WindowChange::Checked);
  windows.InvalidateRect(window, true);
}

void ButtonModel::Clicked(WindowSystem& windows, HWND window) {
  uint32_t kind = type(windows, window);
  if (kind == BS_AUTOCHECKBOX) SetCheck(windows, window, checked_ ? 0 : 1);
  if (kind == BS_AUTORADIOBUTTON) {
    // The group: from the nearest sibling at or before it with WS_GROUP to
    // the next sibling with WS_GROUP.
    std::vector<HWND> siblings = windows.Children(windows.GetParent(window));
    std::size_t at = 0;
    while (at < siblings.size() && siblings[at] != window) ++at;
    std::size_t first = at;
    while (first > 0 && !(windows.GetStyle(siblings[first]) & WS_GROUP)) --first;
    for (std::size_t i = first; i < siblings.size(); ++i) {
      if (i > first && (windows.GetStyle(siblings[i]) & WS_GROUP)) break;
      auto* other = windows.ModelOf<ButtonModel>(siblings[i]);
      if (other && other->type(windows, siblings[i]) == BS_AUTORADIOBUTTON)
        other->SetCheck(windows, siblings[i], siblings[i] == window ? 1 : 0);
    }
  }
  windows.NotifyParent(window, BN_CLICKED);
}

LRESULT ButtonModel::Proc(WindowSystem& windows, HWND window, UINT message, WPARAM wParam,
                          LPARAM lParam) {
  uint32_t kind = type(windows, window);
  switch (message) {
    case WM_LBUTTONDOWN:
      if (kind == BS_GROUPBOX) return 0;
      pushed_ = true;
      windows.SetFocus(window);
      return 0;
    case WM_LBUTTONUP: {
      if (!pushed_) return 0;
      pushed_ = false;
      POINT point{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
      if (windows.GetClientRect(window).Contains(point)) Clicked(windows, window);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && kind != BS_GROUPBOX) pushed_ = true;
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && pushed_) {
        pushed_ = false;
        Clicked(windows, window);
      }
      return 0;
    case BM_GETCHECK:
      return checked_;
    case BM_SETCHECK:
      SetCheck(windows, window, wParam);
      return 0;
    case BM_GETSTATE:
      return checked_ | (pushed_ ? 4 : 0);
    case BM_SETSTATE:
      pushed_ = wParam != 0;
      return 0;
    case BM_SETSTYLE:
      windows.SetStyle(window, (windows.GetStyle(window) & 0xFFFF0000u) | wParam);
      if (lParam) windows.InvalidateRect(window, true);
      return 0;
    case WM_GETDLGCODE:
      switch (kind) {
        case BS_PUSHBUTTON:
          return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON:
          return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
          return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
          return DLGC_STATIC;
        default:
          return DLGC_BUTTON;
      }
    default:
      return windows.DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace corvane
