#include "ui/window/ListBoxControl.h"

#include <cstring>

#include "ui/window/StandardControls.h"

namespace corvane {

ListBoxModel::ListBoxModel(uint32_t style) : style_(style) {}

int ListBoxModel::LineAt(POINT point) const {
  if (point.y < 0 || itemHeight_ <= 0) return -1;
  int index = top_ + point.y / itemHeight_;
  return index < static_cast<int>(lines_.size()) ? index : -1;
}

void ListBoxModel::Select(WindowSystem& windows, HWND window, int index, bool notify) {
  if (index == selected_) return;
  selected_ = index;
  windows.Notify(window, WindowChange::Selection);
  windows.InvalidateRect(window, true);
  if (notify && (style_ & LBS_NOTIFY)) windows.NotifyParent(window, LBN_SELCHANGE);
}

int ListBoxModel::Insert(WindowSystem& windows, HWND window, int index, std::string text) {
  if (index < 0 || index > static_cast<int>(lines_.size())) index = static_cast<int>(lines_.size());
  lines_.insert(lines_.begin() + index, std::move(text));
  if (selected_ >= index) ++selected_;
  windows.Notify(window, WindowChange::Lines);
  windows.InvalidateRect(window, true);
  return index;
}

int ListBoxModel::Find(std::string_view prefix, int start) const {
  const int found = FindLineStartingWith(lines_, prefix, start);
  return found < 0 ? LB_ERR : found;
}

LRESULT ListBoxModel::Proc(WindowSystem& windows, HWND window, UINT message, WPARAM wParam,
                           LPARAM lParam) {
  auto index = static_cast<int16_t>(wParam);
  auto count = static_cast<int>(lines_.size());
  switch (message) {
    case WM_CREATE:
      itemHeight_ = windows.screen().SystemFontUnits().y;
      return 0;
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      const char* text = ParamText(lParam);
      std::string line = text ? std::string(text) : std::string();
      int at = message == LB_INSERTSTRING ? index : count;
      if (message == LB_ADDSTRING && (style_ & LBS_SORT)) at = SortedPlaceOf(lines_, line);
      return Insert(windows, window, at, std::move(line));
    }
    case LB_DELETESTRING: {
      if (index < 0 || index >= count) return LB_ERR;
      lines_.erase(lines_.begin() + index);
      if (selected_ == index) {
        selected_ = -1;
        windows.Notify(window, WindowChange::Selection);
      } else if (selected_ > index) {
        --selected_;
      }
      windows.Notify(window, WindowChange::Lines);
      windows.InvalidateRect(window, true);
      return static_cast<LRESULT>(lines_.size());
    }
    case LB_RESETCONTENT: {
      bool hadSelection = selected_ != -1;
      lines_.clear();
      selected_ = -1;
      top_ = 0;
      windows.Notify(window, WindowChange::Lines);
      if (hadSelection) windows.Notify(window, WindowChange::Selection);
      windows.InvalidateRect(window, true);
      return 0;
    }
    case LB_GETCOUNT:
      return count;
    case LB_SETCURSEL:
      if (index == -1) {
        Select(windows, window, -1, false);
        return LB_ERR;
      }
      if (index < 0 || index >= count) return LB_ERR;
      Select(windows, window, index, false);
      return index;
    case LB_GETCURSEL:
      return selected_ < 0 ? LB_ERR : selected_;
    case LB_GETTEXT: {
      if (index < 0 || index >= count) return LB_ERR;
      const std::string& line = lines_[static_cast<std::size_t>(index)];
      if (char* buffer = ParamBuffer(lParam)) {
        std::memcpy(buffer, line.data(), line.size());
        buffer[line.size()] = '\0';
      }
      return static_cast<LRESULT>(line.size());
    }
    case LB_GETTEXTLEN:
      if (index < 0 || index >= count) return LB_ERR;
      return static_cast<LRESULT>(lines_[static_cast<std::size_t>(index)].size());
    case LB_SELECTSTRING:
    case LB_FINDSTRING: {
      const char* text = ParamText(lParam);
      int found = Find(text ? text : "", index);
      if (found != LB_ERR && message == LB_SELECTSTRING) Select(windows, window, found, false);
      return found;
    }
    case WM_KEYDOWN: {
      if (style_ & LBS_WANTKEYBOARDINPUT) {
        HWND parent = windows.GetParent(window);
        LRESULT action = windows.SendMessage(
            parent, WM_VKEYTOITEM, wParam,
            MAKELPARAM(window, static_cast<uint16_t>(selected_ < 0 ? 0 : selected_)));
        if (action == -2 || !windows.IsWindow(window)) return 0;
      }
      if (count == 0) return 0;
      if (wParam == VK_UP) Select(windows, window, selected_ <= 0 ? 0 : selected_ - 1, true);
      if (wParam == VK_DOWN)
        Select(windows, window, selected_ + 1 >= count ? count - 1 : selected_ + 1, true);
      return 0;
    }
    case WM_CHAR: {
      auto c = static_cast<char>(wParam & 0xFF);
      if (count == 0 || static_cast<unsigned char>(c) < 0x20) return 0;
      int found = Find(std::string_view(&c, 1), selected_);
      if (found != LB_ERR) Select(windows, window, found, true);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      windows.SetFocus(window);
      POINT point{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
      int line = LineAt(point);
      if (line >= 0) Select(windows, window, line, true);
      if (message == WM_LBUTTONDBLCLK && (style_ & LBS_NOTIFY) && windows.IsWindow(window))
        windows.NotifyParent(window, LBN_DBLCLK);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (style_ & LBS_NOTIFY)
        windows.NotifyParent(window, message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
      return windows.DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace corvane
